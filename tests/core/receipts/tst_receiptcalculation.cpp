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

// ISS 5 %, INSS ceiling 4,000.00 at 11 % (20 % for exempt organizations), 170.00
// per dependant, and the five income-tax brackets of the published example.
Parameters exampleParameters()
{
    Parameters p;
    p.ISS = 5;
    p.INSSMax = 4000;
    p.INSSAliquota1 = 11;
    p.INSSAliquota2 = 20;
    p.IRDependente = 170;
    const double valor[5] = {1700, 2500, 3400, 4200, 4200};
    const double aliquota[5] = {0, 7.5, 15, 22.5, 27.5};
    const double deducao[5] = {0, 127.5, 315, 570, 780};
    for (int i = 0; i < 5; ++i) {
        p.IRValor[i] = valor[i];
        p.IRAliquota[i] = aliquota[i];
        p.IRDeducao[i] = deducao[i];
    }
    return p;
}

// The first receipt of the month: 2,800.00 gross, a worker with one dependant and
// no ISS enrolment, an organization that is not exempt.
Input firstReceipt(const std::function<void(Input &)> &change = {})
{
    Input in;
    in.Bruto = 2800;
    in.DESCDependentes = 1;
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
        in.Bruto = 2000;
        in.TBruto = 2800;
        in.TINSS = 308;
        in.TIRPF = 46.65;
        if (change)
            change(in);
    });
}

// Amounts must be the exact double of the cent amount, not merely close to it.
QString exact(double v)
{
    return QString::number(v, 'g', 17);
}

qint64 cents(double v)
{
    return qRound64(v * 100.0);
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

    QTest::newRow("worked example, first receipt") << firstReceipt() << Result{140, 0, 308, 46.65, 2305.35};
    QTest::newRow("worked example, second receipt")
        << secondReceipt() << Result{100, 2800, 132, 326.10, 1441.90};
    QTest::newRow("stale other values replaced by the month's")
        << firstReceipt([](Input &in) { in.Adiantamentos = 999; }) << Result{140, 0, 308, 46.65, 2305.35};
    QTest::newRow("browsing keeps other values")
        << secondReceipt([](Input &in) {
               in.browsing = true;
               in.Adiantamentos = 1234;
           })
        << Result{100, 1234, 47.74, 44.59, 1807.67};

    // INSS: base collected elsewhere, the ceiling and what the month already withheld.
    QTest::newRow("INSS_Rec above INSSMax: no INSS, month INSS still off the base")
        << firstReceipt([](Input &in) {
               in.INSS_Rec = 4500;
               in.TBruto = 1000;
               in.TINSS = 110;
           })
        << Result{140, 1000, 0, 222, 2438};
    QTest::newRow("INSS_Rec equal to INSSMax")
        << firstReceipt([](Input &in) { in.INSS_Rec = 4000; }) << Result{140, 0, 0, 79.50, 2580.50};
    QTest::newRow("INSS_Rec below INSSMax, capped")
        << firstReceipt([](Input &in) { in.INSS_Rec = 3000; }) << Result{140, 0, 110, 63, 2487};
    QTest::newRow("month base exactly at the ceiling")
        << firstReceipt([](Input &in) {
               in.TBruto = 700;
               in.INSS_Rec = 500;
               in.TINSS = 77;
           })
        << Result{140, 700, 308, 126.75, 2225.25};
    QTest::newRow("month INSS equal to the due")
        << secondReceipt([](Input &in) { in.TINSS = 440; }) << Result{100, 2800, 0, 326.10, 1573.90};
    QTest::newRow("month INSS above the due, never negative")
        << secondReceipt([](Input &in) { in.TINSS = 500; }) << Result{100, 2800, 0, 312.60, 1587.40};

    // Only "S" exempts.
    QTest::newRow("exempt S") << firstReceipt([](Input &in) { in.IsentaINSS = u"S"_s; })
                              << Result{140, 0, 560, 27.75, 2072.25};
    for (const QString &flag : {u"s"_s, QString(), u"F"_s, u" S"_s})
        QTest::addRow("not exempt '%s'", qPrintable(flag))
            << firstReceipt([&](Input &in) { in.IsentaINSS = flag; }) << Result{140, 0, 308, 46.65, 2305.35};

    QTest::newRow("worker pays his own ISS")
        << firstReceipt([](Input &in) { in.ISSNumero = u"12345"_s; }) << Result{0, 0, 308, 46.65, 2445.35};

    // Income-tax brackets. The example table meets itself at every limit, so these
    // rows lower the third bracket's deduction to tell the brackets apart.
    const auto steppedTable = [](Input &in) { in.parameters.IRDeducao[2] = 300; };
    QTest::newRow("base exactly at IR2Valor: bracket 2")
        << firstReceipt([&](Input &in) {
               steppedTable(in);
               in.Bruto = 3000;
           })
        << Result{150, 0, 330, 60, 2460};
    QTest::newRow("base a cent above IR2Valor: bracket 3")
        << firstReceipt([&](Input &in) {
               steppedTable(in);
               in.Bruto = 3000;
               in.DESCDependentes = 0;
               in.PensaoPaga = 169.99;
           })
        << Result{150, 0, 330, 75, 2445};
    // These amounts sum to exactly 2,826.65 in decimal but to 2,826.6500000000005 in
    // binary, which is above the limit.
    QTest::newRow("base at the limit through binary noise")
        << firstReceipt([](Input &in) {
               in.parameters.IRValor[1] = 2826.65;
               in.parameters.IRDependente = 189.59;
               in.Bruto = 2982.26;
               in.TBruto = 669.97;
               in.TINSS = 533.03;
               in.PensaoPaga = 102.96;
               in.INSS_Rec = 5000;
           })
        << Result{149.11, 669.97, 0, 84.50, 2748.65};
    QTest::newRow("base below zero")
        << firstReceipt([](Input &in) { in.PensaoPaga = 3000; }) << Result{140, 0, 308, 0, 2352};
    QTest::newRow("base above the top bracket")
        << firstReceipt([](Input &in) {
               in.Bruto = 4670;
               in.INSS_Rec = 4500;
           })
        << Result{233.50, 0, 0, 457.50, 3979};
    const auto gapAbove = [](Input &in) {
        in.parameters.IRValor[4] = 5000;
        in.INSS_Rec = 4500;
    };
    QTest::newRow("IR5Valor above IR4Valor, base between them")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = 4670;
           })
        << Result{233.50, 0, 0, 0, 4436.50};
    QTest::newRow("IR5Valor above IR4Valor, base exactly at IR5Valor")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = 5170;
           })
        << Result{258.50, 0, 0, 0, 4911.50};
    QTest::newRow("IR5Valor above IR4Valor, base above both")
        << firstReceipt([&](Input &in) {
               gapAbove(in);
               in.Bruto = 5270;
           })
        << Result{263.50, 0, 0, 622.50, 4384};

    // The month's tax is 46.65 here; what is left is withheld only above 10.00.
    QTest::newRow("left 10.00: not withheld")
        << firstReceipt([](Input &in) { in.TIRPF = 36.65; }) << Result{140, 0, 308, 0, 2352};
    QTest::newRow("left 10.01: withheld")
        << firstReceipt([](Input &in) { in.TIRPF = 36.64; }) << Result{140, 0, 308, 10.01, 2341.99};
    QTest::newRow("left 10.004 rounds to 10.00: not withheld")
        << firstReceipt([](Input &in) { in.TIRPF = 36.646; }) << Result{140, 0, 308, 0, 2352};
    QTest::newRow("left 10.005 rounds to 10.01: withheld")
        << firstReceipt([](Input &in) { in.TIRPF = 36.645; }) << Result{140, 0, 308, 10.01, 2341.99};
    QTest::newRow("month already withheld more")
        << firstReceipt([](Input &in) { in.TIRPF = 100; }) << Result{140, 0, 308, 0, 2352};

    // The larger alimony is deducted once.
    QTest::newRow("own alimony larger")
        << firstReceipt([](Input &in) {
               in.PensaoPaga = 100;
               in.TPensao = 30;
           })
        << Result{140, 0, 308, 39.15, 2312.85};
    QTest::newRow("earlier alimony larger")
        << firstReceipt([](Input &in) {
               in.PensaoPaga = 30;
               in.TPensao = 100;
           })
        << Result{140, 0, 308, 39.15, 2312.85};

    QTest::newRow("no dependants")
        << firstReceipt([](Input &in) { in.DESCDependentes = 0; }) << Result{140, 0, 308, 59.40, 2292.60};
    QTest::newRow("negative dependants deduct nothing")
        << firstReceipt([](Input &in) { in.DESCDependentes = -1; }) << Result{140, 0, 308, 59.40, 2292.60};
    QTest::newRow("two dependants")
        << firstReceipt([](Input &in) { in.DESCDependentes = 2; }) << Result{140, 0, 308, 33.90, 2318.10};

    // Unrounded, 16.6665 and 36.6663 print as 16,67 and 36,67 beside a net of 280,00.
    QTest::newRow("amounts rounded to the cent")
        << firstReceipt([](Input &in) { in.Bruto = 333.33; }) << Result{16.67, 0, 36.67, 0, 279.99};
}

void TestReceiptCalculation::calculate()
{
    QFETCH(Input, input);
    QFETCH(Result, expected);
    const Result r = ReceiptCalculation::calculate(input);
    QCOMPARE(exact(r.ISS), exact(expected.ISS));
    QCOMPARE(exact(r.Adiantamentos), exact(expected.Adiantamentos));
    QCOMPARE(exact(r.INSS), exact(expected.INSS));
    QCOMPARE(exact(r.IRPF), exact(expected.IRPF));
    QCOMPARE(exact(r.Liquido), exact(expected.Liquido));
    // What the receipt prints must add up.
    QCOMPARE(cents(r.Liquido), cents(input.Bruto) - cents(r.ISS) - cents(r.IRPF) - cents(r.INSS));
}

void TestReceiptCalculation::inssEmpresa_data()
{
    QTest::addColumn<double>("bruto");
    QTest::addColumn<QString>("isentaINSS");
    QTest::addColumn<double>("expected");
    QTest::newRow("first receipt") << 2800.0 << u"N"_s << 560.0;
    QTest::newRow("second receipt") << 2000.0 << u"N"_s << 400.0;
    QTest::newRow("exempt") << 2800.0 << u"S"_s << 308.0;
    QTest::newRow("lower-case s") << 2800.0 << u"s"_s << 560.0;
    QTest::newRow("empty") << 2800.0 << QString() << 560.0;
    QTest::newRow("cents") << 333.33 << u"N"_s << 66.67;
    QTest::newRow("half a cent, exempt") << 1.05 << u"S"_s << 0.12;
}

void TestReceiptCalculation::inssEmpresa()
{
    QFETCH(double, bruto);
    QFETCH(QString, isentaINSS);
    QFETCH(double, expected);
    QCOMPARE(exact(ReceiptCalculation::inssEmpresa(bruto, isentaINSS)), exact(expected));
}

// Each column of the row must land in its own field.
void TestReceiptCalculation::parametersFromRow()
{
    QVariantMap row;
    double next = 1;
    const QStringList columns = {u"ISS"_s, u"INSSMax"_s, u"INSSAliquota1"_s, u"INSSAliquota2"_s,
                                 u"IRDependente"_s, u"IR1Valor"_s, u"IR1Aliquota"_s, u"IR1Deducao"_s,
                                 u"IR2Valor"_s, u"IR2Aliquota"_s, u"IR2Deducao"_s, u"IR3Valor"_s,
                                 u"IR3Aliquota"_s, u"IR3Deducao"_s, u"IR4Valor"_s, u"IR4Aliquota"_s,
                                 u"IR4Deducao"_s, u"IR5Valor"_s, u"IR5Aliquota"_s, u"IR5Deducao"_s};
    for (const QString &c : columns)
        row.insert(c, next++);
    QStringList asked;
    const Parameters p = Parameters::fromValues([&](const QString &column) {
        asked << column;
        return row.value(column).toDouble();
    });
    QCOMPARE(p.ISS, 1.0);
    QCOMPARE(p.INSSMax, 2.0);
    QCOMPARE(p.INSSAliquota1, 3.0);
    QCOMPARE(p.INSSAliquota2, 4.0);
    QCOMPARE(p.IRDependente, 5.0);
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(p.IRValor[i], 6.0 + 3 * i);
        QCOMPARE(p.IRAliquota[i], 7.0 + 3 * i);
        QCOMPARE(p.IRDeducao[i], 8.0 + 3 * i);
    }
    asked.sort();
    QStringList expected = columns;
    expected.sort();
    QCOMPARE(asked, expected);
}

QTEST_APPLESS_MAIN(TestReceiptCalculation)
#include "tst_receiptcalculation.moc"
