#pragma once

#include "core/db/connection.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVariant>

// A database of its own for one test: created from the schema script on the
// throw-away server that the test command starts, dropped when it goes.
// The server is given by TOLVERA_TEST_HOST/PORT/USER/PASSWORD.
class TestDatabase
{
public:
    // Window tests pass the application connection's name (TDM::myDbName) so the
    // windows find the fixture; the rest keep a name of their own.
    explicit TestDatabase(const QString &connectionName = QStringLiteral("tolvera_test"),
                          bool withSchema = true);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QString name() const { return m_name; }
    QString connectionName() const { return m_connection; }
    QSqlDatabase db() const;
    Connection::Target target() const; // the server and this database
    // Points the program's connection settings (section DB of the settings in use)
    // at this database, as a first run would.
    bool writeSettings() const;

    // Runs one statement or a script of several; false (with error()) on failure.
    bool exec(const QString &sql);
    bool runScriptFile(const QString &path);
    QVariant scalar(const QString &sql);

    static Connection::Target server(); // the test server, no database
    static QString sourcePath(const QString &relative);

private:
    QString m_connection;
    QString m_admin;
    QString m_name;
    QString m_error;
    bool m_ready = false;
};

// QVERIFY with the database's error text.
#define QVERIFY_DB(tdb, expr) QVERIFY2((expr), qPrintable((tdb).error()))
// Runs a QSqlQuery call and fails with the query's own error text.
#define QVERIFY_SQL(q, call) QVERIFY2((q).call, qPrintable((q).lastError().text()))
