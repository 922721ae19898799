#include "core/money/extenso.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestExtenso : public QObject
{
    Q_OBJECT
private slots:
    void text_data();
    void text();
    void startsEmpty();
    void settingValues();
    void shortCurrencyList();
};

void TestExtenso::text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("words");

    QTest::newRow("2.305,35") << 2305.35 << u"dois mil, trezentos e cinco reais e trinta e cinco centavos"_s;
    QTest::newRow("1.234.567,89")
        << 1234567.89
        << u"um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e nove centavos"_s;
    QTest::newRow("1.000.000,50") << 1000000.50 << u"um milhão de reais e cinquenta centavos"_s;

    QTest::newRow("0,01") << 0.01 << u"um centavo"_s;
    QTest::newRow("0,10") << 0.10 << u"dez centavos"_s;
    QTest::newRow("0,11") << 0.11 << u"onze centavos"_s;
    QTest::newRow("0,50") << 0.50 << u"cinquenta centavos"_s;
    QTest::newRow("1,00") << 1.0 << u"um real"_s;
    QTest::newRow("1,01") << 1.01 << u"um real e um centavo"_s;
    QTest::newRow("2,00") << 2.0 << u"dois reais"_s;
    QTest::newRow("3,14") << 3.14 << u"três reais e quatorze centavos"_s;
    QTest::newRow("10,00") << 10.0 << u"dez reais"_s;
    QTest::newRow("11,00") << 11.0 << u"onze reais"_s;
    QTest::newRow("15,00") << 15.0 << u"quinze reais"_s;
    QTest::newRow("21,00") << 21.0 << u"vinte e um reais"_s;
    QTest::newRow("100,00") << 100.0 << u"cem reais"_s;
    QTest::newRow("101,00") << 101.0 << u"cento e um reais"_s;
    QTest::newRow("110,00") << 110.0 << u"cento e dez reais"_s;
    QTest::newRow("119,00") << 119.0 << u"cento e dezenove reais"_s;
    QTest::newRow("1.000,00") << 1000.0 << u"um mil reais"_s;
    QTest::newRow("1.001,00") << 1001.0 << u"um mil e um reais"_s;
    QTest::newRow("1.100,00") << 1100.0 << u"um mil e cem reais"_s;
    QTest::newRow("1.101,00") << 1101.0 << u"um mil, cento e um reais"_s;
    QTest::newRow("100.000,00") << 100000.0 << u"cem mil reais"_s;
    QTest::newRow("1.000.001,00") << 1000001.0 << u"um milhão e um reais"_s;
    QTest::newRow("1.001.000,00") << 1001000.0 << u"um milhão e um mil reais"_s;
    QTest::newRow("2.000.100,00") << 2000100.0 << u"dois milhões e cem reais"_s;
    QTest::newRow("2.000.101,00") << 2000101.0 << u"dois milhões, cento e um reais"_s;
    QTest::newRow("1.000.000.000,00") << 1e9 << u"um bilhão de reais"_s;
    QTest::newRow("1.001.000.000,00") << 1001000000.0 << u"um bilhão e um milhão de reais"_s;
    QTest::newRow("1.101.000.000,00") << 1101000000.0 << u"um bilhão, cento e um milhões de reais"_s;
    QTest::newRow("1.000.000.005,00") << 1000000005.0 << u"um bilhão e cinco reais"_s;

    // Joiners the tables above leave out.
    QTest::newRow("millions then thousands") << 1002003000.0 << u"um bilhão, dois milhões e três mil reais"_s;
    QTest::newRow("whole hundreds of millions, then units")
        << 1200000001.0 << u"um bilhão, duzentos milhões e um reais"_s;
    QTest::newRow("broken hundreds of thousands") << 1101000.0 << u"um milhão, cento e um mil reais"_s;
    QTest::newRow("whole hundreds of thousands") << 1200000.0 << u"um milhão e duzentos mil reais"_s;
    QTest::newRow("thousands and whole hundreds")
        << 5040300.07 << u"cinco milhões, quarenta mil e trezentos reais e sete centavos"_s;
    QTest::newRow("largest")
        << 999999999999.99
        << u"novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e noventa "
           u"e nove mil, novecentos e noventa e nove reais e noventa e nove centavos"_s;

    // The cents the user sees, not those of the binary value.
    QTest::newRow("4,35") << 4.35 << u"quatro reais e trinta e cinco centavos"_s;
    QTest::newRow("1,005") << 1.005 << u"um real e um centavo"_s;
    QTest::newRow("1,999 rounds to two reais") << 1.999 << u"dois reais"_s;
    QTest::newRow("0,994 rounds to 99 cents") << 0.994 << u"noventa e nove centavos"_s;

    QTest::newRow("zero") << 0.0 << QString();
    QTest::newRow("rounds to zero") << 0.004 << QString();
    QTest::newRow("one trillion") << 1e12 << QString();
    QTest::newRow("rounds up to one trillion") << 999999999999.995 << QString();
    QTest::newRow("negative") << -2305.35 << QString();
    QTest::newRow("not a number") << qQNaN() << QString();
}

void TestExtenso::text()
{
    QFETCH(double, value);
    QFETCH(QString, words);
    Extenso e;
    e.setValue(value);
    QCOMPARE(e.text(), words);
}

void TestExtenso::startsEmpty()
{
    const Extenso e;
    QCOMPARE(e.value(), 0.0);
    QCOMPARE(e.text(), QString());
    QCOMPARE(e.currency(), (QStringList{u"real"_s, u"reais"_s, u"centavo"_s, u"centavos"_s}));
}

void TestExtenso::settingValues()
{
    Extenso e;
    e.setValue(2305.35);
    const QString words = e.text();
    QVERIFY(!words.isEmpty());
    e.setValue(2305.35);
    QCOMPARE(e.text(), words);
    e.setValue(0);
    QCOMPARE(e.value(), 0.0);
    QCOMPARE(e.text(), QString());
    e.setValue(1);
    QCOMPARE(e.text(), u"um real"_s);
}

void TestExtenso::shortCurrencyList()
{
    Extenso e;
    e.setValue(2.01);
    // Setting the names rewrites the text of the value already set.
    e.setCurrency({u"dólar"_s, u"dólares"_s});
    QCOMPARE(e.text(), u"dois dólares e um centavo"_s);
    QCOMPARE(e.currency(), (QStringList{u"dólar"_s, u"dólares"_s, u"centavo"_s, u"centavos"_s}));
    e.setValue(1.02);
    QCOMPARE(e.text(), u"um dólar e dois centavos"_s);
    // Entries past the fourth are ignored.
    e.setCurrency({u"euro"_s, u"euros"_s, u"cêntimo"_s, u"cêntimos"_s, u"extra"_s});
    QCOMPARE(e.currency().size(), 4);
    QCOMPARE(e.text(), u"um euro e dois cêntimos"_s);
}

QTEST_APPLESS_MAIN(TestExtenso)
#include "tst_extenso.moc"
