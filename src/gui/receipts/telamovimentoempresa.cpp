#include "gui/receipts/telamovimentoempresa.h"

TTelaMovimentoEmpresa::TTelaMovimentoEmpresa(QWidget *parent) : ReceiptScreen(ReceiptMode::empresa(), parent)
{
    setObjectName(QStringLiteral(" the lowest-code organization pays many workers.:TelaMovimentoEmpresa"));
}
