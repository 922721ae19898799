#include "ui/format.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Money as the reports print it: large totals must round like small ones.
class TestFormat : public QObject
{
    Q_OBJECT
private slots:
    void money_data();
    void money();
};

void TestFormat::money_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("zero") << 0.0 << u"0,00"_s;
    QTest::newRow("thousands") << 1234.56 << u"1.234,56"_s;
    QTest::newRow("half cent, stored below") << 1.005 << u"1,01"_s;
    QTest::newRow("half cent, negative") << -0.125 << u"-0,13"_s;
    QTest::newRow("below half") << 135.8016 << u"135,80"_s;
    QTest::newRow("large, below half") << 1234567.891 << u"1.234.567,89"_s;
    QTest::newRow("large, above half") << 1234567.896 << u"1.234.567,90"_s;
    QTest::newRow("large, near a half") << 12345.6740 << u"12.345,67"_s;
    QTest::newRow("large, half") << 12345.675 << u"12.345,68"_s;
    QTest::newRow("grand total") << 100283506.004 << u"100.283.506,00"_s;
}

void TestFormat::money()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(Format::money(value), expected);
}

QTEST_MAIN(TestFormat)
#include "tst_format.moc"
