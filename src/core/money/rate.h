#pragma once

#include "core/money/decimal.h"

#include <QMetaType>
#include <QVariant>

#include <compare>

// A percentage, exact to the thousandth of a percent: 7,5 % is 7500, 27,5 % is 27500.
// Stored as a percent number (7.50 means 7,5 %).
class Rate
{
public:
    constexpr Rate() = default;
    static constexpr Rate fromThousandths(qint64 thousandths) { return Rate(thousandths); }
    static constexpr Rate percent(qint64 whole) { return Rate(whole * 1000); }
    // A percent number as decimal text, a whole number or a Decimal, rounded to the
    // thousandth of a percent; null reads as 0. Anything else is 0 with false in *ok.
    static Rate fromVariant(const QVariant &value, bool *ok = nullptr);

    constexpr qint64 thousandths() const { return m_thousandths; }
    Decimal percent() const { return Decimal::fromUnits(m_thousandths, 3); } // 7.500
    Decimal fraction() const { return Decimal::fromUnits(m_thousandths, 5); } // 0.07500
    QString toDecimalText() const { return percent().toText(); }

    friend constexpr bool operator==(Rate a, Rate b) = default;
    friend constexpr auto operator<=>(Rate a, Rate b) = default;

private:
    constexpr explicit Rate(qint64 thousandths) : m_thousandths(thousandths) {}
    qint64 m_thousandths = 0;
};

Q_DECLARE_METATYPE(Rate)
