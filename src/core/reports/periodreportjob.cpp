#include "core/reports/periodreportjob.h"

#include "core/backup/databasejob.h"
#include "core/db/connection.h"
#include "core/db/rowstream.h"
#include "core/db/servererror.h"
#include "core/io/safefile.h"
#include "core/report/reportlayout.h"
#include "core/report/reportpages.h"
#include "core/report/reportrenderer.h"
#include "core/report/spooledrows.h"
#include "core/reports/periodreportcsv.h"

using namespace Qt::StringLiterals;

const QString PeriodReportJob::emptyMessage = u"Nenhum Recibo Emitido no Período Desejado"_s;

PeriodReportJob::PeriodReportJob(PeriodReport::Kind kind, const QString &connectionName)
    : m_kind(kind)
    , m_connection(connectionName)
    , m_rows(kind)
{
}

bool PeriodReportJob::isEmptyBox(const QString &text)
{
    QString digits = text;
    digits.remove(u'/').remove(u' ');
    return digits.isEmpty() || digits == u"00000000"_s;
}

std::optional<QDate> PeriodReportJob::boxDate(const QString &text)
{
    // The empty date of the boxes is day zero of the old date arithmetic.
    if (isEmptyBox(text))
        return QDate(1899, 12, 30);
    const QDate date = QDate::fromString(text.trimmed(), u"dd/MM/yyyy"_s);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

PeriodReportJob::Status PeriodReportJob::fail(Status status, const QString &error)
{
    m_error = error;
    return status;
}

PeriodReportJob::Status PeriodReportJob::run(const QString &from, const QString &to, Reading reading)
{
    m_error.clear();
    const std::optional<QDate> first = boxDate(from);
    if (!first)
        return fail(Status::InvalidDate, u"Data inicial inválida: \"%1\"."_s.arg(from.trimmed()));
    const std::optional<QDate> last = boxDate(to);
    if (!last)
        return fail(Status::InvalidDate, u"Data final inválida: \"%1\"."_s.arg(to.trimmed()));
    m_periodLine = PeriodReport::periodLine(from.trimmed(), to.trimmed());
    m_from = *first;
    m_to = *last;
    QString error;
    if (reading == Reading::Streamed) {
        m_rows = PeriodReportRows(m_kind);
        std::optional<bool> any;
        const bool read = onOwnSession(
            [&](const QString &name, QString *why) {
                any = PeriodReportRows::any(m_kind, name, *first, *last, why);
                return any.has_value();
            },
            &error);
        if (!read)
            return fail(Status::Failed, u"Não foi possível ler os recibos do período: %1"_s.arg(error));
        return *any ? Status::Ready : fail(Status::Empty, emptyMessage);
    }
    if (!readRows(*first, *last, &error))
        return fail(Status::Failed, u"Não foi possível ler os recibos do período: %1"_s.arg(error));
    if (m_rows.rowCount() == 0)
        return fail(Status::Empty, emptyMessage);
    return Status::Ready;
}

bool PeriodReportJob::readRows(const QDate &first, const QDate &last, QString *error)
{
    return onOwnSession([&](const QString &name, QString *why) { return m_rows.read(name, first, last, why); },
                        error);
}

bool PeriodReportJob::onOwnSession(const std::function<bool(const QString &, QString *)> &work, QString *error) const
{
    // The windows' connection waits only a moment for each answer, and a year of
    // receipts may take the server longer to sort: the rows are read on a session
    // of their own with the long time-outs, on the same server and login.
    const QSqlDatabase shared = QSqlDatabase::database(m_connection, false);
    if (!shared.isOpen()) {
        *error = ServerError::notConnected();
        return false;
    }
    const QString name = m_connection + u"-report"_s;
    bool ok = false;
    {
        QSqlDatabase own = Connection::add(name);
        Connection::Target target = DatabaseJob::targetOf(shared);
        if (const int shortWait = Connection::readTimeoutOf(shared); shortWait > 0)
            target.connectTimeout = qMin(target.connectTimeout, shortWait);
        ok = Connection::open(own, target, error) && work(name, error);
    }
    Connection::remove(name);
    return ok;
}

ReportDocument PeriodReportJob::document(const QDateTime &printedAt) const
{
    return PeriodReport::build(m_kind, m_periodLine).run(m_rows, printedAt);
}

bool PeriodReportJob::writePdf(const QString &path, QString *error) const
{
    if (const QString refused = SafeFile::refusal(path); !refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    std::optional<ReportPdfWriter> pdf;
    QString why;
    const bool laid = writePages(
        [&](const ReportDocument &frame, int) {
            pdf.emplace(path, frame);
            return pdf->open();
        },
        [&pdf](ReportLayout::Page &&page) { return pdf->add(page.items); }, &why);
    if (!pdf) {
        if (error)
            *error = why;
        return false;
    }
    QString drawn;
    if (pdf->finish(laid, &drawn))
        return true;
    if (error)
        *error = why.isEmpty() ? drawn : why;
    return false;
}

bool PeriodReportJob::writePages(const std::function<bool(const ReportDocument &, int)> &begin,
                                 const ReportLayout::Sink &sink, QString *error, const QDateTime &printedAt) const
{
    const Report report = PeriodReport::build(m_kind, m_periodLine);
    ReportLayout layout(report, printedAt);
    const QString unread = u"Não foi possível ler os recibos do período: %1"_s;
    bool streamed = false;
    // Read once from the server into the rows' file; the pages come from the file.
    const bool ok = onOwnSession(
        [&](const QString &name, QString *failure) {
            return streamRows(
                name,
                [&](std::unique_ptr<SpooledRows> &rows) {
                    streamed = true;
                    const bool laid = layout.paginate(*rows) && begin(layout.frame(), layout.pageCount())
                                      && layout.write(*rows, sink);
                    if (!rows->error().isEmpty())
                        *failure = rows->streamFailed() ? unread.arg(rows->error()) : rows->error();
                    return laid;
                },
                failure);
        },
        error);
    if (!ok && !streamed && error)
        *error = unread.arg(*error); // the session or the statement
    return ok;
}

bool PeriodReportJob::streamRows(const QString &connectionName,
                                 const std::function<bool(std::unique_ptr<SpooledRows> &)> &work, QString *error) const
{
    RowStream stream(QSqlDatabase::database(connectionName, false));
    stream.setParam(u"xdata1"_s, m_from);
    stream.setParam(u"xdata2"_s, m_to);
    if (!stream.open(PeriodReportRows::sql(m_kind))) {
        *error = stream.error();
        return false;
    }
    auto rows = std::make_unique<SpooledRows>(stream);
    if (!rows->error().isEmpty()) {
        *error = rows->error();
        return false;
    }
    return work(rows);
}

bool PeriodReportJob::writeCsv(const QString &path, QString *error) const
{
    // Refused before the server is asked for a row.
    if (const QString refused = SafeFile::refusal(path); !refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    QString why;
    bool opened = false;
    const bool written = onOwnSession(
        [&](const QString &name, QString *failure) {
            RowStream rows(QSqlDatabase::database(name, false));
            rows.setParam(u"xdata1"_s, m_from);
            rows.setParam(u"xdata2"_s, m_to);
            opened = rows.open(PeriodReportRows::sql(m_kind));
            if (!opened) {
                *failure = rows.error();
                return false;
            }
            return PeriodReportCsv::write(m_kind, rows, path, failure);
        },
        &why);
    if (!written && error)
        *error = opened ? why : u"Não foi possível ler os recibos do período: %1"_s.arg(why);
    return written;
}

std::shared_ptr<ReportPages> PeriodReportJob::pages(QString *error) const
{
    const QString unread = u"Não foi possível ler os recibos do período: %1"_s;
    std::shared_ptr<LaidOutPages> pages;
    bool streamed = false;
    QString why;
    // The first pass reads the server once; every page after it comes from the rows' file.
    const bool ok = onOwnSession(
        [&](const QString &name, QString *failure) {
            return streamRows(
                name,
                [&](std::unique_ptr<SpooledRows> &rows) {
                    streamed = true;
                    pages = LaidOutPages::paginated(PeriodReport::build(m_kind, m_periodLine), std::move(rows),
                                                    unread, failure);
                    return pages != nullptr;
                },
                failure);
        },
        &why);
    if (ok)
        return pages;
    if (error)
        *error = streamed ? why : unread.arg(why);
    return nullptr;
}
