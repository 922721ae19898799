#pragma once

#include "gui/receipts/receiptscreen.h"

// The receipt window of the multi mode ("M"): many organizations pay many workers.
class TTelaMovMulti : public ReceiptScreen
{
    Q_OBJECT
public:
    explicit TTelaMovMulti(QWidget *parent = nullptr);
};
