#pragma once

#include "core/money/money.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The month's other receipts of the same party, summed: what a receipt's
// withholdings build on. The month is a date range the party's index serves.
class MonthTotals
{
public:
    Money TBruto;  // gross already receipted
    Money TIRPF;   // income tax already withheld
    Money TPensao; // largest alimony of another receipt
    Money TINSS;   // INSS already withheld

    // The party is given by the key columns ("Empresa", "Autonomo") and their values,
    // in the same order; the receipt numbered `numero` (0: not saved) is left out.
    // False with *error when the server could not be read.
    static bool read(const QString &connectionName, const QStringList &keys, const QList<int> &values,
                     const QDate &date, int numero, MonthTotals *totals, QString *error);

    // The statement read() runs, with :xinicio, :xfim, :xnum and one :x<key> per key.
    static QString sql(const QStringList &keys);
};
