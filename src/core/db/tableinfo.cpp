#include "core/db/tableinfo.h"

#include "core/db/connection.h"
#include "core/db/servererror.h"
#include "core/db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

bool TableInfo::isFloating(const QString &column) const
{
    const QString type = types.value(column.toLower());
    return type == u"float" || type == u"double" || type == u"real";
}

bool TableInfo::read(const QSqlDatabase &db, const QString &table, TableInfo *info, QString *error, int *code)
{
    if (!db.isOpen()) {
        if (error)
            *error = ServerError::notConnected();
        if (code)
            *code = ServerError::GoneAway;
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH, DATA_TYPE FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?)"));
    q.addBindValue(table);
    const Connection::StatementClock clock;
    if (!q.exec()) {
        clock.failed(db, Transaction::codeOf(q.lastError()));
        if (error)
            *error = Transaction::textOf(q.lastError());
        if (code)
            *code = Transaction::codeOf(q.lastError());
        return false;
    }
    *info = TableInfo();
    while (q.next()) {
        const QString column = q.value(0).toString().toLower();
        if (!q.value(1).isNull())
            info->sizes.insert(column, q.value(1).toInt());
        info->types.insert(column, q.value(2).toString().toLower());
    }
    return true;
}

QHash<QString, int> TableInfo::textColumnSizes(const QSqlDatabase &db, const QString &table, QString *error)
{
    TableInfo info;
    read(db, table, &info, error);
    return info.sizes;
}
