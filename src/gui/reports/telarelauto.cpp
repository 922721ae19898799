#include "gui/reports/telarelauto.h"

const QString TTelaRelAuto::caption = QStringLiteral(" TOLVERA - Relatório de Recibos por Autonomo");

TTelaRelAuto::TTelaRelAuto(QWidget *parent)
    : PeriodReportScreen(PeriodReport::Kind::Worker, caption, parent)
{
    setObjectName(QStringLiteral("TelaRelAuto"));
}
