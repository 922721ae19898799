#include "core/text/format.h"

#include <QTest>


using namespace Qt::StringLiterals;

class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    void storedNumbers_data();
    void storedNumbers();
    void dates_data();
    void dates();
    void applyMask_data();
    void applyMask();
    void stripMask_data();
    void stripMask();
};

// Report and grid text of stored values: money as 1.234,56, numbers as they are.
void TestFormat::storedNumbers_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("money");
    QTest::addColumn<QString>("number");
    QTest::newRow("decimal text") << QVariant(u"1234567.80"_s) << u"1.234.567,80"_s << u"1.234.567,8"_s;
    QTest::newRow("whole count") << QVariant(u"2.00"_s) << u"2,00"_s << u"2"_s;
    QTest::newRow("half") << QVariant(u"1.50"_s) << u"1,50"_s << u"1,5"_s;
    QTest::newRow("more decimals, half away from zero") << QVariant(u"-1.005"_s) << u"-1,01"_s << u"-1,005"_s;
    QTest::newRow("negative zero") << QVariant(u"-0.004"_s) << u"0,00"_s << u"-0,004"_s;
    QTest::newRow("money value") << QVariant::fromValue(Money::fromCents(-50)) << u"-0,50"_s << u"-0,5"_s;
    QTest::newRow("whole number") << QVariant(7) << u"7,00"_s << u"7"_s;
    QTest::newRow("null") << QVariant() << QString() << QString();
    // Not an exact number: shown as it is, never as a made-up 0,00.
    QTest::newRow("text") << QVariant(u"abc"_s) << u"abc"_s << u"abc"_s;
}

void TestFormat::storedNumbers()
{
    QFETCH(QVariant, value);
    QFETCH(QString, money);
    QFETCH(QString, number);
    QCOMPARE(Format::money(value), money);
    QCOMPARE(Format::number(value), number);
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
