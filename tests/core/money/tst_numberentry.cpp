#include "core/money/numberentry.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestNumberEntry : public QObject
{
    Q_OBJECT
private slots:
    void typedText_data();
    void typedText();
    void fieldDecimals_data();
    void fieldDecimals();
    void minusSign_data();
    void minusSign();
    void refusalMessages();
    void limits_data();
    void limits();
    void storedValuesShown_data();
    void storedValuesShown();
};

// The one rule for typed numbers, read into a money field (two decimals).
// "stored" is what the field keeps: null for blank, nothing when refused.
void TestNumberEntry::typedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    const QString refused = u"refused"_s;

    QTest::newRow("dot groups thousands") << u"1.234"_s << u"1234.00"_s << u"1.234,00"_s;
    QTest::newRow("1.500") << u"1.500"_s << u"1500.00"_s << u"1.500,00"_s;
    QTest::newRow("grouped with cents") << u"1.234,56"_s << u"1234.56"_s << u"1.234,56"_s;
    QTest::newRow("millions") << u"1.234.567,8"_s << u"1234567.80"_s << u"1.234.567,80"_s;
    QTest::newRow("plain with comma") << u"1234,5"_s << u"1234.50"_s << u"1.234,50"_s;
    QTest::newRow("keypad dot, one digit") << u"12.5"_s << u"12.50"_s << u"12,50"_s;
    QTest::newRow("keypad dot, two digits") << u"12.50"_s << u"12.50"_s << u"12,50"_s;
    QTest::newRow("keypad dot, large") << u"1234.5"_s << u"1234.50"_s << u"1.234,50"_s;
    QTest::newRow("currency symbol") << u"R$ 10,00"_s << u"10.00"_s << u"10,00"_s;
    QTest::newRow("currency symbol, no blank") << u"R$1.500"_s << u"1500.00"_s << u"1.500,00"_s;
    QTest::newRow("blanks around") << u"  42 "_s << u"42.00"_s << u"42,00"_s;
    QTest::newRow("leading comma") << u",5"_s << u"0.50"_s << u"0,50"_s;
    QTest::newRow("trailing comma") << u"12,"_s << u"12.00"_s << u"12,00"_s;
    QTest::newRow("zero") << u"0"_s << u"0.00"_s << u"0,00"_s;
    QTest::newRow("more decimals round half up") << u"0,005"_s << u"0.01"_s << u"0,01"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
    QTest::newRow("blank") << u"   "_s << QString() << QString();

    QTest::newRow("letters") << u"abc"_s << refused << QString();
    QTest::newRow("letters after digits") << u"12a"_s << refused << QString();
    QTest::newRow("two commas") << u"1,2,3"_s << refused << QString();
    QTest::newRow("misplaced dots") << u"1.23.4"_s << refused << QString();
    QTest::newRow("dot before three digits, then more") << u"1.234.5"_s << refused << QString();
    QTest::newRow("four digits before a group") << u"1234.567"_s << refused << QString();
    QTest::newRow("dot after the comma") << u"1,234.56"_s << refused << QString();
    QTest::newRow("dot before three decimals") << u"12.3456"_s << refused << QString();
    QTest::newRow("blank inside") << u"10 00"_s << refused << QString();
    QTest::newRow("currency alone") << u"R$"_s << refused << QString();
    QTest::newRow("dot alone") << u"."_s << refused << QString();
    QTest::newRow("comma alone") << u","_s << refused << QString();
    QTest::newRow("two minus signs") << u"--1"_s << refused << QString();
    QTest::newRow("minus at the end") << u"1-"_s << refused << QString();
}

void TestNumberEntry::typedText()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const NumberEntry money(2);
    const NumberEntry::Reading r = money.read(typed);
    if (stored == u"refused") {
        QCOMPARE(r.kind, NumberEntry::Reading::Invalid);
        QVERIFY(!NumberEntry::parse(typed));
        return;
    }
    QVERIFY(r.accepted());
    const QVariant value = money.stored(r);
    QCOMPARE(value.isNull(), stored.isNull());
    QCOMPARE(value.toString(), stored);
    // What the field shows when left is what it stores.
    QCOMPARE(money.display(value), shown);
}

// A field's declared decimals round the typed value (a field without decimals
// refuses a fraction instead, see limits()), halves away from zero, so
// that what it stores is what it shows.
void TestNumberEntry::fieldDecimals_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("dependants 2") << 0 << u"2"_s << u"2"_s << u"2"_s;
    QTest::newRow("dependants 2,0") << 0 << u"2,0"_s << u"2"_s << u"2"_s;
    QTest::newRow("rate 7,55") << 1 << u"7,55"_s << u"7.6"_s << u"7,6"_s;
    QTest::newRow("rate 7,5") << 1 << u"7,5"_s << u"7.5"_s << u"7,5"_s;
    QTest::newRow("rate 27.5 on a keypad") << 1 << u"27.5"_s << u"27.5"_s << u"27,5"_s;
    QTest::newRow("rate 11") << 1 << u"11"_s << u"11.0"_s << u"11,0"_s;
    QTest::newRow("money 0,125") << 2 << u"0,125"_s << u"0.13"_s << u"0,13"_s;
    QTest::newRow("money 1.234,564") << 2 << u"1.234,564"_s << u"1234.56"_s << u"1.234,56"_s;
}

void TestNumberEntry::fieldDecimals()
{
    QFETCH(int, decimals);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    const NumberEntry field(decimals);
    const QVariant value = field.stored(field.read(typed));
    QCOMPARE(value.toString(), stored);
    QCOMPARE(field.display(value), shown);
}

void TestNumberEntry::minusSign_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored"); // where a minus is allowed
    QTest::newRow("minus") << u"-5"_s << u"-5.00"_s;
    QTest::newRow("minus, grouped") << u"-1.234,5"_s << u"-1234.50"_s;
    QTest::newRow("minus before the symbol") << u"-R$ 10,00"_s << u"-10.00"_s;
    QTest::newRow("minus after the symbol") << u"R$ -10,00"_s << u"-10.00"_s;
    QTest::newRow("minus zero") << u"-0"_s << u"0.00"_s;
}

void TestNumberEntry::minusSign()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    // Amounts of the registers and parameters, dependants and rates refuse it.
    const NumberEntry amount(2);
    const NumberEntry::Reading refused = amount.read(typed);
    QCOMPARE(refused.kind, NumberEntry::Reading::Negative);
    QVERIFY(amount.stored(refused).isNull());
    const NumberEntry signedAmount(2, true);
    QCOMPARE(signedAmount.stored(signedAmount.read(typed)).toString(), stored);
}

void TestNumberEntry::refusalMessages()
{
    const NumberEntry money(2), count(0), rate(1);
    QCOMPARE(money.refusal(u" 1.23.4 "_s, money.read(u"1.23.4"_s)),
             u"1.23.4\r\rValor inválido. Digite o número como 1.234,56."_s);
    QCOMPARE(count.refusal(u"dois"_s, count.read(u"dois"_s)),
             u"dois\r\rValor inválido. Digite o número como 1.234."_s);
    QCOMPARE(rate.refusal(u"7,5%"_s, rate.read(u"7,5%"_s)),
             u"7,5%\r\rValor inválido. Digite o número como 1.234,5."_s);
    QCOMPARE(money.refusal(u"-5"_s, money.read(u"-5"_s)),
             u"-5\r\rEste campo não aceita valores negativos."_s);
}

// What a field cannot hold is refused with its reason, never rounded or cut to fit.
void TestNumberEntry::limits_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("maximum"); // empty: the column's
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("amount at the column's largest") << 2 << QString() << u"99.999.999.999,99"_s << QString();
    QTest::newRow("amount beyond the column")
        << 2 << QString() << u"99999999999999"_s << u"Valor acima do máximo de 99.999.999.999,99"_s;
    QTest::newRow("amount rounding up beyond the column")
        << 2 << QString() << u"99999999999,999"_s << u"Valor acima do máximo de 99.999.999.999,99"_s;
    QTest::newRow("coefficient beyond its 13 digits")
        << 6 << QString() << u"10000000"_s << u"Valor acima do máximo de 9.999.999,999999"_s;
    QTest::newRow("dependants 2,5") << 0 << QString() << u"2,5"_s << u"Este campo não aceita casas decimais."_s;
    QTest::newRow("dependants 1,4") << 0 << QString() << u"1,4"_s << u"Este campo não aceita casas decimais."_s;
    QTest::newRow("rate 100") << 1 << u"100"_s << u"100"_s << QString();
    QTest::newRow("rate 0") << 1 << u"100"_s << u"0"_s << QString();
    QTest::newRow("rate 1.234") << 1 << u"100"_s << u"1.234"_s << u"Valor acima do máximo de 100,0"_s;
    QTest::newRow("rate 100,05") << 1 << u"100"_s << u"100,05"_s << u"Valor acima do máximo de 100,0"_s;
    QTest::newRow("rate -1") << 1 << u"100"_s << u"-1"_s << u"Este campo não aceita valores negativos."_s;
}

void TestNumberEntry::limits()
{
    QFETCH(int, decimals);
    QFETCH(QString, maximum);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    NumberEntry field(decimals);
    if (!maximum.isEmpty())
        field.setMaximum(*Decimal::fromText(maximum));
    const NumberEntry::Reading r = field.read(typed);
    if (refusal.isEmpty()) {
        QVERIFY(r.accepted());
        QVERIFY(!field.stored(r).isNull());
        return;
    }
    QVERIFY(!r.accepted());
    QVERIFY(field.stored(r).isNull());
    QCOMPARE(field.refusal(typed, r), typed + u"\r\r"_s + refusal);
}

// Stored values (decimal text as the database gives it) in fields of each kind,
// shown when left and while typed in.
void TestNumberEntry::storedValuesShown_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("typing");
    QTest::newRow("money") << 2 << QVariant(u"1234567.80"_s) << u"1.234.567,80"_s << u"1234567,80"_s;
    QTest::newRow("money, small") << 2 << QVariant(u"0.05"_s) << u"0,05"_s << u"0,05"_s;
    QTest::newRow("money, largest") << 2 << QVariant(u"99999999999.99"_s) << u"99.999.999.999,99"_s
                                    << u"99999999999,99"_s;
    QTest::newRow("money, negative") << 2 << QVariant(u"-12.30"_s) << u"-12,30"_s << u"-12,30"_s;
    QTest::newRow("dependants") << 0 << QVariant(u"2.00"_s) << u"2"_s << u"2"_s;
    QTest::newRow("rate") << 1 << QVariant(u"27.50"_s) << u"27,5"_s << u"27,5"_s;
    QTest::newRow("rate stored with two decimals") << 1 << QVariant(u"7.55"_s) << u"7,6"_s << u"7,6"_s;
    QTest::newRow("null") << 2 << QVariant() << QString() << QString();
}

void TestNumberEntry::storedValuesShown()
{
    QFETCH(int, decimals);
    QFETCH(QVariant, value);
    QFETCH(QString, shown);
    QFETCH(QString, typing);
    const NumberEntry field(decimals);
    QCOMPARE(field.display(value), shown);
    QCOMPARE(field.editText(value), typing);
    // Reading the shown text back gives the same figure.
    const NumberEntry anySign(decimals, true);
    if (!value.isNull())
        QCOMPARE(anySign.display(anySign.stored(anySign.read(shown))), shown);
}

QTEST_APPLESS_MAIN(TestNumberEntry)
#include "tst_numberentry.moc"
