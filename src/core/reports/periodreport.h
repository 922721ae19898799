#pragma once

#include "core/report/report.h"

#include <QString>

#include <optional>

// The receipts of a period grouped by worker, by organization or by project:
// A4 landscape, 6.35 mm margins, 27.3 mm page header, 7.4 mm group header,
// 4.5 mm detail, 6.9 mm group footer, 8.7 mm summary. The rows must come in
// PeriodReportRows' order: a group per worker or organization code, or per project.
class PeriodReport
{
public:
    enum class Kind { Worker, Organization, Project };

    // periodLine: "Período de 01/05/2013 A 31/05/2013".
    static Report build(Kind kind, const QString &periodLine);
    static QString title(Kind kind);
    // "Período de 01/05/2013 A 31/05/2013", the dates as the user gave them.
    static QString periodLine(const QString &from, const QString &to);
    // The command line's names: autonomo, organizacao, projeto (accents and case aside).
    static std::optional<Kind> kindFromName(const QString &name);
};
