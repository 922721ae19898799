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
    QTest::addColumn<QString>("value"); // exact decimal text, rounded to the cent as Money
    QTest::addColumn<QString>("words");

    QTest::newRow("2.305,35") << u"2305.35"_s << u"dois mil, trezentos e cinco reais e trinta e cinco centavos"_s;
    QTest::newRow("1.234.567,89")
        << u"1234567.89"_s
        << u"um milhão, duzentos e trinta e quatro mil, quinhentos e sessenta e sete reais e oitenta e nove centavos"_s;
    QTest::newRow("1.000.000,50") << u"1000000.50"_s << u"um milhão de reais e cinquenta centavos"_s;

    QTest::newRow("0,01") << u"0.01"_s << u"um centavo"_s;
    QTest::newRow("0,10") << u"0.10"_s << u"dez centavos"_s;
    QTest::newRow("0,11") << u"0.11"_s << u"onze centavos"_s;
    QTest::newRow("0,50") << u"0.50"_s << u"cinquenta centavos"_s;
    QTest::newRow("1,00") << u"1.0"_s << u"um real"_s;
    QTest::newRow("1,01") << u"1.01"_s << u"um real e um centavo"_s;
    QTest::newRow("2,00") << u"2.0"_s << u"dois reais"_s;
    QTest::newRow("3,14") << u"3.14"_s << u"três reais e quatorze centavos"_s;
    QTest::newRow("10,00") << u"10.0"_s << u"dez reais"_s;
    QTest::newRow("11,00") << u"11.0"_s << u"onze reais"_s;
    QTest::newRow("15,00") << u"15.0"_s << u"quinze reais"_s;
    QTest::newRow("21,00") << u"21.0"_s << u"vinte e um reais"_s;
    QTest::newRow("100,00") << u"100.0"_s << u"cem reais"_s;
    QTest::newRow("101,00") << u"101.0"_s << u"cento e um reais"_s;
    QTest::newRow("110,00") << u"110.0"_s << u"cento e dez reais"_s;
    QTest::newRow("119,00") << u"119.0"_s << u"cento e dezenove reais"_s;
    QTest::newRow("1.000,00") << u"1000.0"_s << u"um mil reais"_s;
    QTest::newRow("1.001,00") << u"1001.0"_s << u"um mil e um reais"_s;
    QTest::newRow("1.100,00") << u"1100.0"_s << u"um mil e cem reais"_s;
    QTest::newRow("1.101,00") << u"1101.0"_s << u"um mil, cento e um reais"_s;
    QTest::newRow("100.000,00") << u"100000.0"_s << u"cem mil reais"_s;
    QTest::newRow("1.000.001,00") << u"1000001.0"_s << u"um milhão e um reais"_s;
    QTest::newRow("1.001.000,00") << u"1001000.0"_s << u"um milhão e um mil reais"_s;
    QTest::newRow("2.000.100,00") << u"2000100.0"_s << u"dois milhões e cem reais"_s;
    QTest::newRow("2.000.101,00") << u"2000101.0"_s << u"dois milhões, cento e um reais"_s;
    QTest::newRow("1.000.000.000,00") << u"1000000000"_s << u"um bilhão de reais"_s;
    QTest::newRow("1.001.000.000,00") << u"1001000000.0"_s << u"um bilhão e um milhão de reais"_s;
    QTest::newRow("1.101.000.000,00") << u"1101000000.0"_s << u"um bilhão, cento e um milhões de reais"_s;
    QTest::newRow("1.000.000.005,00") << u"1000000005.0"_s << u"um bilhão e cinco reais"_s;

    // Joiners the tables above leave out.
    QTest::newRow("millions then thousands") << u"1002003000.0"_s << u"um bilhão, dois milhões e três mil reais"_s;
    QTest::newRow("whole hundreds of millions, then units")
        << u"1200000001.0"_s << u"um bilhão, duzentos milhões e um reais"_s;
    QTest::newRow("broken hundreds of thousands") << u"1101000.0"_s << u"um milhão, cento e um mil reais"_s;
    QTest::newRow("whole hundreds of thousands") << u"1200000.0"_s << u"um milhão e duzentos mil reais"_s;
    QTest::newRow("thousands and whole hundreds")
        << u"5040300.07"_s << u"cinco milhões, quarenta mil e trezentos reais e sete centavos"_s;
    QTest::newRow("largest")
        << u"999999999999.99"_s
        << u"novecentos e noventa e nove bilhões, novecentos e noventa e nove milhões, novecentos e noventa "
           u"e nove mil, novecentos e noventa e nove reais e noventa e nove centavos"_s;

    // Amounts a double cannot hold exactly.
    QTest::newRow("0,29") << u"0.29"_s << u"vinte e nove centavos"_s;
    QTest::newRow("1.000.000,01") << u"1000000.01"_s << u"um milhão de reais e um centavo"_s;
    QTest::newRow("4,35") << u"4.35"_s << u"quatro reais e trinta e cinco centavos"_s;
    QTest::newRow("1,005") << u"1.005"_s << u"um real e um centavo"_s;
    QTest::newRow("1,999 rounds to two reais") << u"1.999"_s << u"dois reais"_s;
    QTest::newRow("0,994 rounds to 99 cents") << u"0.994"_s << u"noventa e nove centavos"_s;

    QTest::newRow("zero") << u"0.0"_s << QString();
    QTest::newRow("rounds to zero") << u"0.004"_s << QString();
    QTest::newRow("one trillion") << u"1000000000000"_s << QString();
    QTest::newRow("rounds up to one trillion") << u"999999999999.995"_s << QString();
    QTest::newRow("negative") << u"-2305.35"_s << QString();
}

void TestExtenso::text()
{
    QFETCH(QString, value);
    QFETCH(QString, words);
    const std::optional<Decimal> exact = Decimal::fromText(value);
    QVERIFY(exact);
    Extenso e;
    e.setValue(Money::rounded(*exact));
    QCOMPARE(e.text(), words);
    QCOMPARE(Extenso::words(Money::rounded(*exact)), words);
}

void TestExtenso::startsEmpty()
{
    const Extenso e;
    QCOMPARE(e.value(), Money());
    QCOMPARE(e.text(), QString());
    QCOMPARE(e.currency(), (QStringList{u"real"_s, u"reais"_s, u"centavo"_s, u"centavos"_s}));
}

void TestExtenso::settingValues()
{
    Extenso e;
    e.setValue(Money::fromCents(230535));
    const QString words = e.text();
    QVERIFY(!words.isEmpty());
    e.setValue(Money::fromCents(230535));
    QCOMPARE(e.text(), words);
    e.setValue(Money());
    QCOMPARE(e.value(), Money());
    QCOMPARE(e.text(), QString());
    e.setValue(Money::fromCents(100));
    QCOMPARE(e.text(), u"um real"_s);
}

void TestExtenso::shortCurrencyList()
{
    Extenso e;
    e.setValue(Money::fromCents(201));
    // Setting the names rewrites the text of the value already set.
    e.setCurrency({u"dólar"_s, u"dólares"_s});
    QCOMPARE(e.text(), u"dois dólares e um centavo"_s);
    QCOMPARE(e.currency(), (QStringList{u"dólar"_s, u"dólares"_s, u"centavo"_s, u"centavos"_s}));
    e.setValue(Money::fromCents(102));
    QCOMPARE(e.text(), u"um dólar e dois centavos"_s);
    // Entries past the fourth are ignored.
    e.setCurrency({u"euro"_s, u"euros"_s, u"cêntimo"_s, u"cêntimos"_s, u"extra"_s});
    QCOMPARE(e.currency().size(), 4);
    QCOMPARE(e.text(), u"um euro e dois cêntimos"_s);
    // The same names given to the words of one amount.
    QCOMPARE(Extenso::words(Money::fromCents(201), {u"dólar"_s, u"dólares"_s}), u"dois dólares e um centavo"_s);
}

QTEST_APPLESS_MAIN(TestExtenso)
#include "tst_extenso.moc"
