#include "testdatabase.h"

#include "core/db/connectionsettings.h"
#include "core/db/sqltext.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {
int counter = 0;
}

Connection::Target TestDatabase::server()
{
    Connection::Target t;
    t.host = qEnvironmentVariable("TOLVERA_TEST_HOST", QStringLiteral("127.0.0.1"));
    t.port = qEnvironmentVariable("TOLVERA_TEST_PORT", QStringLiteral("3306")).toInt();
    t.user = qEnvironmentVariable("TOLVERA_TEST_USER", QStringLiteral("root"));
    t.password = qEnvironmentVariable("TOLVERA_TEST_PASSWORD");
    return t;
}

QString TestDatabase::sourcePath(const QString &relative)
{
    return QStringLiteral(TOLVERA_SOURCE_DIR "/") + relative;
}

TestDatabase::TestDatabase(const QString &connectionName, bool withSchema)
    : m_connection(connectionName)
{
    const int n = ++counter;
    m_name = QStringLiteral("tolvera_t%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
    m_admin = QStringLiteral("testadmin_%1").arg(n);
    if (qEnvironmentVariableIsEmpty("TOLVERA_TEST_PORT")) {
        m_error = QStringLiteral("TOLVERA_TEST_PORT is not set: run the tests through test.sh");
        return;
    }
    QSqlDatabase admin = Connection::add(m_admin);
    if (!Connection::open(admin, server(), &m_error))
        return;
    QSqlQuery q(admin);
    if (!q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name))
        || !q.exec(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci").arg(m_name))) {
        m_error = q.lastError().text();
        return;
    }
    QSqlDatabase db = Connection::add(m_connection);
    Connection::Target t = target();
    if (!Connection::open(db, t, &m_error))
        return;
    if (withSchema && !runScriptFile(sourcePath(QStringLiteral("sql/schema.sql"))))
        return;
    m_ready = true;
}

TestDatabase::~TestDatabase()
{
    Connection::remove(m_connection);
    {
        QSqlDatabase admin = QSqlDatabase::database(m_admin, false);
        if (admin.isOpen()) {
            QSqlQuery q(admin);
            q.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(m_name));
        }
    }
    Connection::remove(m_admin);
}

QSqlDatabase TestDatabase::db() const
{
    return QSqlDatabase::database(m_connection, false);
}

Connection::Target TestDatabase::target() const
{
    Connection::Target t = server();
    t.database = m_name;
    return t;
}

bool TestDatabase::writeSettings() const
{
    const Connection::Target t = target();
    return ConnectionSettings{t.host, QString::number(t.port), t.database, t.user, t.password}.write();
}

bool TestDatabase::exec(const QString &sql)
{
    QSqlQuery q(db());
    for (const QString &statement : SqlText::splitScript(sql)) {
        if (!q.exec(statement)) {
            m_error = q.lastError().text() + QStringLiteral(" in: ") + statement;
            return false;
        }
    }
    return true;
}

bool TestDatabase::runScriptFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("cannot read ") + path;
        return false;
    }
    return exec(QString::fromUtf8(f.readAll()));
}

QVariant TestDatabase::scalar(const QString &sql)
{
    QSqlQuery q(db());
    if (!q.exec(sql) || !q.next()) {
        m_error = q.lastError().text();
        return {};
    }
    return q.value(0);
}
