#pragma once

#include "gui/reports/periodreportscreen.h"

// "Relatório de Recibos por Autonomo": the receipts of a period grouped by worker.
class TTelaRelAuto : public PeriodReportScreen
{
    Q_OBJECT
public:
    explicit TTelaRelAuto(QWidget *parent = nullptr);
    static const QString caption;
};
