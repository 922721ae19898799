#include "core/text/format.h"

#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    void roundCents_data();
    void roundCents();
    void money_data();
    void money();
    void dates_data();
    void dates();
    void applyMask_data();
    void applyMask();
    void stripMask_data();
    void stripMask();
};

void TestFormat::roundCents_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");
    // Decimal halves stored a hair below the half in binary still round up.
    QTest::newRow("1.005") << 1.005 << 1.01;
    QTest::newRow("2.675") << 2.675 << 2.68;
    QTest::newRow("16.6665") << 16.6665 << 16.67;
    QTest::newRow("-1.005") << -1.005 << -1.01;
    QTest::newRow("5% of 333.33") << 0.05 * 333.33 << 16.67;
    QTest::newRow("binary half 0.125") << 0.125 << 0.13;
    QTest::newRow("a hair over a half") << 8.345 << 8.35;
    QTest::newRow("above a half") << 36.6663 << 36.67;
    QTest::newRow("below a half") << 1.2349999 << 1.23;
    QTest::newRow("tax with binary noise") << 2322 * 0.075 - 127.5 << 46.65;
    // Large amounts must not take a plain fraction for a half.
    QTest::newRow("123456.781") << 123456.781 << 123456.78;
    QTest::newRow("10000.4941") << 10000.4941 << 10000.49;
    QTest::newRow("1000.00495") << 1000.00495 << 1000.0;
    QTest::newRow("999999999.994") << 999999999.994 << 999999999.99;
    QTest::newRow("below half a cent") << 0.0049 << 0.0;
    QTest::newRow("half a cent") << 0.005 << 0.01;
    QTest::newRow("tiny negative") << -0.004 << 0.0;
    QTest::newRow("zero") << 0.0 << 0.0;
}

void TestFormat::roundCents()
{
    QFETCH(double, value);
    QFETCH(double, expected);
    const double r = Format::roundCents(value);
    // Exactly the double nearest to the cent amount, not merely close to it.
    QCOMPARE(qint64(std::llround(r * 100.0)), qint64(std::llround(expected * 100.0)));
    QVERIFY2(r == std::llround(expected * 100.0) / 100.0, qPrintable(QString::number(r, 'g', 17)));
}

void TestFormat::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << u"0,00"_s;
    QTest::newRow("cents") << 0.07 << u"0,07"_s;
    QTest::newRow("hundreds") << 999.99 << u"999,99"_s;
    QTest::newRow("thousand") << 1234.56 << u"1.234,56"_s;
    QTest::newRow("millions") << 1234567.8 << u"1.234.567,80"_s;
    QTest::newRow("billions") << 999999999999.99 << u"999.999.999.999,99"_s;
    QTest::newRow("negative") << -0.5 << u"-0,50"_s;
    QTest::newRow("negative thousands") << -1234567.891 << u"-1.234.567,89"_s;
    QTest::newRow("rounds a half up") << 1.005 << u"1,01"_s;
    QTest::newRow("rounds into a thousand") << 999.995 << u"1.000,00"_s;
    QTest::newRow("large amount not rounded up") << 123456.781 << u"123.456,78"_s;
    QTest::newRow("negative zero") << -0.004 << u"0,00"_s;
    QTest::newRow("large, above half") << 1234567.896 << u"1.234.567,90"_s;
    QTest::newRow("large, half") << 12345.675 << u"12.345,68"_s;
    QTest::newRow("report grand total") << 100283506.004 << u"100.283.506,00"_s;
}

void TestFormat::money()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Format::money(value), expected);
}

void TestFormat::dates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<QString>("shortText");
    QTest::newRow("maio") << QDate(2013, 5, 5) << u"05 de maio de 2013"_s << u"05/05/2013"_s;
    QTest::newRow("janeiro") << QDate(2014, 1, 31) << u"31 de janeiro de 2014"_s << u"31/01/2014"_s;
    QTest::newRow("março") << QDate(2020, 3, 1) << u"01 de março de 2020"_s << u"01/03/2020"_s;
    QTest::newRow("dezembro") << QDate(1999, 12, 25) << u"25 de dezembro de 1999"_s << u"25/12/1999"_s;
    QTest::newRow("invalid") << QDate() << QString() << QString();
}

void TestFormat::dates()
{
    QFETCH(QDate, date);
    QFETCH(QString, longText);
    QFETCH(QString, shortText);
    QCOMPARE(Format::longDate(date), longText);
    QCOMPARE(Format::shortDate(date), shortText);
}

void TestFormat::applyMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cpf") << Format::cpfMask << u"12345678901"_s << u"123.456.789-01"_s;
    QTest::newRow("cnpj") << Format::cnpjMask << u"12345678000195"_s << u"12.345.678/0001-95"_s;
    QTest::newRow("inss") << Format::inssMask << u"12345678901"_s << u"1.234.567.890-1"_s;
    QTest::newRow("cpf short") << Format::cpfMask << u"12345"_s << u"123.45 .   -  "_s;
    QTest::newRow("cnpj empty") << Format::cnpjMask << QString() << u"  .   .   /    -  "_s;
}

void TestFormat::applyMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    QCOMPARE(Format::applyMask(mask, stored), shown);
    QCOMPARE(Format::stripMask(mask, shown), stored);
}

void TestFormat::stripMask_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("cpf plain") << Format::cpfMask << u"52998224725"_s << u"52998224725"_s;
    QTest::newRow("cnpj plain") << Format::cnpjMask << u"11222333000181"_s << u"11222333000181"_s;
    QTest::newRow("cpf underscores") << Format::cpfMask << u"529.982.___-__"_s << u"529982"_s;
    QTest::newRow("cnpj other punctuation") << Format::cnpjMask << u"11 222 333 0001 81"_s
                                            << u"11222333000181"_s;
    // As long as the mask, but not shaped by it: no digit may be lost.
    QTest::newRow("cpf plain padded") << Format::cpfMask << u"52998224725   "_s << u"52998224725"_s;
    QTest::newRow("inss plain padded") << Format::inssMask << u"12345678901    "_s << u"12345678901"_s;
}

void TestFormat::stripMask()
{
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(Format::stripMask(mask, typed), stored);
}

QTEST_APPLESS_MAIN(TestFormat)
#include "tst_format.moc"
