#pragma once

#include "core/reports/periodreport.h"

#include <QString>

class ReportRowSource;
class RowStream;

// The rows of a period report for a spreadsheet: one line per receipt with its
// group's name and document, the date, the number and the report's columns;
// ';' between fields, amounts as 1.234,56, UTF-8 with a byte-order mark and CRLF
// line ends, so a spreadsheet in Portuguese opens it as it is.
class PeriodReportCsv
{
public:
    static QString text(PeriodReport::Kind kind, const ReportRowSource &rows);
    // Written whole or not at all; false with a Portuguese *error.
    static bool write(PeriodReport::Kind kind, const ReportRowSource &rows, const QString &path,
                      QString *error = nullptr);
    // The same, each row written on as it is read from the server.
    static bool write(PeriodReport::Kind kind, RowStream &rows, const QString &path, QString *error = nullptr);
    // A text field as these files quote it (a leading = + - @ kept as text).
    static QString field(const QString &text);
};
