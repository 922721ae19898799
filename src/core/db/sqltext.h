#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// Reading of SQL text that the query layer and the script runner need. Quotes,
// back-quoted names and comments are skipped, so a ':word' or a ';' inside them
// means nothing.
namespace SqlText {

struct Prepared
{
    QString sql;            // the text with every :name replaced by '?'
    QStringList parameters; // the names in the order of the '?'s (repeats kept)
    QStringList parts;      // the text around them: one more than the names
};

// Replaces the :name placeholders by positional ones. A program sends the same few
// statements again and again: each thread keeps what it read of the latest ones.
Prepared prepare(const QString &sql);
// Replaces each :name by the literal kept under its lower-case name; *missing gets
// the first name without one. For statements sent without preparing: the literals
// must be made from typed values, never from text someone typed.
QString withLiterals(const QString &sql, const QHash<QString, QString> &literals, QString *missing);

// Puts a condition into a select as its WHERE clause (or ANDs it to the one there),
// ahead of any GROUP BY, HAVING, ORDER BY or LIMIT at the top level, so the
// statement keeps its order.
QString withCondition(const QString &select, const QString &condition);

struct OrderTerm
{
    QString expression; // a column, maybe with its table: "data", "B.Nome"
    bool descending = false;
};
// Takes a select apart into the text before its top-level ORDER BY and the terms
// of that clause. False when there is no such clause, when a term is not a plain
// column, or when the select groups, limits or is more than one select.
bool splitOrderBy(const QString &select, QString *head, QList<OrderTerm> *terms);

// Splits a script into statements at the ';' that end them. Comments are dropped
// from the statements; empty statements are left out. A "DELIMITER x" line changes
// the terminator, as the mysql client does.
QStringList splitScript(const QString &script);

// The table an INSERT INTO / UPDATE / DELETE FROM statement writes to, or empty.
QString targetTable(const QString &statement);

// A name in back quotes, as a statement may name any column; and back again.
QString quoteName(const QString &name);
QString unquoteName(QString name);

} // namespace SqlText
