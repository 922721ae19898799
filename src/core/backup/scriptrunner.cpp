#include "core/backup/scriptrunner.h"

#include "core/backup/nativemysql.h"
#include "core/backup/scriptreader.h"
#include "core/io/fileerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>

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
    if (m_screen && !run(path, 0, true))
        return false;
    return run(path, 0, false);
}

bool ScriptRunner::run(const QString &path, int depth, bool screening)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = FileError::opening(path, file);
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
            if (!run(included, depth + 1, screening)) {
                m_error = QStringLiteral("Linha %1 do arquivo %2 (SOURCE): ").arg(statement.line).arg(name) + m_error;
                return false;
            }
            continue;
        }
        if (!statement.terminated && m_requireComplete)
            return failAt(QStringLiteral("o arquivo termina no meio desta instrução (arquivo incompleto)."));
        if (screening) {
            const QString refusal = m_screen(statement.text);
            if (!refusal.isEmpty())
                return failAt(refusal + QStringLiteral(" Nada foi executado."));
            continue;
        }
        QString refusal;
        const QByteArray sql = m_rewrite ? m_rewrite(statement.text, &refusal) : statement.text;
        if (!refusal.isEmpty())
            return failAt(refusal);
        if (!sql.isEmpty()) {
            QString error;
            if (!NativeMysql::exec(mysql, sql, &error))
                return failAt(error);
            ++m_statements;
        }
        if (m_progress && depth == 0 && size > 0 && !screening) {
            const int percent = int(reader.position() * 100 / size);
            if (percent != lastPercent) {
                lastPercent = percent;
                m_progress(percent);
            }
        }
    }
    if (!reader.error().isEmpty()) {
        m_error = FileError::reading(path, reader.error());
        return false;
    }
    if (m_progress && depth == 0 && lastPercent != 100 && !screening)
        m_progress(100);
    return true;
}

ScriptRunner::Screen ScriptRunner::systemDatabasesScreen(const QString &startDatabase)
{
    auto current = std::make_shared<QString>(startDatabase);
    return [current](const QByteArray &statement) -> QString {
        using namespace Qt::StringLiterals;
        static const QStringList system{u"mysql"_s, u"information_schema"_s, u"performance_schema"_s, u"sys"_s};
        static const QString name = u"(?:`((?:[^`]|``)*)`|([\\w$]+))"_s;
        static const QRegularExpression frame(u"^\\s*/\\*M?!\\d*"_s);
        static const QRegularExpression use(u"^\\s*USE\\s+"_s + name, QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression database(
            u"^\\s*(?:CREATE|DROP|ALTER)\\s+(?:DATABASE|SCHEMA)\\s+(?:IF\\s+(?:NOT\\s+)?EXISTS\\s+)?"_s + name,
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression harmless(u"^\\s*(?:SET|SELECT|SHOW|START|BEGIN|COMMIT|ROLLBACK|DO)\\b"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression server(
            u"^\\s*(?:GRANT|REVOKE|FLUSH|INSTALL|UNINSTALL|(?:CREATE|ALTER|DROP|RENAME)\\s+(?:USER|ROLE)|"
            "SET\\s+(?:PASSWORD|GLOBAL|@@GLOBAL|DEFAULT\\s+ROLE|ROLE))\\b"_s,
            QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression qualified(
            u"(?<![\\w$`])`?(mysql|information_schema|performance_schema|sys)`?\\s*\\."_s,
            QRegularExpression::CaseInsensitiveOption);
        auto isSystem = [](const QString &db) { return system.contains(db, Qt::CaseInsensitive); };
        auto nameOf = [](const QRegularExpressionMatch &m) {
            return m.captured(1).isNull() ? m.captured(2) : m.captured(1).replace(u"``"_s, u"`"_s);
        };

        QString text = QString::fromUtf8(statement.left(4096));
        text.remove(frame);
        if (const auto m = use.match(text); m.hasMatch()) {
            *current = nameOf(m);
            return {};
        }
        if (const auto m = database.match(text); m.hasMatch())
            return isSystem(nameOf(m)) ? u"o script mexe no banco de dados \"%1\" do servidor."_s.arg(nameOf(m))
                                       : QString();
        if (server.match(text).hasMatch())
            return u"o script mexe nas contas ou na configuração do servidor."_s;
        // The names a statement writes to come before its values and column lists.
        qsizetype head = text.size();
        for (const QChar c : {u'(', u'\''})
            if (const qsizetype at = text.indexOf(c); at >= 0)
                head = qMin(head, at);
        if (const auto m = qualified.match(text.left(head)); m.hasMatch())
            return u"o script grava no banco de dados \"%1\" do servidor."_s.arg(m.captured(1));
        if (harmless.match(text).hasMatch())
            return {};
        if (current->isEmpty() || isSystem(*current))
            return u"o script gravaria no banco de dados \"%1\" do servidor: comece-o com CREATE DATABASE e USE "
                   "do banco do sistema."_s.arg(current->isEmpty() ? u"(nenhum)"_s : *current);
        return {};
    };
}
