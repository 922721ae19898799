#pragma once

#include <QElapsedTimer>
#include <QMetaType>
#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;

// How every connection of the program is made and checked.
namespace Connection {

// Adds (or returns) a MySQL connection under this name.
QSqlDatabase add(const QString &name);

struct Target
{
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
    // The certificate of the authority that signed the server's (a PEM file): when
    // set, the link is TLS and the server must prove it is the host named here.
    QString tlsCa;
    // Seconds. Without read and write limits a server that stops answering holds
    // the caller for good; statements get room for long reports, checks do not.
    int connectTimeout = 5;
    int readTimeout = 30;
    int writeTimeout = 30;

    bool sameServerAndLogin(const Target &other) const;
};

// Closes the connection if open, applies the target and opens it, with the options
// the query layer relies on (matched rows counted on update) and the time-outs.
// With a CA the link is TLS, or nothing: a server whose certificate does not match
// the host, or that speaks in clear, is refused.
// On failure *error says why in Portuguese, the server's own text on a second line.
bool open(QSqlDatabase &db, const Target &target, QString *error);

// The CA an open connection was made with (its connect options), or empty.
QString tlsCaOf(const QSqlDatabase &db);

// What a failed open means to the user: the cause in Portuguese, then the server's
// own text on a second line.
QString explain(const QSqlError &error, const Target &target);

// The server's number for this session (CONNECTION_ID()), or -1.
qint64 sessionId(const QSqlDatabase &db);

void remove(const QString &name);

// Seconds a statement on this connection waits for the server's answer.
int readTimeoutOf(const QSqlDatabase &db);

// A statement that failed: when its error says the link broke, the connection's
// owner hears it at once, on the thread that ran it, rather than at the monitor's
// next look. `elapsedMs` tells a silent server (the whole read time-out waited)
// from a link refused or reset (a server killed or restarted).
void statementFailed(const QSqlDatabase &db, int code, qint64 elapsedMs);
// Whether the link of this connection was last lost to a silent server; a new
// open() forgets it. Nobody waits to open again on a server that does not answer.
bool lostToSilence(const QSqlDatabase &db);
// Who hears of a lost link of the named connection (the data module for MyDB).
void setLostHandler(const QString &name, std::function<void()> handler);

// Times one statement for statementFailed().
class StatementClock
{
public:
    StatementClock() { m_clock.start(); }
    void failed(const QSqlDatabase &db, int code) const { statementFailed(db, code, m_clock.elapsed()); }

private:
    QElapsedTimer m_clock;
};

} // namespace Connection

Q_DECLARE_METATYPE(Connection::Target)
