#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How the program writes money, dates and document numbers, the Brazilian way,
// whatever the machine's own locale.
namespace Format {

// "#,###,##0.00": 1.234,56 ; -0,50 ; 0,00. Rounded to the cent, halves away from zero.
QString money(double value);
// Reads "1.234,56", "1234,56" or "1234.56"; false in *ok when it is not a number.
double parseMoney(const QString &text, bool *ok = nullptr);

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
// The count of places in the mask.
int maskPlaces(const QString &mask);

inline const QString cpfMask = QStringLiteral("000\\.000\\.000\\-00;0; ");
inline const QString cnpjMask = QStringLiteral("00\\.000\\.000\\/0000\\-00;0; ");
inline const QString inssMask = QStringLiteral("0\\.000\\.000\\.000\\-0;0; ");

// Rounds to the cent, halves away from zero, taking the binary error of the
// double into account (1.005 is stored as 1.00499999...).
double roundCents(double value);
// The same amount as whole cents.
qint64 toCents(double value);

} // namespace Format
