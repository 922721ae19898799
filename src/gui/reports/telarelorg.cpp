#include "gui/reports/telarelorg.h"

const QString TTelaRelOrg::caption = QStringLiteral(" TOLVERA - Relatório de Recibos por Organização");

TTelaRelOrg::TTelaRelOrg(QWidget *parent)
    : PeriodReportScreen(PeriodReport::Kind::Organization, caption, parent)
{
    setObjectName(QStringLiteral("TelaRelOrg"));
}
