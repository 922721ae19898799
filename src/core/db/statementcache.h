#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Statements with parameters, prepared once on a connection and run again with new
// values: a save runs the same dozen each time, and a prepare costs the server a
// round trip of its own. What a connection kept is dropped when it is opened again
// (another session on the server) or removed.
namespace StatementCache {

// The statement prepared on db, ready for new values; false when it must be prepared.
bool take(const QSqlDatabase &db, const QString &sql, QSqlQuery *query);
// Keeps a statement that was just prepared on db.
void keep(const QSqlDatabase &db, const QString &sql, const QSqlQuery &query);
// The kept statement, or sql prepared now and kept; false (query->lastError()) when
// the server refused it.
bool prepare(const QSqlDatabase &db, const QString &sql, QSqlQuery *query);
// Lets go of what the named connection kept (before it is removed).
void forget(const QString &connectionName);

} // namespace StatementCache
