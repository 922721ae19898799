#pragma once

#include "core/db/connection.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A MariaDB server of the test's own, made by scripts/dbserver.sh in a temporary
// folder on a free loopback port, with the accounts of the private server
// (sql/private-accounts.sql) and a database RPA from the schema. Tests stop,
// freeze and kill it without touching the test server the other tests share.
class ThrowawayServer
{
public:
    // Extra options for mariadbd (TLS, for one).
    explicit ThrowawayServer(const QStringList &serverOptions = {});
    ~ThrowawayServer();
    ThrowawayServer(const ThrowawayServer &) = delete;
    ThrowawayServer &operator=(const ThrowawayServer &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    QString socket() const { return m_dir.filePath(QStringLiteral("db/mysql.sock")); }
    qint64 pid() const; // of mariadbd, from its pid file; -1 when not running

    bool start();
    bool stop();
    bool kill();   // SIGKILL: gone without a goodbye
    bool freeze(); // SIGSTOP: still there, answering nothing
    bool thaw();   // SIGCONT

    // Runs SQL as the administrator through the socket (the mariadb client).
    bool admin(const QString &sql);
    // The program's account on RPA.
    Connection::Target programTarget() const;
    static QString programPassword() { return QStringLiteral("s3nh@,\"x=ç"); }
    // Points the connection settings (section DB) at programTarget().
    bool writeSettings() const;

private:
    bool run(const QString &program, const QStringList &args, const QByteArray &input = {});

    QTemporaryDir m_dir;
    QStringList m_options;
    int m_port = 0;
    bool m_ready = false;
    QString m_error;
};
