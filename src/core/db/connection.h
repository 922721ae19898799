#pragma once

#include <QMetaType>
#include <QSqlDatabase>
#include <QString>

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

} // namespace Connection

Q_DECLARE_METATYPE(Connection::Target)
