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

// The first-run tables with the monthly simplified discount and the reduction of
// 2026: none up to 5.000,00 of income, 978,62 - 0,133145 x income up to 7.350,00.
Parameters parameters2026()
{
    Parameters p = firstRunParameters();
    p.IRDescontoSimplificado = m("607.20");
    p.IRReducao = Parameters::Reducao{m("5000"), m("312.89"), m("7350"), m("978.62"), d("0.133145")};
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

// A receipt under the 2026 rules: ISS 5 %, INSS 11 %, no dependants, nothing else
// in the month.
Input receipt2026(const char *bruto, const std::function<void(Input &)> &change = {})
{
    return firstReceipt([&](Input &in) {
        in.parameters = parameters2026();
        in.Bruto = m(bruto);
        in.DESCDependentes = Decimal();
        if (change)
            change(in);
    });
}

// The same receipt with the two rules off, as a database from before them reads.
Input receiptWithoutRules(const char *bruto, const std::function<void(Input &)> &change = {})
{
    return receipt2026(bruto, [&](Input &in) {
        in.parameters.IRDescontoSimplificado.reset();
        in.parameters.IRReducao.reset();
        if (change)
            change(in);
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
    void rulesOf2026FromRow();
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

    // 2026. Up to 5.000,00 the discount of 607,20 beats the INSS and the tax is
    // cut to nothing; 5.000,00 - 607,20 = 4.392,80 is taxed 312,89, the cut itself.
    QTest::newRow("2026: 3.000,00") << receipt2026("3000") << res("150", "0", "330", "0", "2520");
    QTest::newRow("2026: 5.000,00") << receipt2026("5000") << res("250", "0", "550", "0", "4200");
    // Tax 312,89225; the formula gives 312,8936855, more than the tax.
    QTest::newRow("2026: 5.000,01, formula above the tax")
        << receipt2026("5000.01") << res("250", "0", "550", "0", "4200.01");
    // Base 6.000,00 - 660,00 (INSS above the discount) = 5.340,00: 1.468,50 - 908,73
    // = 559,77, less 978,62 - 0,133145 x 6.000,00 = 179,75.
    QTest::newRow("2026: 6.000,00") << receipt2026("6000") << res("300", "0", "660", "380.02", "4659.98");
    // Base 6.541,50: 890,1825 less 978,62 - 978,61575 = 0,00425.
    QTest::newRow("2026: 7.350,00") << receipt2026("7350") << res("367.50", "0", "808.50", "890.18", "5283.82");
    // Base 6.541,51: 890,18525, no cut.
    QTest::newRow("2026: 7.350,01") << receipt2026("7350.01") << res("367.50", "0", "808.50", "890.19", "5283.82");
    // The limit belongs to the cut: with 880,18 already withheld, 0,00425 of cut
    // leaves 9,99825, not above 10,00; a cent more of income leaves 10,00525.
    QTest::newRow("2026: 7.350,00 still cut, seen at the floor")
        << receipt2026("7350", [](Input &in) { in.TIRPF = m("880.18"); })
        << res("367.50", "0", "808.50", "0", "6174");
    QTest::newRow("2026: 7.350,01 not cut, seen at the floor")
        << receipt2026("7350.01", [](Input &in) { in.TIRPF = m("880.18"); })
        << res("367.50", "0", "808.50", "10.01", "6164");
    // A limit typed past the formula's zero: at 7.500,00 it gives -19,9675, which
    // must not add to the tax of 6.675,00 (926,895).
    QTest::newRow("2026: formula below zero adds nothing")
        << receipt2026("7500", [](Input &in) { in.parameters.IRReducao->ParcialAte = m("8000"); })
        << res("375", "0", "825", "926.90", "5373.10");
    QTest::newRow("2026: 10.000,00") << receipt2026("10000") << res("500", "0", "932.31", "1584.88", "6982.81");

    // The cut follows the month's income, not the receipt's. 5.500,00 in a month:
    // base 5.500,00 - 607,20 = 4.892,80: 1.345,52 - 908,73 = 436,79, less 246,3225.
    QTest::newRow("2026: 5.500,00 in one receipt") << receipt2026("5500") << res("275", "0", "605", "190.47", "4429.53");
    QTest::newRow("2026: 2.500,00 after 3.000,00")
        << receipt2026("2500", [](Input &in) {
               in.TBruto = m("3000");
               in.TINSS = m("330");
           })
        << res("125", "3000", "275", "190.47", "1909.53");
    // 7.000,00 in a month: 804,52 less 46,605 = 757,915; 380,02 withheld on the first.
    QTest::newRow("2026: 7.000,00 in one receipt") << receipt2026("7000") << res("350", "0", "770", "757.92", "5122.08");
    QTest::newRow("2026: 1.000,00 after 6.000,00")
        << receipt2026("1000", [](Input &in) {
               in.TBruto = m("6000");
               in.TINSS = m("660");
               in.TIRPF = m("380.02");
           })
        << res("50", "6000", "110", "377.90", "462.10");

    // The discount only where it is larger than the legal deductions.
    // 7.000,00, 3 dependants: 770,00 + 568,77 = 1.338,77; 648,10825 - 46,605.
    QTest::newRow("2026: three dependants keep the legal deductions")
        << receipt2026("7000", [](Input &in) { in.DESCDependentes = d("3"); })
        << res("350", "0", "770", "601.50", "5278.50");
    // 5.500,00, one dependant: 605,00 + 189,59 = 794,59; 385,25775 - 246,3225.
    QTest::newRow("2026: one dependant keeps the legal deductions")
        << receipt2026("5500", [](Input &in) { in.DESCDependentes = d("1"); })
        << res("275", "0", "605", "138.94", "4481.06");
    // INSS collected elsewhere: nothing to deduct, so 8.000,00 - 607,20 = 7.392,80.
    QTest::newRow("2026: no INSS, the discount")
        << receipt2026("8000", [](Input &in) { in.INSS_Rec = m("9000"); }) << res("400", "0", "0", "1124.29", "6475.71");

    // Without the rules (empty columns) the same receipts are taxed as before.
    QTest::newRow("rules off: 3.000,00") << receiptWithoutRules("3000") << res("150", "0", "330", "18.09", "2501.91");
    QTest::newRow("rules off: 6.000,00") << receiptWithoutRules("6000") << res("300", "0", "660", "559.77", "4480.23");
    QTest::newRow("rules off: 8.000,00, no INSS")
        << receiptWithoutRules("8000", [](Input &in) { in.INSS_Rec = m("9000"); })
        << res("400", "0", "0", "1291.27", "6308.73");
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
                                 u"IR4Deducao"_s, u"IR5Valor"_s, u"IR5Aliquota"_s, u"IR5Deducao"_s,
                                 u"IRDescontoSimplificado"_s, u"IRReducaoAte"_s, u"IRReducaoMaxima"_s,
                                 u"IRReducaoParcialAte"_s, u"IRReducaoConstante"_s, u"IRReducaoCoeficiente"_s};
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
    QCOMPARE(p.IRDescontoSimplificado, std::optional<Money>(money(21)));
    QVERIFY(p.IRReducao);
    QCOMPARE(*p.IRReducao, (Parameters::Reducao{money(22), money(23), money(24), money(25), d("26.05")}));
    asked.removeDuplicates();
    asked.sort();
    QStringList expected = columns;
    expected.sort();
    QCOMPARE(asked, expected);
    // A null column is 0.
    QCOMPARE(Parameters::fromValues([](const QString &) { return QVariant(); }).INSSMax, Money());
}

// Empty columns (or none, on a database from before them) leave a rule off; a value
// of 0 is a value.
void TestReceiptCalculation::rulesOf2026FromRow()
{
    const auto read = [](const QVariantMap &row) {
        return Parameters::fromValues([&](const QString &column) { return row.value(column); });
    };
    const QVariantMap filled = {{u"IRDescontoSimplificado"_s, u"607.20"_s}, {u"IRReducaoAte"_s, u"5000.00"_s},
                                {u"IRReducaoMaxima"_s, u"312.89"_s},        {u"IRReducaoParcialAte"_s, u"7350.00"_s},
                                {u"IRReducaoConstante"_s, u"978.62"_s},     {u"IRReducaoCoeficiente"_s, u"0.133145"_s}};
    QCOMPARE(read(filled).IRReducao->Coeficiente.toText(), u"0.133145"_s);

    const Parameters none = read({});
    QVERIFY(!none.IRDescontoSimplificado);
    QVERIFY(!none.IRReducao);
    QVariantMap empty;
    for (auto it = filled.cbegin(); it != filled.cend(); ++it)
        empty.insert(it.key(), it.key() == u"IRReducaoAte"_s ? QVariant(QString()) : QVariant());
    QVERIFY(!read(empty).IRDescontoSimplificado);
    QVERIFY(!read(empty).IRReducao);

    QVariantMap zero = filled;
    zero[u"IRDescontoSimplificado"_s] = u"0.00"_s;
    QCOMPARE(read(zero).IRDescontoSimplificado, std::optional<Money>(Money()));
    QVariantMap partial = filled;
    partial.remove(u"IRReducaoCoeficiente"_s);
    QVERIFY(read(partial).IRReducao);
    QCOMPARE(read(partial).IRReducao->Coeficiente, Decimal());
}

QTEST_APPLESS_MAIN(TestReceiptCalculation)
#include "tst_receiptcalculation.moc"
