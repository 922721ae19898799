#include "ui/format.h"

#include <QLocale>

#include <cmath>

namespace Format {

double roundCents(double value)
{
    // Decide the half-cent in decimal: print with more digits than a double holds
    // reliably at money sizes, then round that text's value.
    const double scaled = value * 100.0;
    const double r = std::round(scaled);
    // A value within the double's own error of a half is taken as the half. The
    // error grows with the amount, but stays far below a tenth of a cent's fraction.
    const double frac = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(frac - 0.5) < 1e-9 + 1e-13 * std::fabs(scaled))
        return (scaled < 0 ? std::floor(scaled) : std::ceil(scaled)) / 100.0;
    return r / 100.0;
}

QString money(double value)
{
    const double v = roundCents(value);
    qint64 cents = qint64(std::llround(std::fabs(v) * 100.0));
    const bool negative = v < 0 && cents != 0;
    QString whole = QString::number(cents / 100);
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u'.');
    const QString out = whole + u',' + QStringLiteral("%1").arg(cents % 100, 2, 10, QLatin1Char('0'));
    return negative ? u'-' + out : out;
}

double parseMoney(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    t.remove(u' ');
    if (t.startsWith(QStringLiteral("R$")))
        t = t.mid(2);
    bool good = false;
    double v = 0;
    if (t.contains(u',')) {
        t.remove(u'.');
        t.replace(u',', u'.');
        v = t.toDouble(&good);
    } else if (t.count(u'.') > 1) {
        t.remove(u'.');
        v = t.toDouble(&good);
    } else {
        v = t.toDouble(&good);
    }
    if (ok)
        *ok = good;
    return good ? v : 0.0;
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
    // Text that does not follow the mask (typed plain): keep its meaningful characters.
    QString shaped = text;
    const QString empty = applyMask(mask, QString());
    if (text.size() != empty.size()) {
        QString out;
        for (QChar c : text)
            if (c.isLetterOrNumber())
                out += c;
        return out;
    }
    QString out;
    for (qsizetype i = 0, pos = 0; i < m.pattern.size() && pos < shaped.size(); ++i, ++pos) {
        QChar c = m.pattern.at(i);
        if (c == u'\\' && i + 1 < m.pattern.size()) {
            ++i;
            if (m.storeLiterals)
                out += shaped.at(pos);
            continue;
        }
        if (c == u'!' || c == u'>' || c == u'<') {
            --pos;
            continue;
        }
        if (isPlace(c)) {
            if (shaped.at(pos) != m.blank && shaped.at(pos) != u'_')
                out += shaped.at(pos);
            continue;
        }
        if (m.storeLiterals)
            out += shaped.at(pos);
    }
    return out;
}

int maskPlaces(const QString &mask)
{
    const Mask m = parseMask(mask);
    int n = 0;
    for (qsizetype i = 0; i < m.pattern.size(); ++i) {
        if (m.pattern.at(i) == u'\\') {
            ++i;
            continue;
        }
        if (isPlace(m.pattern.at(i)))
            ++n;
    }
    return n;
}

} // namespace Format
