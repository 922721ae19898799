#pragma once

#include "core/money/decimal.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <compare>

class Rate;

// An amount of money: a whole number of cents. Sums and differences are exact;
// a product by a rate is an exact Decimal, which rounded() brings back to the cent.
class Money
{
public:
    constexpr Money() = default;
    static constexpr Money fromCents(qint64 cents) { return Money(cents); }
    // To the cent, halves away from zero.
    static Money rounded(const Decimal &exact);
    // Decimal text, a whole number, or a Money or Decimal value, rounded to the cent;
    // null reads as 0. Anything else is 0 with false in *ok.
    static Money fromVariant(const QVariant &value, bool *ok = nullptr);

    constexpr qint64 cents() const { return m_cents; }
    constexpr bool isZero() const { return m_cents == 0; }
    Decimal toDecimal() const { return Decimal::fromUnits(m_cents, 2); }

    constexpr Money operator-() const { return Money(-m_cents); }
    friend constexpr Money operator+(Money a, Money b) { return Money(a.m_cents + b.m_cents); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.m_cents - b.m_cents); }
    Money &operator+=(Money b) { m_cents += b.m_cents; return *this; }
    Money &operator-=(Money b) { m_cents -= b.m_cents; return *this; }
    friend constexpr bool operator==(Money a, Money b) = default;
    friend constexpr auto operator<=>(Money a, Money b) = default;

    // Exact: 2.643,70 × 15 % is 396.555.
    Decimal operator*(const Rate &rate) const;
    Decimal operator*(const Decimal &factor) const { return toDecimal() * factor; }

    // "1.234,56", "-0,50": how the program shows and prints money.
    QString toString() const;
    // "1234.56": how it is stored and bound to statements.
    QString toDecimalText() const { return toDecimal().toText(); }

private:
    constexpr explicit Money(qint64 cents) : m_cents(cents) {}
    qint64 m_cents = 0;
};

Q_DECLARE_METATYPE(Money)
