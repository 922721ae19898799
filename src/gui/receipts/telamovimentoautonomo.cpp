#include "gui/receipts/telamovimentoautonomo.h"

TTelaMovimentoAutonomo::TTelaMovimentoAutonomo(QWidget *parent) : ReceiptScreen(ReceiptMode::autonomo(), parent)
{
    setObjectName(QStringLiteral(" one worker, code 1, bills many organizations.:TelaMovimentoAutonomo"));
}
