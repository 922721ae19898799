#pragma once

#include "core/report/report.h"

#include <QString>

// The receipts of a period grouped by worker, by organization or by project:
// A4 landscape, 6.35 mm margins, 27.3 mm page header, 7.4 mm group header,
// 4.5 mm detail, 6.9 mm group footer, 8.7 mm summary.
class PeriodReport
{
public:
    enum class Kind { Worker, Organization, Project };

    // periodLine: "Período de 01/05/2013 A 31/05/2013".
    static Report build(Kind kind, const QString &periodLine);
    static QString title(Kind kind);
};
