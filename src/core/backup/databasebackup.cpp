#include "core/backup/databasebackup.h"

#include "core/backup/nativemysql.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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
            if (!m_failed && m_out->write(chunk) != chunk.size()) {
                std::lock_guard lock(m_mutex);
                m_error = m_out->errorString();
                m_failed = true;
                m_changed.notify_all();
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
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // A device or a pipe cannot be replaced by renaming; write straight to it.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return fail(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, file.errorString()));
        if (!write(&file))
            return false;
        if (!file.flush())
            return fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Não foi possível criar o arquivo %1: %2").arg(path, file.errorString()));
    if (!write(&file)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return fail(QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    return true;
}

bool DatabaseBackup::write(QIODevice *out)
{
    m_error.clear();
    MYSQL *mysql = NativeMysql::handle(m_db);
    if (!mysql)
        return fail(QStringLiteral("A conexão com o banco de dados não está aberta."));

    const qsizetype capacity = flushAt + statementLimit + 65536;
    QByteArray buffer;
    buffer.reserve(capacity);
    ChunkWriter writer(out);
    auto flush = [&]() {
        if (buffer.isEmpty())
            return true;
        if (!writer.push(std::move(buffer)))
            return fail(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(writer.error()));
        buffer = QByteArray();
        buffer.reserve(capacity);
        return true;
    };
    QString error;
    auto readFailure = [&](const QString &why) { return fail(QStringLiteral("Erro ao ler o banco de dados: %1").arg(why)); };
    auto sql = [&](const QByteArray &statement) {
        return NativeMysql::exec(mysql, statement, &error) || readFailure(error);
    };

    // A slow disk must not make the server give up on us while rows stream.
    if (!sql("SET SESSION net_write_timeout = 600")
        || !sql("SET SESSION TRANSACTION ISOLATION LEVEL REPEATABLE READ")
        || !sql("START TRANSACTION WITH CONSISTENT SNAPSHOT"))
        return false;
    const QString database = NativeMysql::scalar(mysql, "SELECT DATABASE()", &error);
    const QList<QStringList> tables = NativeMysql::rows(
        mysql,
        "SELECT TABLE_NAME, TABLE_ROWS FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
        "AND TABLE_TYPE = 'BASE TABLE' ORDER BY TABLE_NAME",
        &error);
    if (!error.isEmpty())
        return readFailure(error);
    if (database.isEmpty())
        return fail(QStringLiteral("Nenhum banco de dados selecionado na conexão."));

    qint64 totalRows = 0;
    for (const QStringList &t : tables)
        totalRows += qMax<qint64>(1, t.value(1).toLongLong());
    qint64 doneRows = 0;
    Progress progress;
    progress.count = int(tables.size());
    auto report = [&] {
        progress.percent = int(qMin<qint64>(100, doneRows * 100 / qMax<qint64>(1, totalRows)));
        if (m_progress)
            m_progress(progress);
    };

    const QByteArray now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
    buffer += "-- TOLVERA: backup do banco de dados " + database.toUtf8() + "\r\n"
              "-- Servidor " + QByteArray(mysql_get_server_info(mysql)) + ", iniciado em " + now + "\r\n"
              "\r\n"
              "/*!40101 SET @OLD_CHARACTER_SET_CLIENT=@@CHARACTER_SET_CLIENT */;\r\n"
              "/*!40101 SET NAMES utf8mb4 */;\r\n"
              "/*!40103 SET @OLD_TIME_ZONE=@@TIME_ZONE */;\r\n"
              "/*!40103 SET TIME_ZONE='+00:00' */;\r\n"
              "/*!40014 SET @OLD_UNIQUE_CHECKS=@@UNIQUE_CHECKS, UNIQUE_CHECKS=0 */;\r\n"
              "/*!40014 SET @OLD_FOREIGN_KEY_CHECKS=@@FOREIGN_KEY_CHECKS, FOREIGN_KEY_CHECKS=0 */;\r\n"
              "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */;\r\n"
              "/*!40111 SET @OLD_SQL_NOTES=@@SQL_NOTES, SQL_NOTES=0 */;\r\n";

    for (const QStringList &t : tables) {
        ++progress.current;
        report();
        const QString &table = t.at(0);
        const QByteArray name = NativeMysql::quoteName(table);
        const QList<QStringList> create = NativeMysql::rows(mysql, "SHOW CREATE TABLE " + name, &error);
        if (!error.isEmpty() || create.isEmpty() || create.first().size() < 2)
            return readFailure(error.isEmpty() ? QStringLiteral("tabela %1 ilegível.").arg(table) : error);
        QByteArray definition = create.first().at(1).toUtf8();
        definition.replace("\r\n", "\n").replace('\n', "\r\n");
        buffer += "\r\n--\r\n-- Tabela " + name + "\r\n--\r\n\r\n"
                  "DROP TABLE IF EXISTS " + name + ";\r\n" + definition + ";\r\n\r\n";

        const QByteArray select = "SELECT * FROM " + name;
        if (mysql_real_query(mysql, select.constData(), static_cast<unsigned long>(select.size())) != 0)
            return readFailure(NativeMysql::lastError(mysql));
        MYSQL_RES *res = mysql_use_result(mysql);
        if (!res)
            return readFailure(NativeMysql::lastError(mysql));
        const unsigned columns = mysql_num_fields(res);
        const MYSQL_FIELD *fields = mysql_fetch_fields(res);
        QList<Kind> kinds;
        for (unsigned i = 0; i < columns; ++i)
            kinds << kindOf(fields[i]);

        const QByteArray insert = "INSERT INTO " + name + " VALUES ";
        qsizetype statementStart = -1;
        int sinceReport = 0;
        while (MYSQL_ROW row = mysql_fetch_row(res)) {
            const unsigned long *lengths = mysql_fetch_lengths(res);
            if (statementStart < 0) {
                statementStart = buffer.size();
                buffer += insert;
            } else {
                buffer += ',';
            }
            buffer += '(';
            for (unsigned i = 0; i < columns; ++i) {
                if (i)
                    buffer += ',';
                if (!row[i]) {
                    buffer += "NULL";
                    continue;
                }
                switch (kinds.at(i)) {
                case Kind::Number: buffer.append(row[i], qsizetype(lengths[i])); break;
                case Kind::Binary: appendHex(buffer, row[i], qsizetype(lengths[i])); break;
                case Kind::Text:
                    buffer += '\'';
                    appendEscaped(buffer, row[i], qsizetype(lengths[i]));
                    buffer += '\'';
                    break;
                }
            }
            buffer += ')';
            if (buffer.size() - statementStart >= statementLimit) {
                buffer += ";\r\n";
                statementStart = -1;
                if (buffer.size() >= flushAt && !flush()) {
                    mysql_free_result(res);
                    return false;
                }
            }
            ++doneRows;
            if (++sinceReport == progressEvery) {
                sinceReport = 0;
                report();
                if (m_cancel && m_cancel->load()) {
                    mysql_free_result(res);
                    return fail(QStringLiteral("Backup interrompido."));
                }
            }
        }
        // The end of the rows and a failure look alike until the error is asked for.
        const bool broken = mysql_errno(mysql) != 0;
        const QString readError = NativeMysql::lastError(mysql);
        mysql_free_result(res);
        if (broken)
            return fail(QStringLiteral("Erro ao ler a tabela %1: %2").arg(table, readError));
        if (statementStart >= 0)
            buffer += ";\r\n";
        if (!flush())
            return false;
    }
    doneRows = totalRows;
    report();

    buffer += "\r\n"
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
    if (!flush() || !writer.finish())
        return fail(QStringLiteral("Não foi possível gravar o arquivo: %1").arg(writer.error()));
    NativeMysql::exec(mysql, "COMMIT", nullptr);
    return true;
}
