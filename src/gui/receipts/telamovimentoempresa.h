#pragma once

#include "gui/receipts/receiptscreen.h"

// The receipt window of the organization mode ("O"): the lowest-code organization
// pays many workers.
class TTelaMovimentoEmpresa : public ReceiptScreen
{
    Q_OBJECT
public:
    explicit TTelaMovimentoEmpresa(QWidget *parent = nullptr);
};
