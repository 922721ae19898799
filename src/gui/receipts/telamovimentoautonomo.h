#pragma once

#include "gui/receipts/receiptscreen.h"

// The receipt window of the self-employed mode ("A"): one worker, code 1, bills many
// organizations.
class TTelaMovimentoAutonomo : public ReceiptScreen
{
    Q_OBJECT
public:
    explicit TTelaMovimentoAutonomo(QWidget *parent = nullptr);
};
