#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// The number of a new receipt: the largest stored number plus one (1 for an empty
// table), or the initial number of the parameters (RPANumero) when that is larger,
// so an office can go on from its paper numbering. Reading it and storing the
// receipt must happen under the save's lock, or two stations take the same number.
class ReceiptNumbering
{
public:
    static std::optional<int> next(const QString &connectionName, QString *error);
    // The same, with RPANumero as the caller already read it in this transaction.
    static std::optional<int> next(const QString &connectionName, int initial, QString *error);
    // The same, with the largest stored number (0 for none) read in this transaction.
    static int after(int largest, int initial) { return qMax(largest + 1, initial); }
};
