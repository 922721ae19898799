#pragma once

#include <QString>

class ReportDocument;
class ReportPages;

// The report as fixed-width text, for a file or a text printer. Each text item
// stands at the column of its position (one column per 1.5 mm, about 17 characters
// per inch); the items of one band line, those whose tops lie within 1.5 mm of each
// other, share one line, in column order. An item that would overwrite the one
// before it moves right, one blank after it. Pages are separated by form feeds;
// rules, boxes and pictures are left out. Written as UTF-8.
class ReportTextWriter
{
public:
    static constexpr double mmPerColumn = 1.5;
    static constexpr double lineTolerance = 1.5; // mm

    static QString text(const ReportDocument &document);
    static bool write(const ReportDocument &document, const QString &path, QString *error = nullptr);
    static QString text(ReportPages &pages);
    static bool write(ReportPages &pages, const QString &path, QString *error = nullptr);
};
