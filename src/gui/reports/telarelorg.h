#pragma once

#include "gui/reports/periodreportscreen.h"

// "Relatório de Recibos por Organização": the receipts of a period grouped by organization.
class TTelaRelOrg : public PeriodReportScreen
{
    Q_OBJECT
public:
    explicit TTelaRelOrg(QWidget *parent = nullptr);
    static const QString caption;
};
