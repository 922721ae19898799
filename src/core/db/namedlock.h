#pragma once

#include <QSqlDatabase>
#include <QString>

// A server lock by name, held by one connection from construction to destruction,
// whatever transactions begin and end meanwhile. The name is kept apart per
// database, so two databases on one server never wait for each other. Another
// connection asking for the same name waits up to its time-out.
class NamedLock
{
public:
    // The wait stays under the windows' statement time-out.
    NamedLock(const QSqlDatabase &db, const QString &name, int timeoutSeconds = 1);
    ~NamedLock();
    NamedLock(const NamedLock &) = delete;
    NamedLock &operator=(const NamedLock &) = delete;

    bool isHeld() const { return m_held; }
    // Why the lock was not taken: a time-out or the server's error.
    QString error() const { return m_error; }

private:
    QSqlDatabase m_db;
    QString m_name;
    bool m_held = false;
    QString m_error;
};
