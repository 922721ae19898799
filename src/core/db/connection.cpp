#include "core/db/connection.h"

#include "core/db/servererror.h"
#include "core/db/statementcache.h"
#include "core/db/transaction.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSet>

#include <mysql.h>

namespace Connection {

namespace {

const QString kSslCa = QStringLiteral("SSL_CA=");

bool isLocal(const QString &host)
{
    return host == u"127.0.0.1" || host == u"::1" || host.compare(u"localhost", Qt::CaseInsensitive) == 0;
}

// The Qt driver checks the certificate's chain only. The client library itself also
// checks that the certificate names the host asked for, and refuses a server that
// offers no TLS: one connection of its own, closed again, proves both.
bool verifyServer(const Target &t, QSqlError *error)
{
    MYSQL *mysql = mysql_init(nullptr);
    if (!mysql) {
        *error = QSqlError(QString(), QStringLiteral("out of memory"), QSqlError::ConnectionError);
        return false;
    }
    const unsigned int connectTimeout = unsigned(qMax(1, t.connectTimeout));
    const unsigned int readTimeout = unsigned(qMax(1, t.readTimeout));
    const QByteArray ca = QFile::encodeName(t.tlsCa);
    const my_bool verify = 1;
    mysql_options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &connectTimeout);
    mysql_options(mysql, MYSQL_OPT_READ_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &readTimeout);
    mysql_options(mysql, MYSQL_OPT_SSL_CA, ca.constData());
    mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    const bool ok = mysql_real_connect(mysql, t.host.toUtf8().constData(), t.user.toUtf8().constData(),
                                       t.password.toUtf8().constData(), t.database.toUtf8().constData(),
                                       unsigned(t.port), nullptr, 0)
                    != nullptr;
    if (!ok)
        *error = QSqlError(QString(), QString::fromUtf8(mysql_error(mysql)), QSqlError::ConnectionError,
                           QString::number(mysql_errno(mysql)));
    mysql_close(mysql);
    return ok;
}

// What the server says of this session's link: its cipher, empty in clear.
QString cipherOf(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")) || !q.next())
        return {};
    return q.value(1).toString();
}

bool openTls(QSqlDatabase &db, const Target &target, QString *error)
{
    const QFileInfo ca(target.tlsCa);
    if (!ca.isFile() || !ca.isReadable()) {
        if (error)
            *error = QStringLiteral("O certificado da autoridade (CA) do servidor de banco de dados não foi encontrado "
                                    "ou não pode ser lido: %1.")
                         .arg(target.tlsCa);
        return false;
    }
    // The driver takes its options as one text split at ';'.
    if (target.tlsCa.contains(u';')) {
        if (error)
            *error = QStringLiteral("O caminho do certificado (CA) não pode ter ';': %1.").arg(target.tlsCa);
        return false;
    }
    QSqlError refused;
    if (!verifyServer(target, &refused)) {
        if (error)
            *error = explain(refused, target);
        return false;
    }
    if (!db.open()) {
        if (error)
            *error = explain(db.lastError(), target);
        return false;
    }
    if (cipherOf(db).isEmpty()) {
        db.close();
        if (error)
            *error = QStringLiteral("A conexão com o servidor de banco de dados em %1:%2 não ficou cifrada (TLS) "
                                    "e foi recusada.")
                         .arg(target.host)
                         .arg(target.port);
        return false;
    }
    return true;
}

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
    return host == o.host && port == o.port && database == o.database && user == o.user && password == o.password
           && tlsCa == o.tlsCa;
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
    QString options = QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                     "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3")
                          .arg(qMax(1, target.connectTimeout))
                          .arg(qMax(1, target.readTimeout))
                          .arg(qMax(1, target.writeTimeout));
    if (!target.tlsCa.isEmpty())
        options += u';' + kSslCa + target.tlsCa;
    db.setConnectOptions(options);
    {
        QMutexLocker lock(&losses().mutex);
        losses().silent.remove(db.connectionName());
    }
    if (!target.tlsCa.isEmpty())
        return openTls(db, target, error);
    if (db.open())
        return true;
    if (error)
        *error = explain(db.lastError(), target);
    return false;
}

QString tlsCaOf(const QSqlDatabase &db)
{
    const QStringList options = db.connectOptions().split(u';');
    for (const QString &option : options) {
        if (option.trimmed().startsWith(kSslCa))
            return option.trimmed().mid(kSslCa.size());
    }
    return {};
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
        // The office's server refuses a login in clear the same way.
        if (target.tlsCa.isEmpty() && !isLocal(target.host))
            cause += QStringLiteral(" Se este é o servidor do escritório, ele só aceita conexão cifrada: informe o "
                                    "certificado (CA) que veio no arquivo da estação.");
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
    case ServerError::TlsFailed:
        if (error.databaseText().contains(u"does not support"))
            cause = QStringLiteral("O servidor de banco de dados em %1 não oferece conexão cifrada (TLS), que o "
                                   "certificado (CA) informado exige.")
                        .arg(where);
        else
            cause = QStringLiteral("Conexão recusada: o certificado apresentado pelo servidor de banco de dados em %1 "
                                   "não confere com o certificado da autoridade (CA) %2. Confira se %3 é mesmo o "
                                   "servidor do escritório.")
                        .arg(where, target.tlsCa, target.host);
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
    StatementCache::forget(name);
    QSqlDatabase::removeDatabase(name);
}

} // namespace Connection
