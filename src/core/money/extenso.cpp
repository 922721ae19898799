#include "core/money/extenso.h"

using namespace Qt::StringLiterals;

namespace {

const char *const units[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove"};
const char *const tens[] = {"",         "dez",      "vinte",    "trinta",  "quarenta",
                            "cinquenta", "sessenta", "setenta", "oitenta", "noventa"};
const char *const hundreds[] = {"",           "cento",      "duzentos",  "trezentos", "quatrocentos",
                                "quinhentos", "seiscentos", "setecentos", "oitocentos", "novecentos"};
const char *const teens[] = {"",       "onze",      "doze",      "treze",   "quatorze",
                             "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};

QString word(const char *const table[], int digit)
{
    return QString::fromUtf8(table[digit]);
}

// One group of three digits with its scale name.
QString group(int n, const QString &singular, const QString &plural)
{
    if (n == 0)
        return {};
    const int h = n / 100, d = n / 10 % 10, u = n % 10;
    QString out = n == 100 ? u"cem"_s : word(hundreds, h);
    QString tensWord, unitsWord;
    if (d == 1 && u != 0) {
        tensWord = word(teens, u);
    } else {
        tensWord = word(tens, d);
        unitsWord = word(units, u);
    }
    if (!out.isEmpty() && !tensWord.isEmpty())
        out += u" e "_s;
    out += tensWord;
    if (!out.isEmpty() && !unitsWord.isEmpty())
        out += u" e "_s;
    out += unitsWord;
    return out + (n == 1 ? singular : plural);
}

bool brokenHundreds(int n)
{
    return n >= 100 && n % 100 != 0;
}

const QStringList defaultCurrency{u"real"_s, u"reais"_s, u"centavo"_s, u"centavos"_s};

} // namespace

Extenso::Extenso()
    : m_currency(defaultCurrency)
{
}

void Extenso::setValue(Money value)
{
    if (value == m_value)
        return;
    m_value = value;
    m_text = words(m_value, m_currency);
}

void Extenso::setCurrency(const QStringList &names)
{
    for (qsizetype i = 0; i < qMin<qsizetype>(names.size(), 4); ++i)
        m_currency[i] = names.at(i);
    m_text = words(m_value, m_currency);
}

QString Extenso::words(Money value, const QStringList &names)
{
    QStringList currency = defaultCurrency;
    for (qsizetype i = 0; i < qMin<qsizetype>(names.size(), 4); ++i)
        currency[i] = names.at(i);
    // A negative net amount is not a payment to write out.
    const qint64 allCents = value.cents();
    if (allCents <= 0 || allCents >= 100'000'000'000'000)
        return {};
    const qint64 w = allCents / 100;
    const int cents = int(allCents % 100);
    const int b = int(w / 1'000'000'000), m = int(w / 1'000'000 % 1000), t = int(w / 1000 % 1000),
              u = int(w % 1000);

    const QString r1 = group(b, u" bilhão"_s, u" bilhões"_s);
    const QString r2 = group(m, u" milhão"_s, u" milhões"_s);
    const QString r3 = group(t, u" mil"_s, u" mil"_s);
    const QString r4 = group(u, QString(), QString());
    const QString r5 = group(cents, u' ' + currency.value(2), u' ' + currency.value(3));

    QString out = r1;
    if (!out.isEmpty() && !r2.isEmpty()) {
        if (brokenHundreds(m) || !r3.isEmpty() || !r4.isEmpty())
            out += u", "_s;
        else
            out += u" e "_s;
    }
    out += r2;
    if (!out.isEmpty()) {
        if (r3.isEmpty() && r4.isEmpty())
            out += u" de"_s;
        else if (t != 0 && u != 0)
            out += u", "_s;
        else if (!r3.isEmpty())
            out += brokenHundreds(t) ? u", "_s : u" e "_s;
    }
    out += r3;
    if (!out.isEmpty() && !r4.isEmpty())
        out += brokenHundreds(u) ? u", "_s : u" e "_s;
    out += r4;
    if (w >= 2)
        out += u' ' + currency.value(1);
    else if (w == 1)
        out += u' ' + currency.value(0);
    if (!out.isEmpty() && !r5.isEmpty())
        out += u" e "_s;
    return out + r5;
}
