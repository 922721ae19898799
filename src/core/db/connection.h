#pragma once

#include <QSqlDatabase>
#include <QString>

// How every connection of the program is made and checked.
namespace Connection {

// Adds (or returns) a MySQL connection under this name, with the options the query
// layer relies on: matched rows counted on update, a short connect timeout.
QSqlDatabase add(const QString &name);

struct Target
{
    QString host;
    int port = 3306;
    QString database;
    QString user;
    QString password;
};

// Closes the connection if open, applies the target and opens it.
bool open(QSqlDatabase &db, const Target &target, QString *error);

// Whether the connection is open and the server still answers. The driver keeps
// saying "open" after the server went away, so this asks the server.
bool isAlive(const QSqlDatabase &db);

void remove(const QString &name);

} // namespace Connection
