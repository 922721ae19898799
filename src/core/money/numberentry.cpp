#include "core/money/numberentry.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The digits of a typed number without its sign and currency symbol.
const QRegularExpression &grouped()
{
    static const QRegularExpression re(u"^\\d{1,3}(\\.\\d{3})+(,\\d*)?$"_s);
    return re;
}

const QRegularExpression &withComma()
{
    static const QRegularExpression re(u"^(\\d+(,\\d*)?|\\d*,\\d+)$"_s);
    return re;
}

const QRegularExpression &keypad()
{
    static const QRegularExpression re(u"^\\d*\\.\\d{1,2}$"_s);
    return re;
}

// Sign and "R$" in either order, blanks between them.
const QRegularExpression &framing()
{
    static const QRegularExpression re(u"^(-?)\\s*(?:R\\$)?\\s*(-?)\\s*(\\S*)$"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool hasMinus(const QString &text)
{
    const auto m = framing().match(text.trimmed());
    return m.hasMatch() && (!m.captured(1).isEmpty() || !m.captured(2).isEmpty());
}

} // namespace

NumberEntry::NumberEntry(int decimals, bool allowNegative) : m_decimals(decimals), m_allowNegative(allowNegative)
{
    const int integerDigits = 13 - qMax(decimals, 2);
    m_maximum = Decimal::fromInt(1);
    for (int i = 0; i < integerDigits; ++i)
        m_maximum = m_maximum * Decimal::fromInt(10);
    m_maximum -= Decimal::fromUnits(1, decimals);
}

std::optional<Decimal> NumberEntry::parse(const QString &text)
{
    const auto m = framing().match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const bool negative = !m.captured(1).isEmpty();
    if (negative && !m.captured(2).isEmpty())
        return std::nullopt; // two minus signs
    const bool minus = negative || !m.captured(2).isEmpty();
    QString digits = m.captured(3);
    if (grouped().match(digits).hasMatch()) {
        digits.remove(u'.');
        digits.replace(u',', u'.');
    } else if (withComma().match(digits).hasMatch()) {
        digits.replace(u',', u'.');
    } else if (!keypad().match(digits).hasMatch()) {
        return std::nullopt;
    }
    if (digits.endsWith(u'.'))
        digits.chop(1);
    const std::optional<Decimal> value = Decimal::fromText(digits);
    if (!value)
        return std::nullopt;
    return minus ? -*value : *value;
}

NumberEntry::Reading NumberEntry::read(const QString &typed) const
{
    Reading r;
    if (typed.trimmed().isEmpty())
        return r;
    const std::optional<Decimal> value = parse(typed);
    if (!value) {
        r.kind = Reading::Invalid;
        return r;
    }
    if (!m_allowNegative && hasMinus(typed)) {
        r.kind = Reading::Negative;
        return r;
    }
    if (m_decimals == 0 && value->rounded(0) != *value) {
        r.kind = Reading::Fraction;
        return r;
    }
    const Decimal rounded = value->rounded(m_decimals);
    if (rounded > m_maximum || rounded < -m_maximum) {
        r.kind = Reading::TooLarge;
        return r;
    }
    r.kind = Reading::Number;
    r.value = rounded;
    return r;
}

QString NumberEntry::refusal(const QString &typed, const Reading &reading) const
{
    const QString text = typed.trimmed() + u"\r\r"_s;
    if (reading.kind == Reading::Negative)
        return text + u"Este campo não aceita valores negativos."_s;
    if (reading.kind == Reading::Fraction)
        return text + u"Este campo não aceita casas decimais."_s;
    if (reading.kind == Reading::TooLarge)
        return text + u"Valor acima do máximo de %1"_s.arg(m_maximum.toBrazilian(m_decimals));
    QString example = u"1.234"_s;
    if (m_decimals > 0)
        example += u',' + u"5678901234"_s.left(m_decimals);
    return text + u"Valor inválido. Digite o número como %1."_s.arg(example);
}

QVariant NumberEntry::stored(const Reading &reading) const
{
    if (reading.kind != Reading::Number)
        return {};
    return Decimal::fromUnits(reading.value.unitsAt(m_decimals), m_decimals).toText();
}

QString NumberEntry::shown(const QVariant &value, bool grouped) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<Decimal> d = Decimal::fromVariant(value);
    // Something that is no exact number is shown as it is rather than as a figure.
    return d ? d->toBrazilian(m_decimals, grouped) : value.toString();
}

QString NumberEntry::display(const QVariant &value) const
{
    return shown(value, true);
}

QString NumberEntry::editText(const QVariant &value) const
{
    return shown(value, false);
}
