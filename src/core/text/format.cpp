#include "core/text/format.h"

#include <optional>

namespace Format {

QString money(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    bool ok = false;
    const Money m = Money::fromVariant(value, &ok);
    return ok ? m.toString() : value.toString();
}

QString number(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<Decimal> d = Decimal::fromVariant(value);
    if (!d)
        return value.toString();
    // The fewest decimals that keep the value exact.
    int decimals = d->scale();
    while (decimals > 0 && d->rounded(decimals - 1) == *d)
        --decimals;
    return d->toBrazilian(decimals);
}

QString monthName(int month)
{
    static const char *names[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                  "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf8(names[month - 1]);
}

QString longDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1 de %2 de %3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(monthName(date.month()))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString shortDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QString printedAt(const QDateTime &when)
{
    return when.toString(QStringLiteral("dd/MM/yyyy - hh:mm"));
}

namespace {
bool isPlace(QChar c)
{
    switch (c.unicode()) {
    case u'0': case u'9': case u'A': case u'a': case u'L': case u'l': case u'C': case u'c': case u'#':
        return true;
    default:
        return false;
    }
}
} // namespace

Mask parseMask(const QString &mask)
{
    Mask m;
    // The pattern ends at the first ';' that is not escaped.
    qsizetype end = -1;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        if (mask.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (mask.at(i) == u';') {
            end = i;
            break;
        }
    }
    if (end < 0) {
        m.pattern = mask;
        return m;
    }
    m.pattern = mask.left(end);
    const QString rest = mask.mid(end + 1);
    const qsizetype semi = rest.indexOf(u';');
    const QString save = semi < 0 ? rest : rest.left(semi);
    m.storeLiterals = save != QStringLiteral("0");
    if (semi >= 0 && semi + 1 < rest.size())
        m.blank = rest.at(semi + 1);
    return m;
}

QString applyMask(const QString &mask, const QString &stored)
{
    const Mask m = parseMask(mask);
    QString out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < m.pattern.size(); ++i) {
        QChar c = m.pattern.at(i);
        if (c == u'\\' && i + 1 < m.pattern.size()) {
            out += m.pattern.at(++i);
            if (m.storeLiterals && next < stored.size())
                ++next; // the stored value carries the literal too
            continue;
        }
        if (c == u'!' || c == u'>' || c == u'<')
            continue;
        if (isPlace(c)) {
            out += next < stored.size() ? stored.at(next++) : m.blank;
            continue;
        }
        out += c;
        if (m.storeLiterals && next < stored.size())
            ++next;
    }
    return out;
}

QString stripMask(const QString &mask, const QString &text)
{
    const Mask m = parseMask(mask);
    // Text that does not follow the mask (typed plain, or padded to the mask's
    // length): keep its meaningful characters. It follows the mask only when every
    // literal stands where the mask puts one, else digits would fall on literals.
    const QString empty = applyMask(mask, QString());
    bool followsMask = text.size() == empty.size();
    for (qsizetype i = 0; followsMask && i < empty.size(); ++i) {
        const bool literalPlace = empty.at(i) != m.blank;
        if (literalPlace ? text.at(i) != empty.at(i) : text.at(i).isPunct() && text.at(i) != u'_')
            followsMask = false;
    }
    if (!followsMask) {
        QString out;
        for (QChar c : text)
            if (c.isLetterOrNumber())
                out += c;
        return out;
    }
    QString out;
    for (qsizetype i = 0, pos = 0; i < m.pattern.size() && pos < text.size(); ++i, ++pos) {
        QChar c = m.pattern.at(i);
        if (c == u'\\' && i + 1 < m.pattern.size()) {
            ++i;
            if (m.storeLiterals)
                out += text.at(pos);
            continue;
        }
        if (c == u'!' || c == u'>' || c == u'<') {
            --pos;
            continue;
        }
        if (isPlace(c)) {
            if (text.at(pos) != m.blank && text.at(pos) != u'_')
                out += text.at(pos);
            continue;
        }
        if (m.storeLiterals)
            out += text.at(pos);
    }
    return out;
}

} // namespace Format
