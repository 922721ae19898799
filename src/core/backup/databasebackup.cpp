#include "core/backup/databasebackup.h"

#include "core/backup/nativemysql.h"
#include "core/io/safefile.h"

#include <QDateTime>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <mysql.h>

const QByteArray DatabaseBackup::completedMark = "-- Dump completed";

namespace {

constexpr qsizetype statementLimit = 1 << 20; // well under the server's packet limit
constexpr qsizetype flushAt = 4 << 20;
constexpr int progressEvery = 16384; // rows

enum class Kind { Number, Text, Binary };

Kind kindOf(const MYSQL_FIELD &f)
{
    if (f.type == MYSQL_TYPE_BIT)
        return Kind::Binary;
    if (IS_NUM(f.type))
        return Kind::Number;
    const bool stringish = f.type == MYSQL_TYPE_STRING || f.type == MYSQL_TYPE_VAR_STRING
                           || f.type == MYSQL_TYPE_VARCHAR || f.type == MYSQL_TYPE_BLOB
                           || f.type == MYSQL_TYPE_TINY_BLOB || f.type == MYSQL_TYPE_MEDIUM_BLOB
                           || f.type == MYSQL_TYPE_LONG_BLOB || f.type == MYSQL_TYPE_GEOMETRY;
    return stringish && f.charsetnr == 63 ? Kind::Binary : Kind::Text;
}

// Backslash escapes, as the script's own SQL_MODE line reads them back.
void appendEscaped(QByteArray &out, const char *p, qsizetype n)
{
    qsizetype run = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = p[i];
        char e = 0;
        switch (c) {
        case '\0': e = '0'; break;
        case '\n': e = 'n'; break;
        case '\r': e = 'r'; break;
        case '\\': e = '\\'; break;
        case '\'': e = '\''; break;
        case '"': e = '"'; break;
        case '\x1a': e = 'Z'; break;
        default: continue;
        }
        out.append(p + run, i - run);
        out.append('\\').append(e);
        run = i + 1;
    }
    out.append(p + run, n - run);
}

void appendHex(QByteArray &out, const char *p, qsizetype n)
{
    if (n == 0) {
        out.append("''");
        return;
    }
    out.append("0x").append(QByteArray::fromRawData(p, n).toHex());
}

// Why a write to the device failed: a SafeFile says it whole.
QString writeFailure(const QIODevice *out)
{
    if (const auto *file = qobject_cast<const SafeFile *>(out); file && file->failed())
        return file->error();
    return QStringLiteral("Não foi possível gravar o arquivo: %1").arg(out->errorString());
}

// Writes the chunks on a thread of its own, so that rows keep coming from the
// server while the disk is busy. A few chunks wait at most: memory stays bounded.
class ChunkWriter
{
public:
    explicit ChunkWriter(QIODevice *out) : m_out(out), m_thread([this] { loop(); }) {}
    ~ChunkWriter() { finish(); }

    // False once a write has failed (error() says why).
    bool push(QByteArray chunk)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_queue.size() < 3 || m_failed; });
        if (m_failed)
            return false;
        m_queue.push_back(std::move(chunk));
        m_changed.notify_all();
        return true;
    }
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        return !m_failed;
    }
    QString error() const { return m_error; }

private:
    void loop()
    {
        for (;;) {
            QByteArray chunk;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [this] { return !m_queue.empty() || m_done; });
                if (m_queue.empty())
                    return;
                chunk = std::move(m_queue.front());
                m_queue.pop_front();
                m_changed.notify_all();
            }
            if (m_failed)
                continue;
            if (m_out->write(chunk) != chunk.size()) {
                std::lock_guard lock(m_mutex);
                m_error = writeFailure(m_out);
                m_failed = true;
                m_changed.notify_all();
                continue;
            }
        }
    }

    QIODevice *m_out;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<QByteArray> m_queue;
    bool m_done = false;
    bool m_failed = false;
    QString m_error;
    std::thread m_thread;
};

} // namespace

DatabaseBackup::DatabaseBackup(const QSqlDatabase &db) : m_db(db) {}

QString DatabaseBackup::progressText(const Progress &p)
{
    return QStringLiteral("Efetuando Backup da Base de Dados do RPA - Arquivo %1/%2 (%3%)...")
        .arg(p.current)
        .arg(p.count)
        .arg(p.percent);
}

bool DatabaseBackup::fail(const QString &error)
{
    m_error = error;
    if (MYSQL *mysql = NativeMysql::handle(m_db))
        NativeMysql::exec(mysql, "ROLLBACK", nullptr);
    return false;
}

bool DatabaseBackup::writeFile(const QString &path)
{
    m_error.clear();
    SafeFile file(path);
    if (!file.open())
        return fail(file.error());
    if (!write(&file))
        return false; // the new file goes with `file`
    if (!file.commit())
        return fail(file.error());
    return true;
}

// One backup being written: the buffer of the next chunk, the writer thread and
// the progress over the rows.
class DatabaseBackup::Run
{
public:
    Run(DatabaseBackup &owner, MYSQL *mysql, QIODevice *out)
        : m_owner(owner), m_mysql(mysql), m_writer(out)
    {
        m_buffer.reserve(capacity);
    }

    bool start();
    bool writeTables();
    bool finish();

private:
    static constexpr qsizetype capacity = flushAt + statementLimit + 65536;

    bool fail(const QString &error) { return m_owner.fail(error); }
    bool readFailure(const QString &why) { return fail(QStringLiteral("Erro ao ler o banco de dados: %1").arg(why)); }
    bool sql(const QByteArray &statement);
    bool flush();
    void report();
    bool writeDefinition(const QString &table, const QByteArray &name);
    bool writeRows(const QString &table, const QByteArray &name);
    void appendRow(MYSQL_ROW row, const unsigned long *lengths, const QList<Kind> &kinds);

    DatabaseBackup &m_owner;
    MYSQL *m_mysql;
    ChunkWriter m_writer;
    QByteArray m_buffer;
    QString m_error;
    QList<QStringList> m_tables; // name, estimated rows
    qint64 m_totalRows = 0;
    qint64 m_doneRows = 0;
    Progress m_progress;
};

bool DatabaseBackup::Run::sql(const QByteArray &statement)
{
    return NativeMysql::exec(m_mysql, statement, &m_error) || readFailure(m_error);
}

bool DatabaseBackup::Run::flush()
{
    if (m_buffer.isEmpty())
        return true;
    if (!m_writer.push(std::move(m_buffer)))
        return fail(m_writer.error());
    m_buffer = QByteArray();
    m_buffer.reserve(capacity);
    return true;
}

void DatabaseBackup::Run::report()
{
    m_progress.percent = int(qMin<qint64>(100, m_doneRows * 100 / qMax<qint64>(1, m_totalRows)));
    if (m_owner.m_progress)
        m_owner.m_progress(m_progress);
}

bool DatabaseBackup::Run::start()
{
    // A slow disk must not make the server give up on us while rows stream.
    if (!sql("SET SESSION net_write_timeout = 600") || !sql("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ")
        || !sql("START TRANSACTION WITH CONSISTENT SNAPSHOT"))
        return false;
    const QString database = NativeMysql::scalar(m_mysql, "SELECT DATABASE()", &m_error);
    m_tables = NativeMysql::rows(
        m_mysql,
        "SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME",
        &m_error);
    if (!m_error.isEmpty())
        return readFailure(m_error);
    if (database.isEmpty())
        return fail(QStringLiteral("Nenhum banco de dados selecionado na conexão."));
    for (const QStringList &t : std::as_const(m_tables))
        m_totalRows += qMax<qint64>(1, t.value(1).toLongLong());
    m_progress.count = int(m_tables.size());

    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    m_buffer += "-- TOLVERA: backup do banco de dados " + database.toUtf8() + "\r\n"
                "-- Servidor " + QByteArray(mysql_get_server_info(m_mysql)) + ", iniciado em " + now + "\r\n"
                "\r\n"
                "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\r\n"
                "/*!40101 SET NAMES utf8mb4 */;\r\n"
                "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\r\n"
                "/*!40103 SET TIME_ZONE='+00:00' */;\r\n"
                "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\r\n"
                "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\r\n"
                "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\r\n"
                "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\r\n";
    return true;
}

bool DatabaseBackup::Run::writeTables()
{
    for (const QStringList &t : std::as_const(m_tables)) {
        ++m_progress.current;
        report();
        const QString &table = t.at(0);
        const QByteArray name = NativeMysql::quoteName(table);
        if (!writeDefinition(table, name) || !writeRows(table, name) || !flush())
            return false;
    }
    m_doneRows = m_totalRows;
    report();
    return true;
}

bool DatabaseBackup::Run::writeDefinition(const QString &table, const QByteArray &name)
{
    const QList<QStringList> create = NativeMysql::rows(m_mysql, "SHOW CREATE TABLE " + name, &m_error);
    if (!m_error.isEmpty() || create.isEmpty() || create.first().size() < 2)
        return readFailure(m_error.isEmpty() ? QStringLiteral("tabela %1 ilegível.").arg(table) : m_error);
    QByteArray definition = create.first().at(1).toUtf8();
    definition.replace("\r\n", "\n").replace('\n', "\r\n");
    m_buffer += "\r\n--\r\n-- Tabela " + name + "\r\n--\r\n\r\n"
                "DROP TABLE IF EXISTS " + name + ";\r\n" + definition + ";\r\n\r\n";
    return true;
}

void DatabaseBackup::Run::appendRow(MYSQL_ROW row, const unsigned long *lengths, const QList<Kind> &kinds)
{
    m_buffer += '(';
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (i)
            m_buffer += ',';
        if (!row[i]) {
            m_buffer += "NULL";
            continue;
        }
        switch (kinds.at(i)) {
        case Kind::Number: m_buffer.append(row[i], qsizetype(lengths[i])); break;
        case Kind::Binary: appendHex(m_buffer, row[i], qsizetype(lengths[i])); break;
        case Kind::Text:
            m_buffer += '\'';
            appendEscaped(m_buffer, row[i], qsizetype(lengths[i]));
            m_buffer += '\'';
            break;
        }
    }
    m_buffer += ')';
}

bool DatabaseBackup::Run::writeRows(const QString &table, const QByteArray &name)
{
    const QByteArray select = "SELECT * FROM " + name;
    if (mysql_real_query(m_mysql, select.constData(), static_cast<unsigned long>(select.size())) != 0)
        return readFailure(NativeMysql::lastError(m_mysql));
    MYSQL_RES *res = mysql_use_result(m_mysql);
    if (!res)
        return readFailure(NativeMysql::lastError(m_mysql));
    const unsigned columns = mysql_num_fields(res);
    const MYSQL_FIELD *fields = mysql_fetch_fields(res);
    QList<Kind> kinds;
    for (unsigned i = 0; i < columns; ++i)
        kinds << kindOf(fields[i]);

    const QByteArray insert = "INSERT INTO " + name + " VALUES ";
    qsizetype statementStart = -1;
    int sinceReport = 0;
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        if (statementStart < 0) {
            statementStart = m_buffer.size();
            m_buffer += insert;
        } else {
            m_buffer += ',';
        }
        appendRow(row, mysql_fetch_lengths(res), kinds);
        if (m_buffer.size() - statementStart >= statementLimit) {
            m_buffer += ";\r\n";
            statementStart = -1;
            if (m_buffer.size() >= flushAt && !flush()) {
                mysql_free_result(res);
                return false;
            }
        }
        ++m_doneRows;
        if (++sinceReport == progressEvery) {
            sinceReport = 0;
            report();
            if (m_owner.m_cancel && m_owner.m_cancel->load()) {
                mysql_free_result(res);
                return fail(QStringLiteral("Backup interrompido."));
            }
        }
    }
    // The end of the rows and a failure look alike until the error is asked for.
    const bool broken = mysql_errno(m_mysql) != 0;
    const QString readError = NativeMysql::lastError(m_mysql);
    mysql_free_result(res);
    if (broken)
        return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(table, readError));
    if (statementStart >= 0)
        m_buffer += ";\r\n";
    return true;
}

bool DatabaseBackup::Run::finish()
{
    m_buffer += "\r\n"
                "/*!40101 SET SQL_MODE=@OLD_SQL_MODE */;\r\n"
                "/*!40014 SET FOREIGN_KEY_CHECKS=@OLD_FOREIGN_KEY_CHECKS */;\r\n"
                "/*!40014 SET UNIQUE_CHECKS=@OLD_UNIQUE_CHECKS */;\r\n"
                "/*!40103 SET TIME_ZONE=@OLD_TIME_ZONE */;\r\n"
                "/*!40101 SET CHARACTER_SET_CLIENT=@OLD_CHARACTER_SET_CLIENT */;\r\n"
                "/*!40111 SET SQL_NOTES=@OLD_SQL_NOTES */;\r\n"
                "\r\n"
                // The line mariadb-dump ends with: the restore knows a whole file by it.
                + completedMark + " on "
                + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + "\r\n";
    if (!flush() || !m_writer.finish())
        return fail(m_writer.error());
    NativeMysql::exec(m_mysql, "COMMIT", nullptr);
    return true;
}

bool DatabaseBackup::write(QIODevice *out)
{
    m_error.clear();
    MYSQL *mysql = NativeMysql::handle(m_db);
    if (!mysql)
        return fail(QStringLiteral("A conexão com o banco de dados não está aberta."));
    Run run(*this, mysql, out);
    return run.start() && run.writeTables() && run.finish();
}
