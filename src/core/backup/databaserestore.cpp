#include "core/backup/databaserestore.h"

#include "core/backup/databasebackup.h"
#include "core/backup/nativemysql.h"
#include "core/backup/scriptrunner.h"
#include "core/db/schemaupgrade.h"

#include <QFile>
#include <QSet>

namespace {

const QString untouched = QStringLiteral("\r\rOs dados atuais não foram alterados.");

// The last line with text, read from the end of the file; the program's own
// backups end with their checksum after it.
QByteArray lastLine(QFile &file)
{
    const qint64 tail = 64 * 1024;
    file.seek(qMax<qint64>(0, file.size() - tail));
    const QList<QByteArray> lines = file.read(tail).split('\n');
    bool summed = false;
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QByteArray line = it->trimmed();
        if (line.isEmpty())
            continue;
        if (summed || !line.startsWith(DatabaseBackup::checksumMark))
            return line;
        summed = true;
    }
    return {};
}

// The words a statement starts with, upper case, past an executable comment's opening.
QList<QByteArray> leadingWords(const QByteArray &statement, int count)
{
    QByteArray s = statement.left(256).trimmed();
    if (s.startsWith("/*!") || s.startsWith("/*M!")) {
        qsizetype i = s.indexOf('!') + 1;
        while (i < s.size() && (isdigit(uchar(s.at(i))) || s.at(i) == '\\' || s.at(i) == '-'))
            ++i;
        s = s.mid(i);
    }
    QList<QByteArray> words;
    qsizetype i = 0;
    while (words.size() < count && i < s.size()) {
        while (i < s.size() && !isalpha(uchar(s.at(i))))
            ++i;
        const qsizetype start = i;
        while (i < s.size() && (isalnum(uchar(s.at(i))) || s.at(i) == '_'))
            ++i;
        if (i > start)
            words << s.mid(start, i - start).toUpper();
    }
    return words;
}

} // namespace

DatabaseRestore::DatabaseRestore(const QSqlDatabase &db) : m_db(db) {}

QString DatabaseRestore::scratchName(const QString &database)
{
    return database.left(48) + QStringLiteral("_restauracao");
}

QStringList DatabaseRestore::requiredTables()
{
    return {QStringLiteral("autonomos"), QStringLiteral("empresas"), QStringLiteral("movimento"),
            QStringLiteral("parametros"), QStringLiteral("usuarios")};
}

QByteArray DatabaseRestore::redirect(const QByteArray &statement, const QString &scratch)
{
    const QList<QByteArray> w = leadingWords(statement, 2);
    if (w.isEmpty())
        return statement;
    if (w.at(0) == "USE")
        return "USE " + NativeMysql::quoteName(scratch);
    if ((w.at(0) == "CREATE" || w.at(0) == "DROP" || w.at(0) == "ALTER") && w.size() > 1
        && (w.at(1) == "DATABASE" || w.at(1) == "SCHEMA"))
        return {};
    return statement;
}

bool DatabaseRestore::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool DatabaseRestore::run(const QString &path)
{
    m_error.clear();
    MYSQL *mysql = NativeMysql::handle(m_db);
    if (!mysql)
        return fail(QStringLiteral("A conexão com o banco de dados não está aberta."));
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file.errorString()));
        // A file cut short may still end between two statements; only its last line
        // tells a whole backup from part of one.
        if (!lastLine(file).startsWith(DatabaseBackup::completedMark))
            return fail(QStringLiteral("O arquivo %1 está incompleto: não termina com a linha \"%2 ...\" que "
                                       "fecha um backup completo.")
                            .arg(path, QString::fromLatin1(DatabaseBackup::completedMark))
                        + untouched);
    }

    QString error;
    const QString database = NativeMysql::scalar(mysql, "SELECT DATABASE()", &error);
    if (database.isEmpty())
        return fail(error.isEmpty() ? QStringLiteral("Nenhum banco de dados selecionado na conexão.") : error);
    const QString scratch = scratchName(database);
    const QByteArray lockName = NativeMysql::quoteText(QStringLiteral("tolvera.restauracao.") + database);
    if (NativeMysql::scalar(mysql, "SELECT GET_LOCK(" + lockName + ", 0)", &error) != u"1")
        return fail(error.isEmpty() ? QStringLiteral("Outra recuperação deste banco de dados está em andamento.")
                                    : error);

    const QByteArray scratchQ = NativeMysql::quoteName(scratch);
    const QByteArray databaseQ = NativeMysql::quoteName(database);
    auto cleanUp = [&] {
        NativeMysql::exec(mysql, "ROLLBACK", nullptr);
        NativeMysql::exec(mysql, "USE " + databaseQ, nullptr);
        NativeMysql::exec(mysql, "DROP DATABASE IF EXISTS " + scratchQ, nullptr);
        NativeMysql::exec(mysql, "SELECT RELEASE_LOCK(" + lockName + ")", nullptr);
    };
    auto sql = [&](const QByteArray &statement) { return NativeMysql::exec(mysql, statement, &error); };

    // The scratch database takes the character set of the real one, so tables
    // created without one of their own come out the same.
    const QList<QStringList> charset = NativeMysql::rows(
        mysql,
        "SELECT DEFAULT_CHARACTER_SET_NAME, DEFAULT_COLLATION_NAME FROM information_schema.SCHEMATA "
        "WHERE SCHEMA_NAME = DATABASE()",
        &error);
    QByteArray create = "CREATE DATABASE " + scratchQ;
    if (!charset.isEmpty() && charset.first().size() == 2)
        create += " CHARACTER SET " + charset.first().at(0).toUtf8() + " COLLATE " + charset.first().at(1).toUtf8();
    // The statements run as the script has them: measured here, one transaction per
    // table with unique checks off (the server's bulk path) took twice the server's time.
    if (!sql("DROP DATABASE IF EXISTS " + scratchQ) || !sql(create) || !sql("USE " + scratchQ)) {
        cleanUp();
        return fail(QStringLiteral("Não foi possível preparar a recuperação: %1").arg(error) + untouched);
    }

    ScriptRunner runner(m_db);
    runner.setRequireComplete(true);
    runner.setCancelFlag(m_cancel);
    runner.setRewrite([&scratch](const QByteArray &s) { return redirect(s, scratch); });
    if (m_progress)
        runner.setProgress([this](int percent) { m_progress(qMin(percent, 99)); });
    // A script that turned autocommit off and never committed still counts whole.
    if (!runner.runFile(path) || !sql("COMMIT")) {
        const QString why = runner.error().isEmpty() ? error : runner.error();
        cleanUp();
        return fail(QStringLiteral("Não foi possível recuperar os dados.\r") + why + untouched);
    }
    const bool swapped = swap(database, scratch);
    cleanUp();
    if (swapped && m_progress)
        m_progress(100);
    return swapped;
}

bool DatabaseRestore::swap(const QString &database, const QString &scratch)
{
    MYSQL *mysql = NativeMysql::handle(m_db);
    QString error;
    auto tablesOf = [&](const QString &schema) {
        QStringList names;
        const QList<QStringList> rows = NativeMysql::rows(
            mysql,
            "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_TYPE = 'BASE TABLE' AND TABLE_SCHEMA = "
                + NativeMysql::quoteText(schema),
            &error);
        for (const QStringList &r : rows)
            names << r.value(0);
        return names;
    };
    const QStringList fresh = tablesOf(scratch);
    const QStringList current = tablesOf(database);
    if (!error.isEmpty())
        return fail(QStringLiteral("Não foi possível ler as tabelas: %1").arg(error) + untouched);

    QSet<QString> freshLower;
    for (const QString &t : fresh)
        freshLower << t.toLower();
    QStringList missing;
    for (const QString &t : requiredTables())
        if (!freshLower.contains(t))
            missing << t;
    if (!missing.isEmpty())
        return fail(QStringLiteral("O arquivo não recria as tabelas do sistema (faltam: %1).").arg(missing.join(u", "))
                    + untouched);

    // One statement moves every old table aside and every new one in: the server
    // does it all or nothing, and no one sees the database in between.
    const QByteArray scratchQ = NativeMysql::quoteName(scratch);
    const QByteArray databaseQ = NativeMysql::quoteName(database);
    QList<QByteArray> moves;
    int aside = 0;
    for (const QString &t : fresh) {
        auto old = std::find_if(current.cbegin(), current.cend(),
                                [&](const QString &c) { return c.compare(t, Qt::CaseInsensitive) == 0; });
        if (old != current.cend()) {
            QString parked;
            do
                parked = QStringLiteral("tolvera_antiga_%1").arg(++aside);
            while (freshLower.contains(parked));
            moves << databaseQ + '.' + NativeMysql::quoteName(*old) + " TO " + scratchQ + '.'
                         + NativeMysql::quoteName(parked);
        }
        moves << scratchQ + '.' + NativeMysql::quoteName(t) + " TO " + databaseQ + '.' + NativeMysql::quoteName(t);
    }
    // A backup from before schema versions brings none: the number kept here would
    // claim upgrades its tables never had. It goes, and the next start runs them.
    const QString version = SchemaUpgrade::versionTable;
    auto sameName = [&](const QString &a) { return a.compare(version, Qt::CaseInsensitive) == 0; };
    const auto kept = std::find_if(current.cbegin(), current.cend(), sameName);
    if (kept != current.cend() && std::none_of(fresh.cbegin(), fresh.cend(), sameName))
        moves << databaseQ + '.' + NativeMysql::quoteName(*kept) + " TO " + scratchQ + '.'
                     + NativeMysql::quoteName(QStringLiteral("tolvera_antiga_versao"));
    // Another station's open statement holds the tables: wait a while, not forever.
    NativeMysql::exec(mysql, "SET SESSION lock_wait_timeout = 60", nullptr);
    if (!NativeMysql::exec(mysql, "RENAME TABLE " + moves.join(", "), &error))
        return fail(QStringLiteral("Não foi possível trocar as tabelas: %1").arg(error) + untouched);
    return true;
}
