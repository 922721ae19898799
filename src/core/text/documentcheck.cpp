#include "core/text/documentcheck.h"

#include <QList>

#include <algorithm>

namespace DocumentCheck {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The digits of the text, or nothing when the text holds a character other than
// digits, blanks, the mask's punctuation and its filler.
QList<int> digitsOf(const QString &text)
{
    QList<int> digits;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            digits << c.unicode() - u'0';
        else if (c != u' ' && c != u'.' && c != u'-' && c != u'/' && c != u'_')
            return {};
    }
    return digits;
}

// Weights run from the right, 2 upwards, starting again at 2 after maxWeight.
int checkDigit(const QList<int> &digits, qsizetype count, int maxWeight)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = count - 1; i >= 0; --i) {
        sum += digits.at(i) * weight;
        weight = weight == maxWeight ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

bool isValid(const QString &text, qsizetype length, int maxWeight)
{
    const QList<int> d = digitsOf(text);
    if (d.size() != length)
        return false;
    if (std::all_of(d.cbegin(), d.cend(), [&](int x) { return x == d.first(); }))
        return false;
    return checkDigit(d, length - 2, maxWeight) == d.at(length - 2)
        && checkDigit(d, length - 1, maxWeight) == d.at(length - 1);
}

} // namespace

bool isValidCpf(const QString &shownText)
{
    return isValid(shownText, 11, 11);
}

bool isValidCnpj(const QString &shownText)
{
    return isValid(shownText, 14, 9);
}

} // namespace DocumentCheck
