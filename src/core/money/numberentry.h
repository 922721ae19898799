#pragma once

#include "core/money/decimal.h"

#include <QString>
#include <QVariant>

#include <optional>

// How the user types a number into a field, and how the field shows the number it
// holds. One rule for every numeric field: "1.234" is one thousand two hundred and
// thirty-four (the dot groups thousands, as in Brazil), "12.5" and "12.50" are
// twelve and a half (a numeric keypad's dot before one or two digits), "1.234,56",
// "1234,5" and "R$ 10,00" read as written; anything else is refused, never taken
// as 0. A field keeps its declared decimals: what it stores is what it shows; a
// field without decimals refuses a fraction rather than round it, and no field
// takes a value its column cannot hold.
class NumberEntry
{
public:
    explicit NumberEntry(int decimals = 2, bool allowNegative = false);

    int decimals() const { return m_decimals; }
    bool allowsNegative() const { return m_allowNegative; }
    // The largest value the field takes (and, when negatives are allowed, its
    // opposite the smallest). By default what the column holds: the amounts are
    // DECIMAL(13,2), and fields of more decimals keep the 13 digits.
    Decimal maximum() const { return m_maximum; }
    void setMaximum(const Decimal &maximum) { m_maximum = maximum; }

    // The typed text as a number, exactly; nothing when it is not one.
    static std::optional<Decimal> parse(const QString &text);

    struct Reading
    {
        enum Kind { Blank, Number, Invalid, Negative, Fraction, TooLarge };
        Kind kind = Blank;
        Decimal value; // for Number: rounded to the field's decimals
        bool accepted() const { return kind == Blank || kind == Number; }
    };
    Reading read(const QString &typed) const;
    // What the user is told when read() refuses the text.
    QString refusal(const QString &typed, const Reading &reading) const;

    // The value the field stores: exact decimal text with the field's decimals
    // ("1500.00", "2", "7.5"); null for a blank reading.
    QVariant stored(const Reading &reading) const;
    // A stored value as the field shows it, "1.234,56" with the field's decimals;
    // without thousands separators while the user types in it. Empty for null.
    QString display(const QVariant &value) const;
    QString editText(const QVariant &value) const;

private:
    QString shown(const QVariant &value, bool grouped) const;
    int m_decimals;
    bool m_allowNegative;
    Decimal m_maximum;
};
