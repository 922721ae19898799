#include "core/db/connection.h"

#include "core/db/servererror.h"
#include "core/db/transaction.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

namespace Connection {

namespace {

// Per connection name, from any thread.
struct Losses
{
    QMutex mutex;
    QHash<QString, std::function<void()>> handlers;
    QSet<QString> silent;
};

Losses &losses()
{
    static Losses l;
    return l;
}

} // namespace

bool Target::sameServerAndLogin(const Target &o) const
{
    return host == o.host && port == o.port && database == o.database && user == o.user && password == o.password;
}

QSqlDatabase add(const QString &name)
{
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    // DECIMAL columns read as exact decimal text, never through a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return db;
}

bool open(QSqlDatabase &db, const Target &target, QString *error)
{
    if (db.isOpen())
        db.close();
    db.setHostName(target.host);
    db.setPort(target.port);
    db.setDatabaseName(target.database);
    db.setUserName(target.user);
    db.setPassword(target.password);
    db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                        "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3")
                             .arg(qMax(1, target.connectTimeout))
                             .arg(qMax(1, target.readTimeout))
                             .arg(qMax(1, target.writeTimeout)));
    {
        QMutexLocker lock(&losses().mutex);
        losses().silent.remove(db.connectionName());
    }
    if (db.open())
        return true;
    if (error)
        *error = explain(db.lastError(), target);
    return false;
}

QString explain(const QSqlError &error, const Target &target)
{
    const QString where = QStringLiteral("%1:%2").arg(target.host).arg(target.port);
    const int code = error.nativeErrorCode().toInt();
    QString cause;
    switch (code) {
    case ServerError::AccessDenied:
    case ServerError::AccessDeniedByPlugin:
        cause = QStringLiteral("Usuário ou senha recusados pelo servidor de banco de dados em %1 (usuário %2).")
                    .arg(where, target.user);
        break;
    case ServerError::DatabaseDenied:
        cause = QStringLiteral("O usuário %1 não tem acesso ao banco de dados %2 em %3.")
                    .arg(target.user, target.database, where);
        break;
    case ServerError::UnknownDatabase:
        cause = QStringLiteral("O banco de dados %1 não existe no servidor %2.").arg(target.database, where);
        break;
    case ServerError::UnknownHost:
        cause = QStringLiteral("O servidor de banco de dados %1 não foi encontrado.").arg(target.host);
        break;
    case ServerError::TooManyConnections:
    case ServerError::HostBlocked:
    case ServerError::HostNotAllowed:
        cause = QStringLiteral("O servidor de banco de dados em %1 recusou a conexão.").arg(where);
        break;
    default:
        if (ServerError::isClientError(code))
            cause = QStringLiteral("O servidor de banco de dados não responde em %1.").arg(where);
        else
            cause = QStringLiteral("Não foi possível conectar ao banco de dados %1 em %2.").arg(target.database, where);
    }
    const QString own = ServerError::originalText(error);
    return own.isEmpty() ? cause : cause + u'\r' + own;
}

qint64 sessionId(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT CONNECTION_ID()")) || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

int readTimeoutOf(const QSqlDatabase &db)
{
    static const QRegularExpression option(QStringLiteral("MYSQL_OPT_READ_TIMEOUT=(\\d+)"));
    const QRegularExpressionMatch m = option.match(db.connectOptions());
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void statementFailed(const QSqlDatabase &db, int code, qint64 elapsedMs)
{
    if (!Transaction::isConnectionLost(code))
        return;
    // The driver gives up a moment after the time-out; a broken link fails at once.
    const int timeout = readTimeoutOf(db);
    const bool silent = timeout > 0 && elapsedMs >= timeout * 1000 - 250;
    std::function<void()> handler;
    {
        QMutexLocker lock(&losses().mutex);
        if (silent)
            losses().silent.insert(db.connectionName());
        handler = losses().handlers.value(db.connectionName());
    }
    if (handler)
        handler();
}

bool lostToSilence(const QSqlDatabase &db)
{
    QMutexLocker lock(&losses().mutex);
    return losses().silent.contains(db.connectionName());
}

void setLostHandler(const QString &name, std::function<void()> handler)
{
    QMutexLocker lock(&losses().mutex);
    if (handler)
        losses().handlers.insert(name, std::move(handler));
    else
        losses().handlers.remove(name);
}

void remove(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace Connection
