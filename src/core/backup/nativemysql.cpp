#include "core/backup/nativemysql.h"

#include "core/db/servererror.h"

#include <QSqlDriver>
#include <QVariant>

#include <mysql.h>

namespace NativeMysql {

MYSQL *handle(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    // The driver hands out its MYSQL* under the struct's name.
    const QByteArray type = v.typeName() ? QByteArray(v.typeName()) : QByteArray();
    if (type != "st_mysql*" && type != "MYSQL*")
        return nullptr;
    return *static_cast<MYSQL *const *>(v.constData());
}

QString lastError(MYSQL *mysql)
{
    return ServerError::explain(int(mysql_errno(mysql)), QString::fromUtf8(mysql_error(mysql)));
}

bool exec(MYSQL *mysql, const QByteArray &statement, QString *error)
{
    if (mysql_real_query(mysql, statement.constData(), static_cast<unsigned long>(statement.size())) != 0) {
        if (error)
            *error = lastError(mysql);
        return false;
    }
    // A statement that returns rows (a SELECT in a script) must have them read.
    if (mysql_field_count(mysql) > 0) {
        MYSQL_RES *res = mysql_store_result(mysql);
        if (!res) {
            if (error)
                *error = lastError(mysql);
            return false;
        }
        mysql_free_result(res);
    }
    return true;
}

QList<QStringList> rows(MYSQL *mysql, const QByteArray &statement, QString *error)
{
    QList<QStringList> out;
    if (mysql_real_query(mysql, statement.constData(), static_cast<unsigned long>(statement.size())) != 0) {
        if (error)
            *error = lastError(mysql);
        return out;
    }
    MYSQL_RES *res = mysql_store_result(mysql);
    if (!res) {
        if (error && mysql_field_count(mysql) > 0)
            *error = lastError(mysql);
        return out;
    }
    const unsigned n = mysql_num_fields(res);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        const unsigned long *lengths = mysql_fetch_lengths(res);
        QStringList cols;
        for (unsigned i = 0; i < n; ++i)
            cols << (row[i] ? QString::fromUtf8(row[i], qsizetype(lengths[i])) : QString());
        out << cols;
    }
    mysql_free_result(res);
    return out;
}

QString scalar(MYSQL *mysql, const QByteArray &statement, QString *error)
{
    QString e;
    const QList<QStringList> r = rows(mysql, statement, &e);
    if (!e.isEmpty() && error)
        *error = e;
    return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
}

QByteArray quoteName(const QString &name)
{
    QByteArray n = name.toUtf8();
    n.replace('`', "``");
    return '`' + n + '`';
}

QByteArray quoteText(const QString &text)
{
    QByteArray t = text.toUtf8();
    t.replace('\\', "\\\\").replace('\'', "\\'");
    return '\'' + t + '\'';
}

} // namespace NativeMysql
