#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>
#include <optional>

// An exact decimal number: a whole count of units of 10^-scale. Sums, differences
// and products are exact; only rounded() and divided() round, halves away from zero,
// on integers. The 128-bit count leaves room for any amount times any rate.
class Decimal
{
public:
    constexpr Decimal() = default;
    static Decimal fromUnits(qint64 units, int scale);
    static Decimal fromInt(qint64 value) { return fromUnits(value, 0); }
    // Decimal text as the database writes it: "-1234.5678", "12", "0.5".
    static std::optional<Decimal> fromText(QStringView text);
    // Null reads as 0; decimal text, whole numbers, and Decimal, Money or Rate
    // values are read exactly. Anything else (a double among them) is no value.
    static std::optional<Decimal> fromVariant(const QVariant &value);

    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    Decimal operator-() const;
    friend Decimal operator+(const Decimal &a, const Decimal &b);
    friend Decimal operator-(const Decimal &a, const Decimal &b);
    friend Decimal operator*(const Decimal &a, const Decimal &b);
    Decimal &operator+=(const Decimal &b) { return *this = *this + b; }
    Decimal &operator-=(const Decimal &b) { return *this = *this - b; }
    // By value: 1.50 equals 1.5.
    friend bool operator==(const Decimal &a, const Decimal &b);
    friend std::strong_ordering operator<=>(const Decimal &a, const Decimal &b);

    Decimal rounded(int decimals) const;
    // this / by, rounded to the decimals; by must not be zero.
    Decimal divided(const Decimal &by, int decimals) const;
    // The value rounded to the decimals, as a whole count of 10^-decimals.
    qint64 unitsAt(int decimals) const;

    // "1234.50": plain, with every decimal the value carries (for SQL and storage).
    QString toText() const;
    // Rounded to the decimals, the Brazilian way: "1.234,50"; no grouping: "1234,50".
    // A value that rounds to zero has no sign.
    QString toBrazilian(int decimals, bool grouped = true) const;

private:
    // GCC and Clang give a 128-bit integer; products of two scaled values need it.
    __extension__ using Units = __int128;
    Decimal(Units units, int scale) : m_units(units), m_scale(scale) {}
    Units unitsScaledTo(int scale) const;
    static Units roundDiv(Units n, Units d);
    static Units pow10(int n);
    Units m_units = 0;
    int m_scale = 0;
};

Q_DECLARE_METATYPE(Decimal)
