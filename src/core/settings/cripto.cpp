#include "core/settings/cripto.h"

#include "core/text/windows1252.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QByteArray hexDigits = QByteArrayLiteral("0123456789ABCDEF");

QString toHex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray fromHex(const QString &hex)
{
    const QByteArray digits = hex.toUpper().toLatin1();
    QByteArray out;
    out.reserve(digits.size() / 2);
    for (qsizetype i = 0; i + 1 < digits.size(); i += 2) {
        // Position 1..16 in the alphabet, 0 when absent.
        const int a = int(hexDigits.indexOf(digits.at(i))) + 1;
        const int b = int(hexDigits.indexOf(digits.at(i + 1))) + 1;
        out += char(quint8(((a - 1) * 16 + (b - 1)) & 0xFF));
    }
    return out;
}

} // namespace

Cripto::Cripto()
    : m_key(Windows1252::fromUnicode(defaultKey()))
{
}

QString Cripto::defaultKey()
{
    return u"730461"_s;
}

QString Cripto::key() const
{
    return Windows1252::toUnicode(m_key);
}

QString Cripto::text() const
{
    return Windows1252::toUnicode(m_text);
}

void Cripto::setKey(const QString &key)
{
    const QByteArray k = Windows1252::fromUnicode(key);
    if (k.isEmpty() || k == m_key)
        return;
    m_key = k;
    m_text.clear();
    m_bin.clear();
    m_hex.clear();
}

void Cripto::setText(const QString &text)
{
    const QByteArray t = Windows1252::fromUnicode(text);
    if (t == m_text)
        return;
    m_text = t;
    m_bin = forward(m_text);
    m_hex = toHex(m_bin);
}

void Cripto::setCriptoBin(const QByteArray &bin)
{
    if (bin == m_bin)
        return;
    m_bin = bin;
    m_text = backward(m_bin);
    m_hex = toHex(forward(m_text));
}

void Cripto::setCriptoHex(const QString &hex)
{
    if (hex == m_hex)
        return;
    m_hex = hex;
    m_text = backward(fromHex(hex));
    m_bin = forward(m_text);
}

// Positions count from 1; position p takes the key character after the p-th
// (cyclically), so positions 1..5 use characters 2..6 and position 6 the first.
quint8 Cripto::mix(qsizetype position) const
{
    const quint8 k = quint8(m_key.at(position % m_key.size()));
    return quint8((k + position) & 0xFF);
}

QByteArray Cripto::forward(const QByteArray &text) const
{
    QByteArray out = text;
    std::reverse(out.begin(), out.end());
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(quint8(out.at(i)) ^ mix(i + 1));
    return out;
}

QByteArray Cripto::backward(const QByteArray &bin) const
{
    QByteArray out = bin;
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = char(quint8(out.at(i)) ^ mix(i + 1));
    std::reverse(out.begin(), out.end());
    return out;
}
