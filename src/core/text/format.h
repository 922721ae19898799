#pragma once

#include "core/money/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

// How the program writes money, dates and document numbers, the Brazilian way,
// whatever the machine's own locale.
namespace Format {

// "#,###,##0.00": 1.234,56 ; -0,50 ; 0,00.
inline QString money(Money value) { return value.toString(); }
// A stored amount (decimal text or a Money value), rounded to the cent, halves away
// from zero; empty for null. A value that is no exact amount is shown as it is.
QString money(const QVariant &value);
QString money(double) = delete; // money never travels in a double
// A stored number without a display format: 2 ; 1,5 ; 1.234,56 (no trailing zeros).
QString number(const QVariant &value);

// "dd 'de' MMMM 'de' yyyy": 05 de maio de 2013. Empty for an invalid date.
QString longDate(const QDate &date);
// dd/mm/yyyy, empty for an invalid date.
QString shortDate(const QDate &date);
// dd/mm/yyyy - hh:mm
QString printedAt(const QDateTime &when);
QString monthName(int month); // 1..12, lower case

// Edit masks: "000\.000\.000\-00;0; ". '0' '9' 'A' 'a' 'L' 'l' 'C' 'c' '#' take the
// next stored character, '\x' writes x, other characters are written as they are.
// ";0" says the stored value holds no punctuation; the last part is the blank.
struct Mask
{
    QString pattern; // without the ';' parts
    bool storeLiterals = false;
    QChar blank = u' ';
};
Mask parseMask(const QString &mask);
// Stored characters into the mask; places without a character get the blank.
QString applyMask(const QString &mask, const QString &stored);
// Typed or shown text back to what is stored: the characters at the mask's places,
// blanks dropped (literals kept when the mask stores them).
QString stripMask(const QString &mask, const QString &text);

inline const QString cpfMask = QStringLiteral("000\\.000\\.000\\-00;0; ");
inline const QString cnpjMask = QStringLiteral("00\\.000\\.000\\/0000\\-00;0; ");
inline const QString inssMask = QStringLiteral("0\\.000\\.000\\.000\\-0;0; ");

} // namespace Format
