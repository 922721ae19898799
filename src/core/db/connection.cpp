#include "core/db/connection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Connection {

QSqlDatabase add(const QString &name)
{
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name, false);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    db.setConnectOptions(QStringLiteral("CLIENT_FOUND_ROWS;MYSQL_OPT_CONNECT_TIMEOUT=5"));
    // DECIMAL columns read as exact decimal text, never through a double.
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return db;
}

bool open(QSqlDatabase &db, const Target &target, QString *error)
{
    if (db.isOpen())
        db.close();
    db.setHostName(target.host);
    db.setPort(target.port);
    db.setDatabaseName(target.database);
    db.setUserName(target.user);
    db.setPassword(target.password);
    if (db.open())
        return true;
    if (error) {
        const QSqlError e = db.lastError();
        *error = e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed();
    }
    return false;
}

bool isAlive(const QSqlDatabase &db)
{
    if (!db.isValid() || !db.isOpen())
        return false;
    QSqlQuery q(db);
    return q.exec(QStringLiteral("SELECT 1"));
}

void remove(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace Connection
