#pragma once

#include <QHash>
#include <QSqlDatabase>
#include <QString>

// What the server says of the columns of one table of the connection's database.
struct TableInfo
{
    QHash<QString, int> sizes;     // text columns, in characters; lower-case names
    QHash<QString, QString> types; // every column: lower-case name -> data type

    bool isFloating(const QString &column) const; // float or double: stored inexactly

    // False with the server's words (and number) when the server could not say.
    // A table that does not exist has no columns.
    static bool read(const QSqlDatabase &db, const QString &table, TableInfo *info, QString *error,
                     int *code = nullptr);
    // The size of each text column of a table, in characters (lower-case names).
    static QHash<QString, int> textColumnSizes(const QSqlDatabase &db, const QString &table,
                                               QString *error = nullptr);
};
