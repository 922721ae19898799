#pragma once

#include "core/money/money.h"

#include <QString>
#include <QStringList>

// A money amount in lower-case Portuguese words, as the receipts print it:
// "dois mil, trezentos e cinco reais e trinta e cinco centavos".
class Extenso
{
public:
    Extenso();

    Money value() const { return m_value; }
    // Amounts of 0, below 0 and from 10^12 up have no words: the text is empty.
    void setValue(Money value);

    // Singular and plural of the currency, then of its hundredth part.
    QStringList currency() const { return m_currency; }
    // Replaces the names at the positions given; a shorter list keeps the rest.
    void setCurrency(const QStringList &names);

    QString text() const { return m_text; }

    // The words for an amount; names given replace the default currency names at
    // their positions, as setCurrency() does.
    static QString words(Money value, const QStringList &currency = {});

private:
    Money m_value;
    QStringList m_currency;
    QString m_text;
};
