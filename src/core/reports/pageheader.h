#pragma once

#include "core/report/report.h"

#include <QList>
#include <QString>

// The page header every printed list of the program starts with: the product line,
// the title, an optional subtitle (the period of a report), the logo, the printing
// date and the page count, and the rules around the column headings.
class PageHeader
{
public:
    struct Column
    {
        QString title;
        double left;         // mm
        double width = 0;    // 0: as wide as the text
        bool right = false;  // aligned to the right edge of left + width
    };

    // A4 portrait lists of the registers (185 mm wide).
    static void portrait(Report &report, const QString &title, const QList<Column> &columns);
    // A4 landscape period reports (279.9 mm wide); subtitle is the period line.
    static void landscape(Report &report, const QString &title, double titleWidth, const QString &subtitle,
                          const QList<Column> &columns);

    static QString productLine();
};
