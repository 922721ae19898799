#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// The database carries the number of the last upgrade step it went through, in the
// table versao_esquema. On each connect the steps above that number run in order,
// each in its own transaction with the new number (a statement that changes a
// table's structure commits by itself on this server, so every step also checks
// what is already there and can run twice). A database whose number is above the
// last step was changed by a newer program and is refused untouched.
//
// A new step goes at the end of steps() with the next number; nothing else changes.
class SchemaUpgrade
{
public:
    struct Step
    {
        int version;
        QString what; // for the error text when it fails
        std::function<bool(const QSqlDatabase &db, QString *error)> apply;
    };

    static const QList<Step> &steps();
    static int latestVersion();

    // Brings the database up to date. False with *error when a step fails or the
    // database is newer than this program.
    static bool run(const QSqlDatabase &db, QString *error);
    // The number stored (0 for a database that never had one), or -1 on failure.
    static int storedVersion(const QSqlDatabase &db, QString *error);

    static const QString versionTable;
    // Whether an error of run() is the refusal of a newer database.
    static bool isNewerDatabaseError(const QString &error);

    // Helpers for the steps.
    static bool exec(const QSqlDatabase &db, const QString &statement, QString *error);
    static bool hasColumn(const QSqlDatabase &db, const QString &table, const QString &column, QString *error,
                          bool *present);
    static bool hasIndex(const QSqlDatabase &db, const QString &table, const QString &index, QString *error,
                         bool *present);
};
