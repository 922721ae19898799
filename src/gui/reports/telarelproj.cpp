#include "gui/reports/telarelproj.h"

const QString TTelaRelProj::caption = QStringLiteral(" TOLVERA - Relatório de Recibos por Projeto");

TTelaRelProj::TTelaRelProj(QWidget *parent)
    : PeriodReportScreen(PeriodReport::Kind::Project, caption, parent)
{
    setObjectName(QStringLiteral("TelaRelProj"));
}
