#include "core/money/money.h"

#include "core/money/rate.h"

Money Money::rounded(const Decimal &exact)
{
    return Money(exact.unitsAt(2));
}

Money Money::fromVariant(const QVariant &value, bool *ok)
{
    if (value.metaType() == QMetaType::fromType<Money>()) {
        if (ok)
            *ok = true;
        return value.value<Money>();
    }
    const std::optional<Decimal> d = value.metaType() == QMetaType::fromType<Rate>()
                                         ? std::nullopt // a rate is no amount
                                         : Decimal::fromVariant(value);
    if (ok)
        *ok = d.has_value();
    return d ? rounded(*d) : Money();
}

Decimal Money::operator*(const Rate &rate) const
{
    return toDecimal() * rate.fraction();
}

QString Money::toString() const
{
    return toDecimal().toBrazilian(2);
}
