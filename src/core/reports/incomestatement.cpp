/*
 * Builds each worker's yearly income statement for one paying organization. read() loads the
 * payer, then the monthly sums of each worker's receipts in that year. m_payer and m_workers then
 * feed the report layout for a single document, laid-out pages, one combined PDF, one PDF per
 * worker, or a CSV. The output functions work on whatever the last read() left, which after a
 * failure is an empty worker list. The static helpers list organizations and the workers paid in a
 * year, for choosing.
 */
#include "core/reports/incomestatement.h"

#include "core/io/safefile.h"
#include "core/report/reportpages.h"
#include "core/report/reportrenderer.h"
#include "core/report/reportrowcursor.h"
#include "core/reports/incomestatementlayout.h"
#include "core/reports/periodreportcsv.h"
#include "core/text/format.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

IncomeStatement::Figures &IncomeStatement::Figures::operator+=(const Figures &other)
{
    // Each of the four amounts is added on its own. This is how both monthly and yearly figures
    // are summed.
    bruto += other.bruto;
    inss += other.inss;
    pensao += other.pensao;
    irpf += other.irpf;
    return *this;
}

IncomeStatement::IncomeStatement(const QString &connectionName)
    : m_connection(connectionName)
{
}

IncomeStatement::Status IncomeStatement::fail(Status status, const QString &error)
{
    // Every failure drops the workers read so far, so outputs after a failed read see no partial
    // list. The status passes through so callers can return in one line.
    m_workers.clear();
    m_error = error;
    return status;
}

IncomeStatement::Status IncomeStatement::read(int empresa, int year, std::optional<int> autonomo)
{
    // All state is reset, so a second read never mixes in the first read's payer, workers or
    // error.
    m_error.clear();
    m_workers.clear();
    m_payer = Payer();
    m_year = year;
    if (!readPayer(empresa))
        return m_error.isEmpty() ? fail(Status::NotFound, u"Organização %1 não encontrada."_s.arg(empresa))
                                 : fail(Status::Failed, m_error);
    if (!readFigures(autonomo))
        return fail(Status::Failed, m_error);
    // No rows at all is still a failure. emptyYear() decides whether it is reported as Empty or
    // NotFound.
    if (m_workers.isEmpty())
        return emptyYear(autonomo);
    return Status::Ready;
}

bool IncomeStatement::readPayer(int empresa)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(u"SELECT Codigo, Empresa, CNPJ, Responsavel FROM empresas WHERE Codigo = :codigo"_s)) {
        m_error = u"Não foi possível ler a organização: %1"_s.arg(q.lastError().text());
        return false;
    }
    q.bindValue(u":codigo"_s, empresa);
    if (!q.exec()) {
        m_error = u"Não foi possível ler a organização: %1"_s.arg(q.lastError().text());
        return false;
    }
    // Returns false with m_error still empty, which read() takes as the organization not existing.
    if (!q.next())
        return false;
    m_payer = {q.value(0).toInt(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed(),
               q.value(3).toString().trimmed()};
    return true;
}

// The sums come from the server grouped by worker and month, as decimal text: no
// amount passes through a double, and the year's figures are the months' sums.
bool IncomeStatement::readFigures(std::optional<int> autonomo)
{
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    // High precision keeps numeric columns as text, so Money::fromVariant reads each sum's exact
    // decimal.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // The worker filter is added only when a worker is asked for. The LEFT JOIN keeps movements of
    // workers no longer registered, whose name and CPF then read as empty. Ordering by name, then
    // code, then month keeps each worker's rows together.
    const QString sql =
        u"SELECT m.Autonomo, MONTH(m.Data), SUM(m.Bruto), SUM(m.INSS), SUM(m.PensaoPaga), SUM(m.IRPF),\n"
        "  MAX(a.Nome), MAX(a.CPF)\n"
        "FROM movimento m LEFT JOIN autonomos a ON a.Codigo = m.Autonomo\n"
        "WHERE m.Empresa = :empresa AND m.Data >= :first AND m.Data <= :last%1\n"
        "GROUP BY m.Autonomo, MONTH(m.Data)\n"
        "ORDER BY MAX(a.Nome), m.Autonomo, MONTH(m.Data)"_s.arg(autonomo ? u" AND m.Autonomo = :autonomo"_s : QString());
    const bool prepared = q.prepare(sql);
    if (prepared) {
        q.bindValue(u":empresa"_s, m_payer.codigo);
        q.bindValue(u":first"_s, QDate(m_year, 1, 1));
        q.bindValue(u":last"_s, QDate(m_year, 12, 31));
        if (autonomo)
            q.bindValue(u":autonomo"_s, *autonomo);
    }
    if (!prepared || !q.exec()) {
        m_error = u"Não foi possível ler os recibos do ano: %1"_s.arg(q.lastError().text());
        return false;
    }
    while (q.next()) {
        const int codigo = q.value(0).toInt();
        // A new worker starts whenever the code changes. Because rows come sorted by name and then
        // code, one worker's months are never split.
        if (m_workers.isEmpty() || m_workers.last().codigo != codigo)
            m_workers.append({codigo, q.value(6).toString().trimmed(), q.value(7).toString().trimmed(), {}, {}});
        Worker &w = m_workers.last();
        const Figures month{Money::fromVariant(q.value(2)), Money::fromVariant(q.value(3)),
                            Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5))};
        const int m = q.value(1).toInt();
        // A month outside 1 to 12 still counts toward the total but goes to no month.
        if (m >= 1 && m <= 12)
            w.months[std::size_t(m - 1)] += month;
        w.total += month;
    }
    // An error while fetching rows shows only in lastError after next() returns false, so it is
    // checked once the loop ends.
    if (q.lastError().isValid()) {
        m_error = u"Não foi possível ler os recibos do ano: %1"_s.arg(q.lastError().text());
        return false;
    }
    return true;
}

IncomeStatement::Status IncomeStatement::emptyYear(std::optional<int> autonomo)
{
    // Without a worker filter the year is simply empty. With one, the worker is looked up to tell
    // NotFound from Empty.
    if (!autonomo)
        return fail(Status::Empty, u"Nenhum recibo pela organização %1 em %2."_s.arg(m_payer.nome).arg(m_year));
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    q.setForwardOnly(true);
    if (!q.prepare(u"SELECT Nome FROM autonomos WHERE Codigo = :codigo"_s)) {
        return fail(Status::Failed, u"Não foi possível ler o autônomo: %1"_s.arg(q.lastError().text()));
    }
    q.bindValue(u":codigo"_s, *autonomo);
    if (!q.exec())
        return fail(Status::Failed, u"Não foi possível ler o autônomo: %1"_s.arg(q.lastError().text()));
    if (!q.next())
        return fail(Status::NotFound, u"Autônomo %1 não encontrado."_s.arg(*autonomo));
    return fail(Status::Empty, u"Nenhum recibo de %1 pela organização %2 em %3."_s.arg(q.value(0).toString().trimmed(),
                                                                                       m_payer.nome)
                                   .arg(m_year));
}

QStringList IncomeStatement::warnings() const
{
    QStringList out;
    if (m_payer.cnpj.isEmpty())
        out << u"A organização %1 não tem CNPJ."_s.arg(m_payer.nome);
    for (const Worker &w : m_workers) {
        // An empty name means the worker's movements remain but the LEFT JOIN found no registered
        // worker. A missing CPF is reported only for workers whose name is known.
        if (w.nome.isEmpty())
            out << u"O autônomo %1 não está mais no cadastro."_s.arg(w.codigo);
        else if (w.cpf.isEmpty())
            out << u"O autônomo %1 não tem CPF."_s.arg(w.nome);
    }
    return out;
}

QString IncomeStatement::responsible() const
{
    // A responsible person set on the statement overrides the payer's stored one, unless it is
    // blank.
    return m_responsible.trimmed().isEmpty() ? m_payer.responsavel : m_responsible.trimmed();
}

Report IncomeStatement::report(std::optional<int> only) const
{
    Report report = IncomeStatementLayout::build();
    // `only` is an index into m_workers, not a worker code. A single worker's report takes that
    // worker's file name without its four-character ".pdf".
    if (only)
        report.setFileName(fileName(m_year, m_workers.at(*only)).chopped(4));
    else
        report.setFileName(u"Comprovantes-%1-%2"_s.arg(m_year).arg(m_payer.codigo));
    return report;
}

ReportDocument IncomeStatement::document(const QDateTime &printedAt, std::optional<int> only) const
{
    // A single-worker document runs the same layout over a list holding just that worker.
    const QList<Worker> workers = only ? QList<Worker>{m_workers.at(*only)} : m_workers;
    return report(only).run(IncomeStatementLayout::Rows(m_payer, responsible(), m_year, workers), printedAt);
}

std::shared_ptr<ReportPages> IncomeStatement::pages(const QDateTime &printedAt) const
{
    // The rows are shared with the cursor, so they live as long as the pages do. paginate() lays
    // out every page at once.
    auto rows = std::make_shared<const IncomeStatementLayout::Rows>(m_payer, responsible(), m_year, m_workers);
    auto pages = std::make_shared<LaidOutPages>(report(std::nullopt), std::make_unique<SourceCursor>(rows), printedAt);
    pages->paginate(); // rows held in memory: nothing to fail
    return pages;
}

bool IncomeStatement::writePdf(const QString &path, QString *error, const QDateTime &printedAt) const
{
    // A statement a page: the pages are drawn one at a time, whatever the workers.
    return ReportRenderer::writePdf(*pages(printedAt), path, error);
}

bool IncomeStatement::writeFolder(const QString &folder, QStringList *written, QString *error,
                                  const QDateTime &printedAt) const
{
    if (written)
        written->clear();
    QDir dir(folder);
    // The folder is created, with any missing parents, only when it does not exist.
    if (!dir.exists() && !QDir().mkpath(folder)) {
        if (error)
            *error = u"Não foi possível criar a pasta %1."_s.arg(folder);
        return false;
    }
    QStringList used;
    for (int i = 0; i < m_workers.size(); ++i) {
        QString name = fileName(m_year, m_workers.at(i));
        // Two workers with the same CPF and name still get a file each.
        if (used.contains(name, Qt::CaseInsensitive))
            name = name.chopped(4) + u"-%1.pdf"_s.arg(m_workers.at(i).codigo);
        used << name;
        const QString path = dir.filePath(name);
        // Stops at the first file that fails. Files already written stay on disk and are listed in
        // `written`.
        if (!ReportRenderer(document(printedAt, i)).writePdf(path, error))
            return false;
        if (written)
            written->append(path);
    }
    return true;
}

QString IncomeStatement::fileName(int year, const Worker &worker)
{
    // Decomposing separates accents from their letters, and the marks are then dropped, so "José"
    // becomes "Jose". Spaces, underscores and dots become '_', and every other character is
    // removed: "12.3-4" gives "12_3-4".
    auto safe = [](const QString &text) {
        QString out;
        for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
                out += c;
            else if (c.isSpace() || c == u'_' || c == u'.')
                out += u'_';
        }
        // No run of separators, none at the ends.
        while (out.contains(u"__"_s))
            out.replace(u"__"_s, u"_"_s);
        // Leading '_' and '-' go, as do trailing '_'. The result is then cut to 60 characters,
        // which can leave a separator at the end.
        while (out.startsWith(u'_') || out.startsWith(u'-'))
            out.remove(0, 1);
        while (out.endsWith(u'_'))
            out.chop(1);
        return out.left(60);
    };
    const QString cpf = safe(worker.cpf);
    // A worker without a usable CPF is named by code instead, as "sem_CPF_" followed by the code.
    const QString id = cpf.isEmpty() ? u"sem_CPF_%1"_s.arg(worker.codigo) : cpf;
    const QString nome = safe(worker.nome);
    // For year Y, CPF text C and name N the result is "Comprovante-Y-C-N.pdf". An empty name drops
    // the last dash.
    return u"Comprovante-%1-%2%3.pdf"_s.arg(year).arg(id, nome.isEmpty() ? QString() : u"-"_s + nome);
}

QString IncomeStatement::csvText() const
{
    // A mask is applied only to a stored document, so a missing CNPJ or CPF stays an empty field.
    auto document = [](const QString &mask, const QString &stored) {
        return stored.isEmpty() ? QString() : Format::applyMask(mask, stored);
    };
    QStringList line{u"Ano"_s, u"Organização"_s, u"CNPJ"_s, u"Código"_s, u"Autônomo"_s, u"CPF"_s,
                     u"Rendimentos tributáveis"_s, u"Contribuição previdenciária oficial"_s,
                     u"Pensão alimentícia"_s, u"Imposto sobre a renda retido na fonte"_s};
    // Headings and names pass through PeriodReportCsv::field. Numbers, amounts and masked
    // documents are written as they are.
    for (QString &heading : line)
        heading = PeriodReportCsv::field(heading);
    // Fields are separated by ';' and lines end with CR LF.
    QString out = line.join(u';') + u"\r\n"_s;
    for (const Worker &w : m_workers) {
        line = QStringList{QString::number(m_year), PeriodReportCsv::field(m_payer.nome),
                           document(Format::cnpjMask, m_payer.cnpj), QString::number(w.codigo),
                           PeriodReportCsv::field(w.nome), document(Format::cpfMask, w.cpf),
                           w.total.bruto.toString(), w.total.inss.toString(), w.total.pensao.toString(),
                           w.total.irpf.toString()};
        out += line.join(u';') + u"\r\n"_s;
    }
    return out;
}

bool IncomeStatement::writeCsv(const QString &path, QString *error) const
{
    // The UTF-8 byte order mark goes before the text.
    return SafeFile::save(path, "\xEF\xBB\xBF" + csvText().toUtf8(), error);
}

namespace {

bool choices(QSqlQuery &q, QList<IncomeStatement::Choice> *out, QString *error)
{
    // The list is cleared first, so a failed query leaves it empty.
    out->clear();
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        out->append({q.value(0).toInt(), q.value(1).toString().trimmed(),
                     q.record().count() > 2 ? q.value(2).toString().trimmed() : QString()});
    return true;
}

} // namespace

bool IncomeStatement::organizations(const QString &connectionName, QList<Choice> *out, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    q.setForwardOnly(true);
    // Sorted by name, with the code breaking ties between organizations of the same name.
    if (!q.prepare(u"SELECT Codigo, Empresa, Responsavel FROM empresas ORDER BY Empresa, Codigo"_s)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return choices(q, out, error);
}

bool IncomeStatement::workersPaid(const QString &connectionName, int empresa, int year, QList<Choice> *out,
                                  QString *error)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    q.setForwardOnly(true);
    // Lists registered workers with any movement for the organization in the year. Unlike
    // readFigures(), workers no longer registered do not appear.
    if (!q.prepare(u"SELECT a.Codigo, a.Nome FROM autonomos a\n"
                   "WHERE a.Codigo IN (SELECT m.Autonomo FROM movimento m\n"
                   "  WHERE m.Empresa = :empresa AND m.Data >= :first AND m.Data <= :last)\n"
                   "ORDER BY a.Nome, a.Codigo"_s)) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    q.bindValue(u":empresa"_s, empresa);
    q.bindValue(u":first"_s, QDate(year, 1, 1));
    q.bindValue(u":last"_s, QDate(year, 12, 31));
    return choices(q, out, error);
}
