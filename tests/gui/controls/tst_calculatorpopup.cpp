#include "gui/controls/calculatorpopup.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestCalculatorPopup : public QObject
{
    Q_OBJECT
private slots:
    void countsInExactDecimals_data();
    void countsInExactDecimals();
};

void TestCalculatorPopup::countsInExactDecimals_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0,1 + 0,2") << u"0"_s << QStringList{u","_s, u"1"_s, u"+"_s, u","_s, u"2"_s, u"="_s}
                               << u"0.3"_s << u"0,30"_s;
    QTest::newRow("from the field") << u"1500.00"_s << QStringList{u"-"_s, u"0"_s, u","_s, u"0"_s, u"1"_s, u"="_s}
                                    << u"1499.99"_s << u"1.499,99"_s;
    QTest::newRow("thirds keep ten decimals") << u"100"_s << QStringList{u"/"_s, u"3"_s, u"="_s}
                                              << u"33.3333333333"_s << u"33,3333333333"_s;
    QTest::newRow("division by zero leaves the value") << u"7"_s << QStringList{u"/"_s, u"0"_s, u"="_s}
                                                       << u"7"_s << u"7,00"_s;
    QTest::newRow("product") << u"2643.70"_s << QStringList{u"*"_s, u"0"_s, u","_s, u"1"_s, u"5"_s, u"="_s}
                             << u"396.5550"_s << u"396,5550"_s;
    QTest::newRow("clear") << u"12"_s << QStringList{u"C"_s} << u"0"_s << u"0,00"_s;
}

void TestCalculatorPopup::countsInExactDecimals()
{
    QFETCH(QString, start);
    QFETCH(QStringList, keys);
    QFETCH(QString, result);
    QFETCH(QString, shown);
    CalculatorPopup popup(Decimal::fromText(start).value());
    for (const QString &k : keys)
        popup.press(k);
    QCOMPARE(popup.result(), Decimal::fromText(result).value());
    QCOMPARE(popup.displayText(), shown);
}

QTEST_MAIN(TestCalculatorPopup)
#include "tst_calculatorpopup.moc"
