#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

// One table of the law's tax values (income-tax brackets, dependant deduction, the
// INSS ceiling and rates, the simplified discount, the reduction), in force from
// its Vigencia, the first day of a month, until the next table's.
struct TaxTable
{
    QDate vigencia; // invalid: the parameters row, when no table by date exists
    QVariantMap values; // column -> exact decimal text, or null

    QVariant value(const QString &column) const { return values.value(column); }
    bool operator==(const TaxTable &) const = default;

    // Why the table cannot be stored as it is, in Portuguese; empty when it can.
    // existing: the dates of the other tables.
    QString problem(const QList<QDate> &existing) const;
};

// Which table applies to a receipt: the one whose Vigencia is the latest on or
// before the receipt's date; a date before the oldest takes the oldest.
struct TaxTableChoice
{
    TaxTable table;
    bool beforeOldest = false; // the date precedes every table: the oldest was taken

    // The status line's words: which table, and the warning for an early date.
    QString statusText() const;
};
