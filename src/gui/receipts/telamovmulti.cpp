#include "gui/receipts/telamovmulti.h"

TTelaMovMulti::TTelaMovMulti(QWidget *parent) : ReceiptScreen(ReceiptMode::multi(), parent)
{
    setObjectName(QStringLiteral(" many organizations pay many workers.:TelaMovMulti"));
}
