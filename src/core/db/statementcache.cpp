#include "core/db/statementcache.h"

#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QVariant>

#include <mysql.h>

namespace {

struct Kept
{
    // The session the statements belong to: the same handle may be opened again.
    MYSQL *handle = nullptr;
    unsigned long session = 0;
    QHash<QString, QSqlQuery> statements;
};

QMutex mutex;
QHash<QString, Kept> &kept()
{
    static QHash<QString, Kept> byConnection;
    return byConnection;
}

// A statement a reader stops short of keeps no more than this many alive per connection.
constexpr int maxKept = 64;

std::pair<MYSQL *, unsigned long> sessionOf(const QSqlDatabase &db)
{
    if (!db.isOpen() || !db.driver())
        return {nullptr, 0};
    const QVariant v = db.driver()->handle();
    const QByteArray type = v.typeName() ? QByteArray(v.typeName()) : QByteArray();
    if (type != "st_mysql*" && type != "MYSQL*")
        return {nullptr, 0};
    MYSQL *mysql = *static_cast<MYSQL *const *>(v.constData());
    return {mysql, mysql ? mysql_thread_id(mysql) : 0};
}

// A copy of a QSqlQuery shares its statement: the cache and the caller hold the
// same prepared statement, which is the point.
void share(const QSqlQuery &from, QSqlQuery *to)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    *to = from;
    QT_WARNING_POP
}

} // namespace

namespace StatementCache {

bool take(const QSqlDatabase &db, const QString &sql, QSqlQuery *query)
{
    const auto [handle, session] = sessionOf(db);
    if (!handle)
        return false;
    QSqlQuery found;
    {
        QMutexLocker lock(&mutex);
        auto it = kept().find(db.connectionName());
        if (it == kept().end())
            return false;
        if (it->handle != handle || it->session != session) {
            kept().erase(it);
            return false;
        }
        const auto s = it->statements.constFind(sql);
        if (s == it->statements.constEnd())
            return false;
        share(s.value(), &found);
    }
    found.finish(); // the rows of its last run, if a reader left any
    share(found, query);
    return true;
}

void keep(const QSqlDatabase &db, const QString &sql, const QSqlQuery &query)
{
    const auto [handle, session] = sessionOf(db);
    if (!handle)
        return;
    QMutexLocker lock(&mutex);
    Kept &k = kept()[db.connectionName()];
    if (k.handle != handle || k.session != session || k.statements.size() >= maxKept)
        k = Kept{handle, session, {}};
    QSqlQuery shared;
    share(query, &shared);
    k.statements.insert(sql, std::move(shared));
}

bool prepare(const QSqlDatabase &db, const QString &sql, QSqlQuery *query)
{
    if (take(db, sql, query))
        return true;
    if (!query->prepare(sql))
        return false;
    keep(db, sql, *query);
    return true;
}

void forget(const QString &connectionName)
{
    Kept dropped;
    {
        QMutexLocker lock(&mutex);
        dropped = kept().take(connectionName);
    }
}

} // namespace StatementCache
