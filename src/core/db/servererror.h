#pragma once

#include <QString>

class QSqlError;

// The error numbers of the server and of its client library that the program
// acts on, by name, and the one place where a server's error becomes the text a
// user reads.
namespace ServerError {

// A write.
constexpr int DuplicateKey = 1062;
constexpr int LockWaitTimeout = 1205;
constexpr int Deadlock = 1213;

// Logging in.
constexpr int TooManyConnections = 1040;
constexpr int DatabaseDenied = 1044; // the login may not use this database
constexpr int AccessDenied = 1045;   // user or password refused
constexpr int UnknownDatabase = 1049;
constexpr int HostBlocked = 1129;
constexpr int HostNotAllowed = 1130;
constexpr int AccessDeniedByPlugin = 1698; // refused by another login plugin

// The link. The client library numbers its own errors from 2000 to 2999.
constexpr int SocketFailed = 2002;    // nothing answers at the local socket
constexpr int HostUnreachable = 2003; // nothing answers at the host and port
constexpr int UnknownHost = 2005;
constexpr int TlsFailed = 2026; // the TLS handshake, or the server's certificate
constexpr int GoneAway = 2006;
constexpr int LostDuringQuery = 2013;
constexpr int LostWithSystemError = 2055;
constexpr int IdleTimeout = 4031; // the server ended a session left idle

constexpr int NoSuchTable = 1146;
constexpr int DataTooLong = 1406;

constexpr bool isClientError(int code)
{
    return code >= 2000 && code < 3000;
}

// What the error means, in Portuguese, then the server's own words on a line of
// their own ("Uma tabela do banco de dados não existe …\rTable 'rpa.x' doesn't exist").
QString explain(int code, const QString &original);
QString explain(const QSqlError &error);
// The server's (or the driver's) own words, untranslated.
QString originalText(const QSqlError &error);
// A statement tried while the connection is closed.
QString notConnected();

} // namespace ServerError
