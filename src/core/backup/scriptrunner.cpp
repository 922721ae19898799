#include "core/backup/scriptrunner.h"

#include "core/backup/nativemysql.h"
#include "core/backup/scriptreader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Enough of a statement to recognise it in a message.
QString excerpt(const QByteArray &statement)
{
    QString s = QString::fromUtf8(statement.left(200)).simplified();
    if (s.size() > 80 || statement.size() > 200)
        s = s.left(80) + QStringLiteral("...");
    return s;
}

} // namespace

ScriptRunner::ScriptRunner(const QSqlDatabase &db) : m_db(db) {}

bool ScriptRunner::runFile(const QString &path)
{
    m_error.clear();
    m_statements = 0;
    if (!NativeMysql::handle(m_db)) {
        m_error = QStringLiteral("A conexão com o banco de dados não está aberta.");
        return false;
    }
    return run(path, 0);
}

bool ScriptRunner::run(const QString &path, int depth)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Não foi possível abrir o arquivo %1: %2").arg(path, file.errorString());
        return false;
    }
    MYSQL *mysql = NativeMysql::handle(m_db);
    const QString name = QFileInfo(path).fileName();
    const qint64 size = file.size();
    int lastPercent = -1;
    ScriptReader reader(&file);
    ScriptReader::Statement statement;
    while (reader.next(&statement)) {
        if (m_cancel && m_cancel->load()) {
            m_error = QStringLiteral("Processamento interrompido.");
            return false;
        }
        auto failAt = [&](const QString &why) {
            m_error = QStringLiteral("Erro na instrução da linha %1 do arquivo %2: %3\r%4")
                          .arg(statement.line)
                          .arg(name, why, excerpt(statement.text));
            return false;
        };
        if (statement.kind == ScriptReader::Statement::Kind::Source) {
            if (!m_sourceAllowed || depth >= 8)
                return failAt(QStringLiteral("o comando SOURCE não é aceito aqui."));
            const QString included = QFileInfo(path).dir().filePath(QString::fromUtf8(statement.text));
            if (!run(included, depth + 1)) {
                m_error = QStringLiteral("Linha %1 do arquivo %2 (SOURCE): ").arg(statement.line).arg(name) + m_error;
                return false;
            }
            continue;
        }
        if (!statement.terminated && m_requireComplete)
            return failAt(QStringLiteral("o arquivo termina no meio desta instrução (arquivo incompleto)."));
        const QByteArray sql = m_rewrite ? m_rewrite(statement.text) : statement.text;
        if (!sql.isEmpty()) {
            QString error;
            if (!NativeMysql::exec(mysql, sql, &error))
                return failAt(error);
            ++m_statements;
        }
        if (m_progress && depth == 0 && size > 0) {
            const int percent = int(reader.position() * 100 / size);
            if (percent != lastPercent) {
                lastPercent = percent;
                m_progress(percent);
            }
        }
    }
    if (!reader.error().isEmpty()) {
        m_error = QStringLiteral("Não foi possível ler o arquivo %1: %2").arg(path, reader.error());
        return false;
    }
    if (m_progress && depth == 0 && lastPercent != 100)
        m_progress(100);
    return true;
}
