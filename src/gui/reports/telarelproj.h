#pragma once

#include "gui/reports/periodreportscreen.h"

// "Relatório de Recibos por Projeto": the receipts of a period grouped by project.
class TTelaRelProj : public PeriodReportScreen
{
    Q_OBJECT
public:
    explicit TTelaRelProj(QWidget *parent = nullptr);
    static const QString caption;
};
