#include "core/money/rate.h"

#include "core/money/money.h"

Rate Rate::fromVariant(const QVariant &value, bool *ok)
{
    if (value.metaType() == QMetaType::fromType<Rate>()) {
        if (ok)
            *ok = true;
        return value.value<Rate>();
    }
    const std::optional<Decimal> d = value.metaType() == QMetaType::fromType<Money>()
                                         ? std::nullopt // an amount is no rate
                                         : Decimal::fromVariant(value);
    if (ok)
        *ok = d.has_value();
    return d ? Rate(d->unitsAt(3)) : Rate();
}
