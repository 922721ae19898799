#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

typedef struct st_mysql MYSQL;

// The client library's own handle under a Qt connection. The Qt driver reads every
// result whole into memory; backup and restore need rows and statements streamed.
namespace NativeMysql {

// The handle of an open QMYSQL connection, or nullptr.
MYSQL *handle(const QSqlDatabase &db);

// Sends one statement and discards any rows it returns; false with the server's text.
bool exec(MYSQL *mysql, const QByteArray &statement, QString *error);
// The first column of the first row, or a null text (with *error when it failed).
QString scalar(MYSQL *mysql, const QByteArray &statement, QString *error);
// Every row's columns as texts.
QList<QStringList> rows(MYSQL *mysql, const QByteArray &statement, QString *error);

QString lastError(MYSQL *mysql);

// A name as a back-quoted identifier; a back quote inside is doubled.
QByteArray quoteName(const QString &name);
// A value as a quoted string literal for the scripts this program writes.
QByteArray quoteText(const QString &text);

} // namespace NativeMysql
