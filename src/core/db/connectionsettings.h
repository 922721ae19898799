#pragma once

#include "core/db/connection.h"

#include <QString>

#include <optional>

// The five connection settings (section DB) as the connection dialog shows them,
// and the certificate of the server's authority (TlsCa, a file; empty: no TLS):
// texts, written back as typed.
struct ConnectionSettings
{
    QString host;
    QString port;
    QString database;
    QString user;
    QString password;
    QString tlsCa = {};

    static ConnectionSettings read(); // with the defaults of missing values
    bool write() const;

    // A TCP port from its decimal text: 1 to 65535, leading zeros allowed ("0080" is 80).
    static std::optional<int> parsePort(const QString &text);
    static QString portError(const QString &text);
    // The target these settings name; nothing when the port is not a port.
    std::optional<Connection::Target> target() const;

    // The program's target as the settings hold it, time-outs included; *error
    // when the port is not a port.
    static Connection::Target readTarget(QString *error);
    // The design values of the server connection (MySQL).
    static Connection::Target serverTarget();
    // Seconds the check of the server may wait for an answer (DB/CheckTimeout).
    static int checkTimeout();
    // Seconds a statement of the windows may wait for the server (DB/StatementTimeout):
    // short, so a window never hangs on a server that stopped answering; long work
    // (reports, backup, restore) keeps ReadTimeout on connections of its own.
    static int statementTimeout();
};
