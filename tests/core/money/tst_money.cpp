#include "core/money/money.h"
#include "core/money/rate.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

Decimal dec(const QString &text)
{
    const std::optional<Decimal> d = Decimal::fromText(text);
    if (!d)
        qFatal("not decimal text: %s", qPrintable(text));
    return *d;
}

} // namespace

class TestMoney : public QObject
{
    Q_OBJECT
private slots:
    void roundsHalfAwayFromZero_data();
    void roundsHalfAwayFromZero();
    void brazilianText_data();
    void brazilianText();
    void decimalText_data();
    void decimalText();
    void arithmeticIsExact();
    void ratesAreExact_data();
    void ratesAreExact();
    void fromVariant_data();
    void fromVariant();
    void division_data();
    void division();
};

// Exact decimal text to the cent: the halves a double holds a hair below or above
// the half are decided on the decimal digits.
void TestMoney::roundsHalfAwayFromZero_data()
{
    QTest::addColumn<QString>("exact");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("1.005") << u"1.005"_s << qint64(101);
    QTest::newRow("2.675") << u"2.675"_s << qint64(268);
    QTest::newRow("-1.005") << u"-1.005"_s << qint64(-101);
    QTest::newRow("16.6665") << u"16.6665"_s << qint64(1667);
    QTest::newRow("81.555") << u"81.555"_s << qint64(8156);
    QTest::newRow("below a half") << u"1.2349999"_s << qint64(123);
    QTest::newRow("1000.00495") << u"1000.00495"_s << qint64(100000);
    QTest::newRow("half a cent") << u"0.005"_s << qint64(1);
    QTest::newRow("below half a cent") << u"0.0049"_s << qint64(0);
    QTest::newRow("tiny negative") << u"-0.004"_s << qint64(0);
    QTest::newRow("whole") << u"12"_s << qint64(1200);
    QTest::newRow("large half") << u"99999999999.995"_s << qint64(10000000000000);
    QTest::newRow("many decimals") << u"0.104999999999999999"_s << qint64(10);
}

void TestMoney::roundsHalfAwayFromZero()
{
    QFETCH(QString, exact);
    QFETCH(qint64, cents);
    QCOMPARE(Money::rounded(dec(exact)).cents(), cents);
    QCOMPARE(Money::fromVariant(exact).cents(), cents);
}

void TestMoney::brazilianText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0,00"_s;
    QTest::newRow("cents") << qint64(7) << u"0,07"_s;
    QTest::newRow("hundreds") << qint64(99999) << u"999,99"_s;
    QTest::newRow("thousand") << qint64(123456) << u"1.234,56"_s;
    QTest::newRow("millions") << qint64(123456780) << u"1.234.567,80"_s;
    QTest::newRow("billions") << qint64(99999999999999) << u"999.999.999.999,99"_s;
    QTest::newRow("negative") << qint64(-50) << u"-0,50"_s;
    QTest::newRow("negative thousands") << qint64(-123456789) << u"-1.234.567,89"_s;
}

void TestMoney::brazilianText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    QCOMPARE(Money::fromCents(cents).toString(), text);
}

// What is stored and bound to statements reads back as the same amount.
void TestMoney::decimalText_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0.00"_s;
    QTest::newRow("cents") << qint64(5) << u"0.05"_s;
    QTest::newRow("negative cents") << qint64(-5) << u"-0.05"_s;
    QTest::newRow("thousands") << qint64(150000) << u"1500.00"_s;
    QTest::newRow("largest column value") << qint64(9999999999999) << u"99999999999.99"_s;
}

void TestMoney::decimalText()
{
    QFETCH(qint64, cents);
    QFETCH(QString, text);
    const Money m = Money::fromCents(cents);
    QCOMPARE(m.toDecimalText(), text);
    QCOMPARE(Money::fromVariant(text), m);
}

void TestMoney::arithmeticIsExact()
{
    // 0.1 + 0.2 is 0.30000000000000004 in binary.
    QCOMPARE(Money::fromCents(10) + Money::fromCents(20), Money::fromCents(30));
    // Ten thousand one-cent receipts add to 100,00 exactly.
    Money total;
    for (int i = 0; i < 10000; ++i)
        total += Money::fromCents(1);
    QCOMPARE(total, Money::fromCents(10000));
    QCOMPARE(total.toString(), u"100,00"_s);
    QVERIFY(Money::fromCents(-1) < Money());
    QCOMPARE(dec(u"1.50"_s), dec(u"1.5"_s));
    QVERIFY(dec(u"10.00275"_s) > dec(u"10"_s));
    QCOMPARE((dec(u"2643.70"_s) * dec(u"0.15"_s) - dec(u"315"_s)).toText(), u"81.5550"_s);
}

void TestMoney::ratesAreExact_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("rate"); // percent, as stored
    QTest::addColumn<QString>("product");
    QTest::newRow("15 % of 2.643,70") << qint64(264370) << u"15.00"_s << u"396.555"_s;
    QTest::newRow("7,5 % of 2.562,17") << qint64(256217) << u"7.50"_s << u"192.16275"_s;
    QTest::newRow("27,5 % of 0,01") << qint64(1) << u"27.5"_s << u"0.00275"_s;
    QTest::newRow("22,5 % of 4.190,00") << qint64(419000) << u"22.50"_s << u"942.75"_s;
    QTest::newRow("thousandths of a percent") << qint64(100000) << u"0.125"_s << u"1.25"_s;
}

void TestMoney::ratesAreExact()
{
    QFETCH(qint64, cents);
    QFETCH(QString, rate);
    QFETCH(QString, product);
    bool ok = false;
    const Rate r = Rate::fromVariant(rate, &ok);
    QVERIFY(ok);
    QCOMPARE(Money::fromCents(cents) * r, dec(product));
}

void TestMoney::fromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("null reads as 0") << QVariant() << true << qint64(0);
    QTest::newRow("null text reads as 0") << QVariant(QMetaType::fromType<QString>()) << true << qint64(0);
    QTest::newRow("decimal text") << QVariant(u"1234.56"_s) << true << qint64(123456);
    QTest::newRow("whole number") << QVariant(12) << true << qint64(1200);
    QTest::newRow("money") << QVariant::fromValue(Money::fromCents(7)) << true << qint64(7);
    QTest::newRow("decimal") << QVariant::fromValue(dec(u"0.125"_s)) << true << qint64(13);
    QTest::newRow("a double is no money") << QVariant(0.1) << false << qint64(0);
    QTest::newRow("a rate is no money") << QVariant::fromValue(Rate::percent(5)) << false << qint64(0);
    QTest::newRow("Brazilian text is for typing, not storage") << QVariant(u"1.234,56"_s) << false << qint64(0);
    QTest::newRow("letters") << QVariant(u"abc"_s) << false << qint64(0);
}

void TestMoney::fromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(bool, ok);
    QFETCH(qint64, cents);
    bool read = !ok;
    QCOMPARE(Money::fromVariant(value, &read).cents(), cents);
    QCOMPARE(read, ok);
}

void TestMoney::division_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("quotient");
    QTest::newRow("thirds") << u"100"_s << u"3"_s << 2 << u"33.33"_s;
    QTest::newRow("two thirds") << u"2"_s << u"3"_s << 4 << u"0.6667"_s;
    QTest::newRow("negative half") << u"-1"_s << u"8"_s << 2 << u"-0.13"_s;
    QTest::newRow("by a negative") << u"1"_s << u"-8"_s << 2 << u"-0.13"_s;
    QTest::newRow("by a decimal") << u"10"_s << u"0.4"_s << 0 << u"25"_s;
}

void TestMoney::division()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(int, decimals);
    QFETCH(QString, quotient);
    QCOMPARE(dec(a).divided(dec(b), decimals).toText(), quotient);
}

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
