#pragma once

#include "core/taxes/taxtable.h"

#include <QSqlDatabase>

#include <functional>

// The tax tables by date of one database: which applies on a date, the list, and
// their changes. Every change keeps parametros' copy of the law's columns equal to
// the newest table, in the same transaction, for older copies of the program that
// still read it there. Failures return false and error() says why.
class TaxTables
{
public:
    explicit TaxTables(const QSqlDatabase &db) : m_db(db) {}

    // The table for a receipt of that date. A database without tables by date
    // (made before them, or by hand) computes with the parameters row.
    bool choose(const QDate &date, TaxTableChoice *choice);
    // What choose() reads: the columns Pick (NULL in a database with neither tables
    // nor parameters), Vigencia and the law's columns, and the joins they read, to
    // follow "FROM (SELECT 1) AS U"; they join the parameters row as P. A caller may
    // read them with other things in one statement; readChoice() takes the columns
    // apart, given their values in that order.
    struct ChoiceSql
    {
        QString columns;
        QString joins;
    };
    static ChoiceSql choiceSql(const QDate &date);
    // The same for the date a statement gives: a literal or a :placeholder.
    static ChoiceSql choiceSql(const QString &day);
    static void readChoice(const std::function<QVariant(int)> &value, TaxTableChoice *choice);
    bool dates(QList<QDate> *out); // newest first
    bool load(const QDate &vigencia, TaxTable *out);
    // Receipts computed with the table of that date: those of its months, and for
    // the oldest table those dated before it. -1 on failure.
    int receiptsUsing(const QDate &vigencia);

    bool insert(const TaxTable &table);
    // The table of `original`, perhaps under a new date. With `before` (the table as
    // it was read), a table another station changed meanwhile is left alone and
    // conflicted() is set.
    bool update(const QDate &original, const TaxTable &table, const TaxTable *before = nullptr);
    bool conflicted() const { return m_conflict; }
    // Refused while receipts use it, and for the only table.
    bool remove(const QDate &vigencia);

    QString error() const { return m_error; }

private:
    bool fail(const QString &error);
    bool readOne(const QString &sql, const QVariantMap &params, TaxTable *out, bool *found);
    bool write(const QDate &original, const TaxTable &table, const TaxTable *before);
    bool copyNewestToParametros();

    QSqlDatabase m_db;
    QString m_error;
    bool m_conflict = false;
};
