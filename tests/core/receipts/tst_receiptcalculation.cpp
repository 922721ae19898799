#include "core/receipts/receiptcalculation.h"

#include <QTest>
#include <QVariantMap>

#include <functional>

using namespace Qt::StringLiterals;
using Input = ReceiptCalculation::Input;
using Result = ReceiptCalculation::Result;
using Parameters = ReceiptCalculation::Parameters;

Q_DECLARE_METATYPE(ReceiptCalculation::Input)
Q_DECLARE_METATYPE(ReceiptCalculation::Result)

namespace {

Decimal d(const char *text)
{
    return Decimal::fromText(QString::fromLatin1(text)).value();
}

Money m(const char *text)
{
    return Money::rounded(d(text));
}

Rate pct(const char *text)
{
    return Rate::fromVariant(QString::fromLatin1(text));
}

// ISS, Adiantamentos, INSS, IRPF, Liquido.
Result res(const char *iss, const char *adiantamentos, const char *inss, const char *irpf, const char *liquido)
{
    return Result{m(iss), m(adiantamentos), m(inss), m(irpf), m(liquido)};
}

// The five income-tax brackets: limits, rates and deductions.
void setBrackets(Parameters &p, const char *const valor[5], const char *const aliquota[5],
                 const char *const deducao[5])
{
    for (int i = 0; i < 5; ++i) {
        p.IRValor[i] = m(valor[i]);
        p.IRAliquota[i] = pct(aliquota[i]);
        p.IRDeducao[i] = m(deducao[i]);
    }
}

// ISS 5 %, INSS ceiling 4,000.00 at 11 % (20 % for exempt organizations), 170.00
// per dependant, and the five income-tax brackets of the published example.
Parameters exampleParameters()
{
    Parameters p;
    p.ISS = pct("5");
    p.INSSMax = m("4000");
    p.INSSAliquota1 = pct("11");
    p.INSSAliquota2 = pct("20");
    p.IRDependente = m("170");
    const char *const valor[5] = {"1700", "2500", "3400", "4200", "4200"};
    const char *const aliquota[5] = {"0", "7.5", "15", "22.5", "27.5"};
    const char *const deducao[5] = {"0", "127.5", "315", "570", "780"};
    setBrackets(p, valor, aliquota, deducao);
    return p;
}

// The first-run tables: bracket 2 up to 2.826,65 at 7,5 % less 182,16.
Parameters firstRunParameters()
{
    Parameters p = exampleParameters();
    p.INSSMax = m("8475.55");
    p.IRDependente = m("189.59");
    const char *const valor[5] = {"2428.80", "2826.65", "3751.05", "4664.68", "4664.68"};
    const char *const aliquota[5] = {"0", "7.5", "15", "22.5", "27.5"};
    const char *const deducao[5] = {"0", "182.16", "394.16", "675.49", "908.73"};
    setBrackets(p, valor, aliquota, deducao);
    return p;
}

// The first receipt of the month: 2,800.00 gross, a worker with one dependant and
// no ISS enrolment, an organization that is not exempt.
Input firstReceipt(const std::function<void(Input &)> &change = {})
{
    Input in;
    in.Bruto = m("2800");
    in.DESCDependentes = d("1");
    in.IsentaINSS = u"N"_s;
    in.parameters = exampleParameters();
    if (change)
        change(in);
    return in;
}

// The second receipt of that month: 2,000.00 gross after the first one.
Input secondReceipt(const std::function<void(Input &)> &change = {})
{
    return firstReceipt([&](Input &in) {
        in.Bruto = m("2000");
        in.TBruto = m("2800");
        in.TINSS = m("308");
        in.TIRPF = m("46.65");
        if (change)
            change(in);
    });
}

// Only income tax: the worker pays his own ISS, INSS was collected elsewhere and
// there are no dependants, so the income-tax base is the gross amount.
Input incomeTaxOnly(const char *bruto, const Parameters &parameters = exampleParameters())
{
    return firstReceipt([&](Input &in) {
        in.parameters = parameters;
        in.Bruto = m(bruto);
        in.ISSNumero = u"1"_s;
        in.INSS_Rec = in.parameters.INSSMax + m("0.01");
        in.DESCDependentes = Decimal();
    });
}

} // namespace

class TestReceiptCalculation : public QObject
{
    Q_OBJECT
private slots:
    void calculate_data();
    void calculate();
    void inssEmpresa_data();
    void inssEmpresa();
    void parametersFromRow();
};

void TestReceiptCalculation::calculate_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<Result>("expected"); // ISS, Adiantamentos, INSS, IRPF, Liquido

    QTest::newRow("worked example, first receipt") << firstReceipt() << res("140", "0", "308", "46.65", "2305.35");
    QTest::newRow("worked example, second receipt")
        << secondReceipt() << res("100", "2800", "132", "326.10", "1441.90");
    QTest::newRow("stale other values replaced by the month's")
        << firstReceipt([](Input &in) { in.Adiantamentos = m("999"); }) << res("140", "0", "308", "46.65", "2305.35");
    QTest::newRow("browsing keeps other values")
        << secondReceipt([](Input &in) {
               in.browsing = true;
               in.Adiantamentos = m("1234");
           })
        << res("100", "1234", "47.74", "44.59", "1807.67");

    // INSS: base collected elsewhere, the ceiling and what the month already withheld.
    QTest::newRow("INSS_Rec above INSSMax: no INSS, month INSS still off the base")
        << firstReceipt([](Input &in) {
               in.INSS_Rec = m("4500");
               in.TBruto = m("1000");
               in.TINSS = m("110");
           })
        << res("140", "1000", "0", "222", "2438");
    QTest::newRow("INSS_Rec equal to INSSMax")
        << firstReceipt([](Input &in) { in.INSS_Rec = m("4000"); }) << res("140", "0", "0", "79.50", "2580.50");
    QTest::newRow("INSS_Rec below INSSMax, capped")
        << firstReceipt([](Input &in) { in.INSS_Rec = m("3000"); }) << res("140", "0", "110", "63", "2487");
    QTest::newRow("month base exactly at the ceiling")
        << firstReceipt([](Input &in) {
               in.TBruto = m("700");
               in.INSS_Rec = m("500");
               in.TINSS = m("77");
           })
        << res("140", "700", "308", "126.75", "2225.25");
    QTest::newRow("month INSS equal to the due")
        << secondReceipt([](Input &in) { in.TINSS = m("440"); }) << res("100", "2800", "0", "326.10", "1573.90");
    QTest::newRow("month INSS above the due, never negative")
        << secondReceipt([](Input &in) { in.TINSS = m("500"); }) << res("100", "2800", "0", "312.60", "1587.40");

    // Only "S" exempts.
    QTest::newRow("exempt S") << firstReceipt([](Input &in) { in.IsentaINSS = u"S"_s; })
                              << res("140", "0", "560", "27.75", "2072.25");
    for (const QString &flag : {u"s"_s, QString(), u"F"_s, u" S"_s})
        QTest::addRow("not exempt '%s'", qPrintable(flag))
            << firstReceipt([&](Input &in) { in.IsentaINSS = flag; }) << res("140", "0", "308", "46.65", "2305.35");

    QTest::newRow("worker pays his own ISS")
        << firstReceipt([](Input &in) { in.ISSNumero = u"12345"_s; }) << res("0", "0", "308", "46.65", "2445.35");

    // Income-tax brackets. The example table meets itself at every limit, so these
    // rows lower the third bracket's deduction to tell the brackets apart.
    const auto steppedTable = [](Input &in) { in.parameters.IRDeducao[2] = m("300"); };
    QTest::newRow("base exactly at IR2Valor: bracket 2")
        << firstReceipt([&](Input &in) {
               steppedTable(in);
               in.Bruto = m("3000");
           })
        << res("150", "0", "330", "60", "2460");
    QTest::newRow("base a cent above IR2Valor: bracket 3")
        << firstReceipt([&](Input &in) {
               steppedTable(in);
               in.Bruto = m("3000");
               in.DESCDependentes = d("0");
               in.PensaoPaga = m("169.99");
           })
        << res("150", "0", "330", "75", "2445");
    // These amounts sum to exactly 2,826.65, the limit (2,826.6500000000005 in binary).
    QTest::newRow("base at the limit through binary noise")
        << firstReceipt([](Input &in) {
               in.parameters.IRValor[1] = m("2826.65");
               in.parameters.IRDependente = m("189.59");
               in.Bruto = m("2982.26");
               in.TBruto = m("669.97");
               in.TINSS = m("533.03");
               in.PensaoPaga = m("102.96");
               in.INSS_Rec = m("5000");
           })
        << res("149.11", "669.97", "0", "84.50", "2748.65");
    QTest::newRow("base below zero")
        << firstReceipt([](Input &in) { in.PensaoPaga = m("3000"); }) << res("140", "0", "308", "0", "2352");
    QTest::newRow("base above the top bracket")
        << firstReceipt([](Input &in) {
               in.Bruto = m("4670");
               in.INSS_Rec = m("4500");
           })
        << res("233.50", "0", "0", "457.50", "3979");
    const auto gapAbove = [](Input &in) {
        in.parameters.IRValor[4] = m("5000");
        in.INSS_Rec = m("4500");
    };
    QTest::newRow("IR5Valor above IR4Valor, base between them")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = m("4670");
           })
        << res("233.50", "0", "0", "0", "4436.50");
    QTest::newRow("IR5Valor above IR4Valor, base exactly at IR5Valor")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = m("5170");
           })
        << res("258.50", "0", "0", "0", "4911.50");
    QTest::newRow("IR5Valor above IR4Valor, base above both")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = m("5270");
           })
        << res("263.50", "0", "0", "622.50", "4384");

    // The month's tax is 46.65 here; what is left is withheld only above 10.00.
    QTest::newRow("left 10.00: not withheld")
        << firstReceipt([](Input &in) { in.TIRPF = m("36.65"); }) << res("140", "0", "308", "0", "2352");
    QTest::newRow("left 10.01: withheld")
        << firstReceipt([](Input &in) { in.TIRPF = m("36.64"); }) << res("140", "0", "308", "10.01", "2341.99");
    QTest::newRow("month already withheld more")
        << firstReceipt([](Input &in) { in.TIRPF = m("100"); }) << res("140", "0", "308", "0", "2352");

    // The larger alimony is deducted once.
    QTest::newRow("own alimony larger")
        << firstReceipt([](Input &in) {
               in.PensaoPaga = m("100");
               in.TPensao = m("30");
           })
        << res("140", "0", "308", "39.15", "2312.85");
    QTest::newRow("earlier alimony larger")
        << firstReceipt([](Input &in) {
               in.PensaoPaga = m("30");
               in.TPensao = m("100");
           })
        << res("140", "0", "308", "39.15", "2312.85");

    QTest::newRow("no dependants")
        << firstReceipt([](Input &in) { in.DESCDependentes = d("0"); }) << res("140", "0", "308", "59.40", "2292.60");
    QTest::newRow("negative dependants deduct nothing")
        << firstReceipt([](Input &in) { in.DESCDependentes = d("-1"); }) << res("140", "0", "308", "59.40", "2292.60");
    QTest::newRow("two dependants")
        << firstReceipt([](Input &in) { in.DESCDependentes = d("2"); }) << res("140", "0", "308", "33.90", "2318.10");

    // Unrounded, 16.6665 and 36.6663 print as 16,67 and 36,67 beside a net of 280,00.
    QTest::newRow("amounts rounded to the cent")
        << firstReceipt([](Input &in) { in.Bruto = m("333.33"); }) << res("16.67", "0", "36.67", "0", "279.99");

    // Exact decimals. 2.643,70 at 15 % less 315,00 is 81,555; in binary the
    // product is 396,55499999999995 and the tax came out 81,55.
    QTest::newRow("81,555 rounds half up") << incomeTaxOnly("2643.70") << res("0", "0", "0", "81.56", "2562.14");
    // R = 2.562,17 at 7,5 % less 182,16 = 10,00275: above the floor, so withheld,
    // rounded to 10,00 only after the floor was decided.
    QTest::newRow("R 10,00275 is above 10,00")
        << incomeTaxOnly("2562.17", firstRunParameters()) << res("0", "0", "0", "10.00", "2552.17");
    QTest::newRow("R 10,005 withheld as 10,01") << incomeTaxOnly("1833.40") << res("0", "0", "0", "10.01", "1823.39");
    // Half-cent taxes in each bracket, and in ISS and INSS.
    QTest::newRow("half cent, bracket 2") << incomeTaxOnly("1833.80") << res("0", "0", "0", "10.04", "1823.76");
    QTest::newRow("half cent, bracket 3") << incomeTaxOnly("2500.10") << res("0", "0", "0", "60.02", "2440.08");
    QTest::newRow("half cent, bracket 4") << incomeTaxOnly("3400.20") << res("0", "0", "0", "195.05", "3205.15");
    QTest::newRow("half cent, bracket 5") << incomeTaxOnly("4200.20") << res("0", "0", "0", "375.06", "3825.14");
    QTest::newRow("half cent, ISS 5 % of 2,30")
        << firstReceipt([](Input &in) { in.Bruto = m("2.30"); }) << res("0.12", "0", "0.25", "0", "1.93");
    QTest::newRow("half cent, INSS 11 % of 1.234,50")
        << firstReceipt([](Input &in) {
               in.Bruto = m("1234.50");
               in.ISSNumero = u"1"_s;
           })
        << res("0", "0", "135.80", "0", "1098.70");
    QTest::newRow("half cent, INSS less the month's")
        << firstReceipt([](Input &in) {
               in.Bruto = m("1234.50");
               in.ISSNumero = u"1"_s;
               in.TINSS = m("35.79");
           })
        << res("0", "0", "100.01", "0", "1134.49");
    // A dependant count stored with decimals deducts exactly that share.
    QTest::newRow("one and a half dependants")
        << firstReceipt([](Input &in) { in.DESCDependentes = d("1.5"); }) << res("140", "0", "308", "40.28", "2311.72");
}

void TestReceiptCalculation::calculate()
{
    QFETCH(Input, input);
    QFETCH(Result, expected);
    const Result r = ReceiptCalculation::calculate(input);
    QCOMPARE(r.ISS.toString(), expected.ISS.toString());
    QCOMPARE(r.Adiantamentos.toString(), expected.Adiantamentos.toString());
    QCOMPARE(r.INSS.toString(), expected.INSS.toString());
    QCOMPARE(r.IRPF.toString(), expected.IRPF.toString());
    QCOMPARE(r.Liquido.toString(), expected.Liquido.toString());
    // What the receipt prints must add up.
    QCOMPARE(r.Liquido, input.Bruto - r.ISS - r.IRPF - r.INSS);
}

void TestReceiptCalculation::inssEmpresa_data()
{
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("isentaINSS");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first receipt") << u"2800"_s << u"N"_s << u"560,00"_s;
    QTest::newRow("second receipt") << u"2000"_s << u"N"_s << u"400,00"_s;
    QTest::newRow("exempt") << u"2800"_s << u"S"_s << u"308,00"_s;
    QTest::newRow("lower-case s") << u"2800"_s << u"s"_s << u"560,00"_s;
    QTest::newRow("empty") << u"2800"_s << QString() << u"560,00"_s;
    QTest::newRow("cents") << u"333.33"_s << u"N"_s << u"66,67"_s;
    QTest::newRow("half a cent, exempt") << u"1.05"_s << u"S"_s << u"0,12"_s;
    QTest::newRow("half a cent, 11 % of 1.234,50") << u"1234.50"_s << u"S"_s << u"135,80"_s;
}

void TestReceiptCalculation::inssEmpresa()
{
    QFETCH(QString, bruto);
    QFETCH(QString, isentaINSS);
    QFETCH(QString, expected);
    QCOMPARE(ReceiptCalculation::inssEmpresa(Money::fromVariant(bruto), isentaINSS).toString(), expected);
}

// Each column of the row, as the database gives it, must land in its own field.
void TestReceiptCalculation::parametersFromRow()
{
    QVariantMap row;
    int next = 1;
    const QStringList columns = {u"ISS"_s, u"INSSMax"_s, u"INSSAliquota1"_s, u"INSSAliquota2"_s,
                                 u"IRDependente"_s, u"IR1Valor"_s, u"IR1Aliquota"_s, u"IR1Deducao"_s,
                                 u"IR2Valor"_s, u"IR2Aliquota"_s, u"IR2Deducao"_s, u"IR3Valor"_s,
                                 u"IR3Aliquota"_s, u"IR3Deducao"_s, u"IR4Valor"_s, u"IR4Aliquota"_s,
                                 u"IR4Deducao"_s, u"IR5Valor"_s, u"IR5Aliquota"_s, u"IR5Deducao"_s};
    for (const QString &c : columns)
        row.insert(c, u"%1.05"_s.arg(next++));
    QStringList asked;
    const Parameters p = Parameters::fromValues([&](const QString &column) {
        asked << column;
        return row.value(column);
    });
    const auto money = [](int whole) { return Money::fromCents(whole * 100 + 5); };
    const auto rate = [](int whole) { return Rate::fromThousandths(whole * 1000 + 50); };
    QCOMPARE(p.ISS, rate(1));
    QCOMPARE(p.INSSMax, money(2));
    QCOMPARE(p.INSSAliquota1, rate(3));
    QCOMPARE(p.INSSAliquota2, rate(4));
    QCOMPARE(p.IRDependente, money(5));
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(p.IRValor[i], money(6 + 3 * i));
        QCOMPARE(p.IRAliquota[i], rate(7 + 3 * i));
        QCOMPARE(p.IRDeducao[i], money(8 + 3 * i));
    }
    asked.sort();
    QStringList expected = columns;
    expected.sort();
    QCOMPARE(asked, expected);
    // A null column is 0.
    QCOMPARE(Parameters::fromValues([](const QString &) { return QVariant(); }).INSSMax, Money());
}

QTEST_APPLESS_MAIN(TestReceiptCalculation)
#include "tst_receiptcalculation.moc"
