#pragma once

#include "core/report/reportdocument.h"
#include "core/report/reportlayout.h"
#include "core/reports/periodreport.h"
#include "core/reports/periodreportrows.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class ReportPages;
class SpooledRows;
#include <optional>

// One run of a period report, as the report windows and the command line do it:
// the period as the user gave it, the receipts read over a connection, then the
// laid-out pages, a PDF or a CSV of them.
//
//   PeriodReportJob job(PeriodReport::Kind::Worker, TDM::myDbName);
//   if (job.run(u"01/05/2013"_s, u"31/05/2013"_s) == PeriodReportJob::Status::Ready)
//       ReportRenderer(job.document()).writePdf(path);
class PeriodReportJob
{
public:
    enum class Status {
        Ready,       // rows() holds the receipts
        Empty,       // no receipt in the period; error() holds the message
        InvalidDate, // a date box holds no date; error() says which
        Failed,      // the database could not be read; error() says why
    };

    static const QString emptyMessage; // "Nenhum Recibo Emitido no Período Desejado"

    PeriodReportJob(PeriodReport::Kind kind, const QString &connectionName);

    // Whole: rows() holds the receipts, for the pages. Streamed: only whether the
    // period has a receipt is read; a CSV reads them again as it writes.
    enum class Reading { Whole, Streamed };

    // The dates as the boxes show them (dd/mm/yyyy). An empty box ("00/00/0000" or
    // blanks) stands for a day before any receipt.
    Status run(const QString &from, const QString &to, Reading reading = Reading::Whole);

    PeriodReport::Kind kind() const { return m_kind; }
    const PeriodReportRows &rows() const { return m_rows; }
    QString periodLine() const { return m_periodLine; }
    QString error() const { return m_error; }

    ReportDocument document(const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    // The pages for the preview: the rows read once from the server into a
    // temporary file, each page laid out when it is asked for. Null with *error.
    std::shared_ptr<ReportPages> pages(QString *error = nullptr) const;
    // Read from the server once, row by row, and laid out a page at a time.
    bool writePdf(const QString &path, QString *error = nullptr) const;
    // The pages one at a time, as writePdf() lays them out: begin() gets the document
    // without pages and the page count, then sink() each page. False with *error
    // when the rows could not be read; false alone when begin() or sink() said so.
    bool writePages(const std::function<bool(const ReportDocument &, int)> &begin, const ReportLayout::Sink &sink,
                    QString *error, const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    // Read from the server row by row as it is written, whichever way run() read.
    bool writeCsv(const QString &path, QString *error = nullptr) const;

    // A box's text as a date: the day itself, the day before any receipt for an
    // empty box, nothing when it is not a date.
    static std::optional<QDate> boxDate(const QString &text);
    static bool isEmptyBox(const QString &text);

private:
    // The period's rows streamed over a session, kept in a file as they pass.
    bool streamRows(const QString &connectionName, const std::function<bool(std::unique_ptr<SpooledRows> &)> &work,
                    QString *error) const;
    Status fail(Status status, const QString &error);
    bool readRows(const QDate &first, const QDate &last, QString *error);
    // Runs work on a session of the report's own, opened like the shared connection.
    bool onOwnSession(const std::function<bool(const QString &, QString *)> &work, QString *error) const;

    PeriodReport::Kind m_kind;
    QString m_connection;
    PeriodReportRows m_rows;
    QDate m_from, m_to;
    QString m_periodLine;
    QString m_error;
};
