#include "core/backup/databaserestore.h"

#include "core/backup/databasebackup.h"
#include "core/backup/nativemysql.h"
#include "core/backup/restorescript.h"
#include "core/backup/scriptrunner.h"
#include "core/db/schemaupgrade.h"
#include "core/io/fileerror.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSet>

namespace {

const QString untouched = QStringLiteral("\r\rOs dados atuais não foram alterados.");

// The last lines with text of a file, from the end: their text and where each starts.
struct Tail
{
    QByteArray last, beforeLast;
    qint64 lastStart = 0;
};

Tail tailOf(QFile &file)
{
    const qint64 size = 64 * 1024;
    const qint64 from = qMax<qint64>(0, file.size() - size);
    file.seek(from);
    const QByteArray text = file.read(size);
    Tail tail;
    qsizetype end = text.size();
    for (QByteArray *line : {&tail.last, &tail.beforeLast}) {
        while (end > 0 && isspace(uchar(text.at(end - 1))))
            --end;
        const qsizetype start = end > 0 ? text.lastIndexOf('\n', end - 1) + 1 : 0;
        *line = text.mid(start, end - start).trimmed();
        if (line == &tail.last)
            tail.lastStart = from + start;
        end = start;
    }
    return tail;
}

// The hex SHA-256 of the first `length` bytes of the file.
QByteArray sumOf(QFile &file, qint64 length, QString *error)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    file.seek(0);
    qint64 left = length;
    while (left > 0) {
        const QByteArray chunk = file.read(qMin<qint64>(left, 1 << 20));
        if (chunk.isEmpty()) {
            *error = file.errorString();
            return {};
        }
        hash.addData(chunk);
        left -= chunk.size();
    }
    return hash.result().toHex();
}

} // namespace

DatabaseRestore::DatabaseRestore(const QSqlDatabase &db) : m_db(db) {}

QStringList DatabaseRestore::requiredTables()
{
    return {QStringLiteral("autonomos"), QStringLiteral("empresas"), QStringLiteral("movimento"),
            QStringLiteral("parametros"), QStringLiteral("usuarios")};
}

bool DatabaseRestore::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool DatabaseRestore::checkFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(FileError::opening(path, file));
    const Tail tail = tailOf(file);
    const bool summed = tail.last.startsWith(DatabaseBackup::checksumMark);
    // A file cut short may still end between two statements; only its last line
    // tells a whole backup from part of one.
    if (!(summed ? tail.beforeLast : tail.last).startsWith(DatabaseBackup::completedMark))
        return fail(QStringLiteral("O arquivo %1 está incompleto: não termina com a linha \"%2 ...\" que "
                                   "fecha um backup completo.")
                        .arg(path, QString::fromLatin1(DatabaseBackup::completedMark))
                    + untouched);
    if (!summed)
        return true; // another tool's file: strict mode is its check
    QString error;
    const QByteArray sum = sumOf(file, tail.lastStart, &error);
    if (!error.isEmpty())
        return fail(FileError::reading(path, error) + untouched);
    if (sum != tail.last.mid(DatabaseBackup::checksumMark.size()).trimmed().toLower())
        return fail(QStringLiteral("O arquivo %1 foi alterado ou está danificado: o conteúdo não confere com a "
                                   "soma SHA-256 gravada pelo backup.")
                        .arg(path)
                    + untouched);
    return true;
}

bool DatabaseRestore::run(const QString &path)
{
    m_error.clear();
    m_mysql = NativeMysql::handle(m_db);
    if (!m_mysql)
        return fail(QStringLiteral("A conexão com o banco de dados não está aberta."));
    if (!checkFile(path))
        return false;

    QString error;
    const QString database = NativeMysql::scalar(m_mysql, "SELECT DATABASE()", &error);
    if (database.isEmpty())
        return fail(error.isEmpty() ? QStringLiteral("Nenhum banco de dados selecionado na conexão.") : error);
    const QByteArray lockName = NativeMysql::quoteText(QStringLiteral("tolvera.restauracao.") + database);
    if (NativeMysql::scalar(m_mysql, "SELECT GET_LOCK(" + lockName + ", 0)", &error) != u"1")
        return fail(error.isEmpty() ? QStringLiteral("Outra recuperação deste banco de dados está em andamento.")
                                    : error);
    auto cleanUp = [&] {
        NativeMysql::exec(m_mysql, "ROLLBACK", nullptr);
        NativeMysql::exec(m_mysql, "UNLOCK TABLES", nullptr);
        dropTablesLike(RestoreScript::copyPrefix);
        dropTablesLike(RestoreScript::parkedPrefix);
        NativeMysql::exec(m_mysql, "SET SESSION sql_mode = @tolvera_sql_mode", nullptr);
        NativeMysql::exec(m_mysql, "SELECT RELEASE_LOCK(" + lockName + ")", nullptr);
    };
    // What an earlier restore left behind when it was cut short.
    dropTablesLike(RestoreScript::copyPrefix);
    dropTablesLike(RestoreScript::parkedPrefix);
    if (!NativeMysql::exec(m_mysql, "SET @tolvera_sql_mode = @@SESSION.sql_mode", &error)
        || !NativeMysql::exec(m_mysql, "SET SESSION sql_mode = '" + RestoreScript::strictModes + ",NO_ENGINE_SUBSTITUTION'",
                              &error)) {
        cleanUp();
        return fail(QStringLiteral("Não foi possível preparar a recuperação: %1").arg(error) + untouched);
    }
    const bool built = build(path);
    const bool swapped = built && swap();
    cleanUp();
    if (swapped && m_progress)
        m_progress(100);
    return swapped;
}

bool DatabaseRestore::build(const QString &path)
{
    ScriptRunner runner(m_db);
    runner.setRequireComplete(true);
    runner.setCancelFlag(m_cancel);
    runner.setRewrite([](const QByteArray &statement, QString *refusal) {
        const RestoreScript::Result r = RestoreScript::rewrite(statement);
        *refusal = r.refusal;
        return r.sql;
    });
    if (m_progress)
        runner.setProgress([this](int percent) { m_progress(qMin(percent, 99)); });
    // The statements run as the script has them: measured here, one transaction per
    // table with unique checks off (the server's bulk path) took twice the server's time.
    // A script that turned autocommit off and never committed still counts whole.
    QString error;
    if (!runner.runFile(path) || !NativeMysql::exec(m_mysql, "COMMIT", &error)) {
        const QString why = runner.error().isEmpty() ? error : runner.error();
        return fail(QStringLiteral("Não foi possível recuperar os dados.\r") + why + untouched);
    }
    return true;
}

QStringList DatabaseRestore::tablesLike(const QByteArray &prefix, QString *error)
{
    QByteArray pattern = prefix;
    pattern.replace("_", "\\_");
    QStringList names;
    const QList<QStringList> rows = NativeMysql::rows(
        m_mysql,
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND "
        "TABLE_SCHEMA = DATABASE() AND TABLE_NAME LIKE "
            + NativeMysql::quoteText(QString::fromLatin1(pattern) + u'%'),
        error);
    for (const QStringList &r : rows)
        names << r.value(0);
    return names;
}

void DatabaseRestore::dropTablesLike(const QByteArray &prefix)
{
    QString error;
    QList<QByteArray> names;
    for (const QString &t : tablesLike(prefix, &error))
        names << NativeMysql::quoteName(t);
    if (!names.isEmpty())
        NativeMysql::exec(m_mysql, "DROP TABLE IF EXISTS " + names.join(", "), nullptr);
}

bool DatabaseRestore::swap()
{
    QString error;
    const QStringList fresh = tablesLike(RestoreScript::copyPrefix, &error);
    QStringList current;
    const QList<QStringList> rows = NativeMysql::rows(
        m_mysql,
        "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = DATABASE()",
        &error);
    for (const QStringList &r : rows)
        current << r.value(0);
    if (!error.isEmpty())
        return fail(QStringLiteral("Não foi possível ler as tabelas: %1").arg(error) + untouched);

    const qsizetype prefix = RestoreScript::copyPrefix.size();
    QSet<QString> freshLower;
    for (const QString &t : fresh)
        freshLower << t.mid(prefix).toLower();
    QStringList missing;
    for (const QString &t : requiredTables())
        if (!freshLower.contains(t))
            missing << t;
    if (!missing.isEmpty())
        return fail(QStringLiteral("O arquivo não recria as tabelas do sistema (faltam: %1).").arg(missing.join(u", "))
                    + untouched);

    // One statement moves every old table aside and every new one in: the server
    // does it all or nothing, and no one sees the database in between.
    QList<QByteArray> moves;
    auto park = [&](const QString &table) {
        moves << NativeMysql::quoteName(table) + " TO "
                     + NativeMysql::quoteName(QString::fromLatin1(RestoreScript::parkedPrefix) + table);
    };
    for (const QString &copy : fresh) {
        const QString table = copy.mid(prefix);
        auto old = std::find_if(current.cbegin(), current.cend(),
                                [&](const QString &c) { return c.compare(table, Qt::CaseInsensitive) == 0; });
        if (old != current.cend())
            park(*old);
        moves << NativeMysql::quoteName(copy) + " TO " + NativeMysql::quoteName(table);
    }
    // A backup from before schema versions brings none: the number kept here would
    // claim upgrades its tables never had. It goes, and the next start runs them.
    const QString version = SchemaUpgrade::versionTable;
    const auto kept = std::find_if(current.cbegin(), current.cend(),
                                   [&](const QString &c) { return c.compare(version, Qt::CaseInsensitive) == 0; });
    if (kept != current.cend() && !freshLower.contains(version.toLower()))
        park(*kept);
    // Another station's open statement holds the tables: wait a while, not forever.
    NativeMysql::exec(m_mysql, "SET SESSION lock_wait_timeout = 60", nullptr);
    if (!NativeMysql::exec(m_mysql, "RENAME TABLE " + moves.join(", "), &error))
        return fail(QStringLiteral("Não foi possível trocar as tabelas: %1").arg(error) + untouched);
    return true;
}
