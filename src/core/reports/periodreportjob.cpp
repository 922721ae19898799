#include "core/reports/periodreportjob.h"

#include "core/db/rowstream.h"
#include "core/io/safefile.h"
#include "core/report/reportrenderer.h"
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
        const std::optional<bool> any = PeriodReportRows::any(m_kind, m_connection, *first, *last, &error);
        if (!any)
            return fail(Status::Failed, u"Não foi possível ler os recibos do período: %1"_s.arg(error));
        return *any ? Status::Ready : fail(Status::Empty, emptyMessage);
    }
    if (!m_rows.read(m_connection, *first, *last, &error))
        return fail(Status::Failed, u"Não foi possível ler os recibos do período: %1"_s.arg(error));
    if (m_rows.rowCount() == 0)
        return fail(Status::Empty, emptyMessage);
    return Status::Ready;
}

ReportDocument PeriodReportJob::document(const QDateTime &printedAt) const
{
    return PeriodReport::build(m_kind, m_periodLine).run(m_rows, printedAt);
}

bool PeriodReportJob::writePdf(const QString &path, QString *error) const
{
    return ReportRenderer(document()).writePdf(path, error);
}

bool PeriodReportJob::writeCsv(const QString &path, QString *error) const
{
    // Refused before the server is asked for a row.
    if (const QString refused = SafeFile::refusal(path); !refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    RowStream rows(QSqlDatabase::database(m_connection, false));
    rows.setParam(u"xdata1"_s, m_from);
    rows.setParam(u"xdata2"_s, m_to);
    if (!rows.open(PeriodReportRows::sql(m_kind))) {
        if (error)
            *error = u"Não foi possível ler os recibos do período: %1"_s.arg(rows.error());
        return false;
    }
    return PeriodReportCsv::write(m_kind, rows, path, error);
}
