#include "core/money/decimal.h"

#include "core/money/money.h"
#include "core/money/rate.h"

#include <algorithm>

namespace {

// Past this many digits a 128-bit count could overflow in a product.
constexpr int maxDigits = 30;
constexpr int maxScale = 18;

} // namespace

Decimal::Units Decimal::pow10(int n)
{
    Units p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// n / d to the nearest whole number, halves away from zero; d > 0.
Decimal::Units Decimal::roundDiv(Units n, Units d)
{
    Units q = n / d;
    const Units r = n % d;
    const Units twice = r < 0 ? -2 * r : 2 * r;
    if (twice >= d)
        q += n < 0 ? -1 : 1;
    return q;
}

Decimal Decimal::fromUnits(qint64 units, int scale)
{
    return Decimal(Units(units), scale);
}

std::optional<Decimal> Decimal::fromText(QStringView text)
{
    text = text.trimmed();
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    Units units = 0;
    int digits = 0;
    int scale = -1; // -1 until the point
    for (QChar c : text) {
        if (c == u'.' && scale < 0) {
            scale = 0;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        if (++digits > maxDigits)
            return std::nullopt;
        units = units * 10 + (c.unicode() - u'0');
        if (scale >= 0)
            ++scale;
    }
    if (digits == 0 || scale > maxScale)
        return std::nullopt;
    return Decimal(negative ? -units : units, std::max(scale, 0));
}

std::optional<Decimal> Decimal::fromVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return Decimal();
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<Decimal>())
        return value.value<Decimal>();
    if (type == QMetaType::fromType<Money>())
        return value.value<Money>().toDecimal();
    if (type == QMetaType::fromType<Rate>())
        return value.value<Rate>().percent();
    switch (type.id()) {
    case QMetaType::QString:
        return fromText(value.toString());
    case QMetaType::QByteArray:
        return fromText(QString::fromLatin1(value.toByteArray()));
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return fromInt(value.toLongLong());
    default:
        return std::nullopt;
    }
}

Decimal::Units Decimal::unitsScaledTo(int scale) const
{
    return m_units * pow10(scale - m_scale);
}

Decimal Decimal::operator-() const
{
    return Decimal(-m_units, m_scale);
}

Decimal operator+(const Decimal &a, const Decimal &b)
{
    const int s = std::max(a.m_scale, b.m_scale);
    return Decimal(a.unitsScaledTo(s) + b.unitsScaledTo(s), s);
}

Decimal operator-(const Decimal &a, const Decimal &b)
{
    return a + -b;
}

Decimal operator*(const Decimal &a, const Decimal &b)
{
    return Decimal(a.m_units * b.m_units, a.m_scale + b.m_scale);
}

bool operator==(const Decimal &a, const Decimal &b)
{
    return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const Decimal &a, const Decimal &b)
{
    const int s = std::max(a.m_scale, b.m_scale);
    const Decimal::Units x = a.unitsScaledTo(s), y = b.unitsScaledTo(s);
    return x < y ? std::strong_ordering::less : x > y ? std::strong_ordering::greater : std::strong_ordering::equal;
}

Decimal Decimal::rounded(int decimals) const
{
    if (decimals >= m_scale)
        return *this;
    return Decimal(roundDiv(m_units, pow10(m_scale - decimals)), decimals);
}

Decimal Decimal::divided(const Decimal &by, int decimals) const
{
    Q_ASSERT(!by.isZero());
    if (by.isZero())
        return Decimal();
    // (A / 10^sa) / (B / 10^sb) in units of 10^-decimals.
    Units n = m_units * pow10(by.m_scale + decimals);
    Units d = by.m_units * pow10(m_scale);
    if (d < 0) {
        n = -n;
        d = -d;
    }
    return Decimal(roundDiv(n, d), decimals);
}

qint64 Decimal::unitsAt(int decimals) const
{
    return qint64(rounded(decimals).unitsScaledTo(decimals));
}

namespace {

__extension__ using Wide = __int128;

QString digitsOf(Wide magnitude)
{
    QString out;
    do {
        out.prepend(QChar(u'0' + int(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude > 0);
    return out;
}

// The digits of |units| with the decimals split off: ("1234", "50").
std::pair<QString, QString> split(Wide units, int scale)
{
    QString digits = digitsOf(units < 0 ? -units : units);
    if (digits.size() <= scale)
        digits = QString(scale + 1 - digits.size(), u'0') + digits;
    return {digits.left(digits.size() - scale), digits.right(scale)};
}

} // namespace

QString Decimal::toText() const
{
    const auto [whole, fraction] = split(m_units, m_scale);
    QString out = m_units < 0 ? u'-' + whole : whole;
    if (m_scale > 0)
        out += u'.' + fraction;
    return out;
}

QString Decimal::toBrazilian(int decimals, bool grouped) const
{
    const Units units = rounded(decimals).unitsScaledTo(decimals);
    auto [whole, fraction] = split(units, decimals);
    if (grouped) {
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, u'.');
    }
    QString out = units < 0 ? u'-' + whole : whole;
    if (decimals > 0)
        out += u',' + fraction;
    return out;
}
