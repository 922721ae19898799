// Tax tables by date: each receipt is computed with the table in force on its own
// date, the tables' rules, the first-run history and the upgrade of older databases.
#include "samplereceipts.h"
#include "testdatabase.h"

#include "core/commands/commandline.h"
#include "core/db/query.h"
#include "core/db/schemaupgrade.h"
#include "core/db/taxtablesupgrade.h"
#include "core/money/decimal.h"
#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptsimulation.h"
#include "core/receipts/receiptstore.h"
#include "core/settings/settingsstore.h"
#include "core/taxes/officialtables.h"
#include "core/taxes/taxtables.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

// Worker 1 with no ISS enrolment and no dependants, organization 1 not exempt:
// only the tables decide the amounts.
const QString parties = u"INSERT INTO autonomos (Codigo, Nome, CPF, DESCDependentes, DESCINSS) "
                        "VALUES (1, 'JOAO DA SILVA', '52998224725', 0, 0);"
                        "INSERT INTO empresas (Codigo, Empresa, CNPJ, IsentaINSS) "
                        "VALUES (1, 'ALFA SERVICOS', '11222333000181', 'F');"_s;

// Parses dates the way the tests write them. An impossible date such as 31/02 gives an invalid
// QDate.
QDate dmy(const QString &text)
{
    return QDate::fromString(text, u"dd/MM/yyyy"_s);
}

// Builds Money from dot-decimal text such as "6000.00", with the C string read as Latin-1.
Money money(const char *text)
{
    return Money::fromVariant(QString::fromLatin1(text));
}

} // namespace

class TestTaxTables : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void eachReceiptTakesTheTableOfItsDate_data();
    void eachReceiptTakesTheTableOfItsDate();
    void aDateBeforeTheOldestTableTakesTheOldest();
    void withoutTablesTheParametersRowIsTaken();
    void decemberKeepsItsTableAfterJanuaryIsAdded();
    void monthsOnEitherSideOfAChangeAreApart();
    void firstRunShipsTheOfficialTables();
    void officialTablesAreAddedOnce();
    void badTablesAreRefused_data();
    void badTablesAreRefused();
    void changesKeepParametrosAtTheNewest();
    void tablesInUseAreCountedAndKept();
    void upgradeOfAnOlderDatabaseKeepsEveryResult();
    void simulateCommand_data();
    void simulateCommand();

private:
    // inssOutros is INSS already paid elsewhere that month, which brings the INSS ceiling into
    // play.
    ReceiptSimulation::Result simulate(const QString &date, const char *bruto, const char *inssOutros = "0.00");
    bool saveReceipt(const QString &date, const char *bruto, const char *inssOutros);

    // Recreated in init and dropped in cleanup, so each test starts from firstrun.sql plus the two
    // parties.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the settings file that simulateCommand writes for the command line.
    QTemporaryDir m_dir;
};

void TestTaxTables::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    // firstrun.sql supplies the four tax tables that every test here depends on, as
    // firstRunShipsTheOfficialTables checks.
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    QVERIFY_DB(*m_db, m_db->exec(parties));
}

void TestTaxTables::cleanup()
{
    m_db.reset();
}

ReceiptSimulation::Result TestTaxTables::simulate(const QString &date, const char *bruto, const char *inssOutros)
{
    ReceiptSimulation::Input in;
    in.data = dmy(date);
    in.bruto = money(bruto);
    in.inssOutros = money(inssOutros);
    in.autonomo = 1;
    in.empresa = 1;
    ReceiptSimulation::Result out;
    QString error;
    // On failure only a warning is printed and a default Result comes back, so the caller's
    // comparisons show the mismatch.
    if (!ReceiptSimulation::run(m_db->connectionName(), in, &out, &error))
        qWarning().noquote() << "simulation:" << error;
    return out;
}

bool TestTaxTables::saveReceipt(const QString &date, const char *bruto, const char *inssOutros)
{
    // Saves in organization mode through Query and ReceiptStore, so the stored IRPF is what save
    // itself computed.
    const ReceiptMode mode = ReceiptMode::empresa();
    Query q(m_db->connectionName());
    mode.configure(&q);
    ReceiptStore store(&q, mode);
    QString error;
    // The && chain stops at the first failing step. Money goes in as dot-decimal text, the form
    // IRPF is read back in.
    const bool ok = q.open() && q.append() && q.setValue(u"Data"_s, dmy(date)) && q.setValue(u"Autonomo"_s, 1)
                    && q.setValue(u"Empresa"_s, 1) && q.setValue(u"Servico"_s, u"CONSULTORIA"_s)
                    && q.setValue(u"Bruto"_s, money(bruto).toDecimalText())
                    && q.setValue(u"INSS_Rec"_s, money(inssOutros).toDecimalText())
                    && q.setValue(u"PensaoPaga"_s, u"0.00"_s) && store.save(&error) == ReceiptStore::Saved::Yes;
    if (!ok)
        qWarning().noquote() << "save:" << error << q.lastError();
    return ok;
}

// Gross 6.000,00 with 2.000,00 already contributed elsewhere (so the INSS ceiling
// matters), no dependants; 5 % ISS. By hand:
// 2024-03 (table of 01/02/2024): INSS base 8.000,00 capped at 7.786,02, less 2.000,00:
//   11 % of 5.786,02 = 636,46; legal deductions 636,46 > simplified 564,80; IR base
//   6.000,00 - 636,46 = 5.363,54; 27,5 % = 1.474,97 - 896,00 = 578,97.
// 2025-03 (01/01/2025, ceiling 8.157,41): INSS 11 % of 6.000,00 = 660,00; IR base
//   5.340,00: 1.468,50 - 896,00 = 572,50.
// 2025-06 (01/05/2025): same base, deduction 908,73: 559,77.
// 2026-02 (01/01/2026): 559,77 less the reduction for 6.000,00 of income,
//   978,62 - 0,133145 x 6.000,00 = 179,75: 380,02.
void TestTaxTables::eachReceiptTakesTheTableOfItsDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("inss");
    QTest::addColumn<QString>("irrf");
    // The table column is the newest start date on or before each receipt's date. For example,
    // 15/03/2025 takes 01/01/2025, not 01/05/2025.
    QTest::newRow("2024-03") << u"15/03/2024"_s << u"01/02/2024"_s << u"636,46"_s << u"578,97"_s;
    QTest::newRow("2025-03") << u"15/03/2025"_s << u"01/01/2025"_s << u"660,00"_s << u"572,50"_s;
    QTest::newRow("2025-06") << u"15/06/2025"_s << u"01/05/2025"_s << u"660,00"_s << u"559,77"_s;
    QTest::newRow("2026-02") << u"15/02/2026"_s << u"01/01/2026"_s << u"660,00"_s << u"380,02"_s;
}

void TestTaxTables::eachReceiptTakesTheTableOfItsDate()
{
    QFETCH(QString, date);
    QFETCH(QString, table);
    QFETCH(QString, inss);
    QFETCH(QString, irrf);
    // Every row uses gross 6.000,00 with 2.000,00 of INSS paid elsewhere, the case worked by hand
    // above.
    const ReceiptSimulation::Result r = simulate(date, "6000.00", "2000.00");
    QCOMPARE(r.table.table.vigencia, dmy(table));
    // beforeOldest is set only when the date comes before every table.
    QVERIFY(!r.table.beforeOldest);
    // ISS is 5 % of 6.000,00 in every period, whatever the table.
    QCOMPARE(r.iss.toString(), u"300,00"_s);
    QCOMPARE(r.inss.toString(), inss);
    QCOMPARE(r.irrf.toString(), irrf);
    // Net is gross less the three withholdings. For 2025-06: 6.000,00 - 300,00 - 660,00 - 559,77 =
    // 4.480,23.
    QCOMPARE(r.liquido, money("6000.00") - r.iss - r.inss - r.irrf);
    // Saved, the receipt keeps the same figures.
    QVERIFY(saveReceipt(date, "6000.00", "2000.00"));
    // The database is fresh for each row, so movimento holds only this receipt. IRPF reads back
    // with a dot, hence the swap of the comma.
    QCOMPARE(m_db->scalar(u"select IRPF from movimento"_s).toString(), QString(irrf).replace(u',', u'.'));
}

void TestTaxTables::aDateBeforeTheOldestTableTakesTheOldest()
{
    // December 2023 comes before the oldest table, 01/02/2024, which is used anyway and flagged.
    // The IRRF matches the 2024-03 row.
    const ReceiptSimulation::Result r = simulate(u"20/12/2023"_s, "6000.00", "2000.00");
    QCOMPARE(r.table.table.vigencia, QDate(2024, 2, 1));
    QVERIFY(r.table.beforeOldest);
    QCOMPARE(r.irrf.toString(), u"578,97"_s);
    QCOMPARE(r.table.statusText(),
             u"Data anterior à tabela de impostos mais antiga: calculado com a tabela de 01/02/2024."_s);
}

// A database made before tables by date computes with its parameters row, and
// one with neither reads an empty table rather than failing.
void TestTaxTables::withoutTablesTheParametersRowIsTaken()
{
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM tabelas_impostos"_s));
    // Values that match no shipped table show that choose read them from the parameters row.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET INSSMax = 4321.09, IRReducaoCoeficiente = 0.123456"_s));
    TaxTables tables(m_db->db());
    TaxTableChoice choice;
    // choose still succeeds with no tables and returns a table without a start date.
    QVERIFY2(tables.choose(QDate(2025, 3, 15), &choice), qPrintable(tables.error()));
    QVERIFY(!choice.table.vigencia.isValid());
    QVERIFY(!choice.beforeOldest);
    QCOMPARE(choice.table.value(u"INSSMax"_s).toString(), u"4321.09"_s);
    QCOMPARE(choice.table.value(u"IRReducaoCoeficiente"_s).toString(), u"0.123456"_s);
    // No INSS paid elsewhere here, so 11 % of 6.000,00 would be 660,00. Getting 475,32 proves the
    // lower ceiling from the parameters row was applied.
    const ReceiptSimulation::Result r = simulate(u"15/03/2025"_s, "6000.00");
    QCOMPARE(r.inss.toString(), u"475,32"_s); // 11 % of the parameters' ceiling 4.321,09

    // With the parameters row gone as well, choose must still succeed and return an empty values
    // map.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM parametros"_s));
    QVERIFY2(tables.choose(QDate(2025, 3, 15), &choice), qPrintable(tables.error()));
    QVERIFY(choice.table.values.isEmpty());
    QVERIFY(!choice.table.vigencia.isValid());
}

// A table for January 2027 that exempts more: December 2026's receipts, entered
// after it, are still computed with the 2026 table and over December's totals.
void TestTaxTables::decemberKeepsItsTableAfterJanuaryIsAdded()
{
    // Saved first, so the December simulation below must add this receipt's totals to the month's.
    QVERIFY(saveReceipt(u"05/12/2026"_s, "3000.00", "0.00"));
    TaxTables tables(m_db->db());
    TaxTable next;
    // The 2027 table starts as a copy of 2026's, loaded by its start date.
    QVERIFY2(tables.load(QDate(2026, 1, 1), &next), qPrintable(tables.error()));
    next.vigencia = QDate(2027, 1, 1);
    next.values[u"IR1Valor"_s] = u"9000.00"_s;
    // IR2 to IR5 are set a cent above IR1. None falls below the one before it, so insert's order
    // check passes.
    for (const char *c : {"IR2Valor", "IR3Valor", "IR4Valor", "IR5Valor"})
        next.values[QString::fromLatin1(c)] = u"9000.01"_s;
    QVERIFY2(tables.insert(next), qPrintable(tables.error()));

    // 2026: income 6.000,00 of the month (3.000,00 earlier), INSS 660,00 in all (330,00
    // earlier); base 5.340,00: 559,77 - 179,75 = 380,02 for the month, none withheld
    // before (3.000,00 was under the reduction's 5.000,00).
    const ReceiptSimulation::Result december = simulate(u"20/12/2026"_s, "3000.00");
    // December still takes the 2026 table, because 01/01/2027 is after its date even though that
    // table is newer.
    QCOMPARE(december.table.table.vigencia, QDate(2026, 1, 1));
    // outros is the income already received that month, taken from the saved receipt.
    QCOMPARE(december.outros.toString(), u"3.000,00"_s);
    // This receipt's INSS is the month's 660,00 less the 330,00 withheld on the earlier one.
    QCOMPARE(december.inss.toString(), u"330,00"_s);
    QCOMPARE(december.irrf.toString(), u"380,02"_s);
    const ReceiptSimulation::Result january = simulate(u"04/01/2027"_s, "6000.00");
    QCOMPARE(january.table.table.vigencia, QDate(2027, 1, 1));
    // The raised brackets of 2027 leave an income of 6.000,00 with no IRRF.
    QCOMPARE(january.irrf.toString(), u"0,00"_s);
}

// 30 April and 2 May 2025 are in different months: the May receipt counts nothing
// of April's and takes May's table.
void TestTaxTables::monthsOnEitherSideOfAChangeAreApart()
{
    QVERIFY(saveReceipt(u"30/04/2025"_s, "6000.00", "2000.00"));
    // 572,50 is the 2025-03 figure, because 30 April still falls under the table of 01/01/2025.
    QCOMPARE(m_db->scalar(u"select IRPF from movimento"_s).toString(), u"572.50"_s);
    const ReceiptSimulation::Result may = simulate(u"02/05/2025"_s, "6000.00", "2000.00");
    QCOMPARE(may.table.table.vigencia, QDate(2025, 5, 1));
    // The April receipt belongs to another month, so none of its income counts as earlier income
    // in May.
    QCOMPARE(may.outros.toString(), u"0,00"_s);
    // Same result as the 2025-06 row, as if the April receipt did not exist.
    QCOMPARE(may.irrf.toString(), u"559,77"_s);
}

void TestTaxTables::firstRunShipsTheOfficialTables()
{
    TaxTables tables(m_db->db());
    QList<QDate> dates;
    QVERIFY(tables.dates(&dates));
    // dates lists the start dates newest first.
    QCOMPARE(dates, (QList<QDate>{{2026, 1, 1}, {2025, 5, 1}, {2025, 1, 1}, {2024, 2, 1}}));
    for (const TaxTable &official : OfficialTables::all()) {
        TaxTable stored;
        QVERIFY2(tables.load(official.vigencia, &stored), qPrintable(tables.error()));
        for (const QString &c : TaxTablesUpgrade::columns()) {
            // Values are compared through Decimal rather than as text, and a null on one side must
            // be a null on the other.
            const QVariant a = stored.value(c), b = official.value(c);
            QVERIFY2(a.isNull() == b.isNull() && (a.isNull() || Decimal::fromVariant(a) == Decimal::fromVariant(b)),
                     qPrintable(u"%1 %2: %3 stored, %4 shipped"_s.arg(official.vigencia.toString(Qt::ISODate), c,
                                                                    a.toString(), b.toString())));
        }
    }
    // The parameters row holds the newest, for older copies of the program.
    TaxTable newest;
    QVERIFY(tables.load(QDate(2026, 1, 1), &newest));
    for (const QString &c : TaxTablesUpgrade::columns())
        QCOMPARE(Decimal::fromVariant(m_db->scalar(u"select %1 from parametros"_s.arg(c))),
                 Decimal::fromVariant(newest.value(c)));
}

void TestTaxTables::officialTablesAreAddedOnce()
{
    // With only the 2026 table left, install has three tables to add. The second run finds all
    // four present.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM tabelas_impostos WHERE Vigencia <> '2026-01-01'"_s));
    int added = -1;
    QString error;
    QVERIFY2(OfficialTables::install(m_db->db(), &added, &error), qPrintable(error));
    QCOMPARE(added, 3);
    QVERIFY2(OfficialTables::install(m_db->db(), &added, &error), qPrintable(error));
    QCOMPARE(added, 0);
    // Still four after two runs, so install never adds a start date twice.
    QCOMPARE(m_db->scalar(u"select count(*) from tabelas_impostos"_s).toInt(), 4);
}

void TestTaxTables::badTablesAreRefused_data()
{
    QTest::addColumn<QDate>("vigencia");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    QTest::newRow("not the first day") << QDate(2027, 1, 15) << QString() << QString()
                                       << u"A vigência de uma tabela começa no primeiro dia de um mês: 15/01/2027 "
                                          "não é."_s;
    // 01/05/2025 already exists from firstrun.sql.
    QTest::newRow("duplicate") << QDate(2025, 5, 1) << QString() << QString()
                               << u"Já existe uma tabela com vigência em 01/05/2025."_s;
    // 2.000,00 is below the copied 2026 table's first bracket, 2.428,80, as the message shows.
    QTest::newRow("brackets out of order")
        << QDate(2027, 1, 1) << u"IR2Valor"_s << u"2000.00"_s
        << u"A tabela do IRPF está fora de ordem: o valor base 2 (2.000,00) é menor que o 1 (2.428,80)."_s;
    QTest::newRow("fifth below the fourth")
        << QDate(2027, 1, 1) << u"IR5Valor"_s << u"4000.00"_s
        << u"A tabela do IRPF está fora de ordem: o valor base 5 (4.000,00) é menor que o 4 (4.664,68)."_s;
}

void TestTaxTables::badTablesAreRefused()
{
    QFETCH(QDate, vigencia);
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(QString, message);
    TaxTables tables(m_db->db());
    TaxTable t;
    // Each row starts from a copy of the 2026 table and changes its start date and at most one
    // column.
    QVERIFY(tables.load(QDate(2026, 1, 1), &t));
    t.vigencia = vigencia;
    // An empty column means only the start date changes.
    if (!column.isEmpty())
        t.values[column] = value;
    QVERIFY(!tables.insert(t));
    QCOMPARE(tables.error(), message);
    // A refused insert leaves the four shipped tables in place.
    QCOMPARE(m_db->scalar(u"select count(*) from tabelas_impostos"_s).toInt(), 4);
}

void TestTaxTables::changesKeepParametrosAtTheNewest()
{
    TaxTables tables(m_db->db());
    TaxTable t;
    QVERIFY(tables.load(QDate(2026, 1, 1), &t));
    t.vigencia = QDate(2027, 1, 1);
    // A distinct INSSMax makes it visible which table parametros holds.
    t.values[u"INSSMax"_s] = u"9000.00"_s;
    QVERIFY2(tables.insert(t), qPrintable(tables.error()));
    // Inserting a table newer than all the others copies it into parametros.
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"9000.00"_s);
    // An older table's change leaves the newest in parametros.
    TaxTable old;
    QVERIFY(tables.load(QDate(2025, 5, 1), &old));
    old.values[u"INSSMax"_s] = u"8100.00"_s;
    QVERIFY2(tables.update(QDate(2025, 5, 1), old), qPrintable(tables.error()));
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"9000.00"_s);
    QCOMPARE(m_db->scalar(u"select INSSMax from tabelas_impostos where Vigencia = '2025-05-01'"_s).toString(),
             u"8100.00"_s);
    // The newest gone, the one before is the parameters' again.
    QVERIFY2(tables.remove(QDate(2027, 1, 1)), qPrintable(tables.error()));
    // 8475.55 is the 2026 table's INSSMax, back in parametros once the 2027 table is removed.
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"8475.55"_s);
}

void TestTaxTables::tablesInUseAreCountedAndKept()
{
    QVERIFY(saveReceipt(u"10/01/2023"_s, "1000.00", "0.00")); // before every table: the oldest's
    QVERIFY(saveReceipt(u"10/03/2024"_s, "1000.00", "0.00"));
    // 31/12/2024 still falls under the table of 01/02/2024, which brings that table's count to
    // three.
    QVERIFY(saveReceipt(u"31/12/2024"_s, "1000.00", "0.00"));
    // 01/01/2025 is the first day of the next table and counts for that table.
    QVERIFY(saveReceipt(u"01/01/2025"_s, "1000.00", "0.00"));
    TaxTables tables(m_db->db());
    QCOMPARE(tables.receiptsUsing(QDate(2024, 2, 1)), 3);
    QCOMPARE(tables.receiptsUsing(QDate(2025, 1, 1)), 1);
    QCOMPARE(tables.receiptsUsing(QDate(2025, 5, 1)), 0);
    // A table used by saved receipts cannot be removed, and the message gives their number.
    QVERIFY(!tables.remove(QDate(2024, 2, 1)));
    QCOMPARE(tables.error(), u"3 recibos foram calculados com a tabela de 01/02/2024: ela não pode ser excluída."_s);
    // A table no receipt uses can be removed.
    QVERIFY2(tables.remove(QDate(2025, 5, 1)), qPrintable(tables.error()));
    // This delete runs directly in SQL and leaves only the 2024 table. The expected message is
    // about it being the only table, although three receipts still use it.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM tabelas_impostos WHERE Vigencia > '2024-02-01'"_s));
    QVERIFY(!tables.remove(QDate(2024, 2, 1)));
    QCOMPARE(tables.error(), u"A única tabela de impostos não pode ser excluída."_s);
}

// A database of the program before tables by date: its stored receipts, computed
// again after the upgrade, come out as they were stored.
void TestTaxTables::upgradeOfAnOlderDatabaseKeepsEveryResult()
{
    TestDatabase old;
    QVERIFY_DB(old, old.isReady());
    // With this table gone, the upgrade can only draw on the parameters row, whose INSSMax is
    // checked below.
    QVERIFY_DB(old, old.exec(u"DROP TABLE tabelas_impostos"_s));
    QVERIFY_DB(old, old.exec(SampleReceipts::workedExampleSql(u"O"_s)));
    const QString first = u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Bruto, IRPF, ISS, "
                          "INSS_Rec, INSS, PensaoPaga, Adiantamentos, Liquido) VALUES "
                          "(1, 1, 1, '2013-05-10', 'A', 2800.00, 46.65, 140.00, 0, 308.00, 0, 0, 2305.35)"_s;
    const QString second = u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Bruto, IRPF, ISS, "
                           "INSS_Rec, INSS, PensaoPaga, Adiantamentos, Liquido) VALUES "
                           "(2, 1, 1, '2013-05-20', 'B', 2000.00, 326.10, 100.00, 0, 132.00, 0, 2800.00, 1441.90)"_s;
    // Only the first receipt goes in before the upgrade. The second is added in the loop, so each
    // is recalculated as the last of its month.
    QVERIFY_DB(old, old.exec(first));
    QString error;
    QVERIFY2(SchemaUpgrade::run(old.db(), &error), qPrintable(error));
    // The upgrade turns the parameters row into a single table starting 01/01/1900, which covers
    // every stored receipt.
    QCOMPARE(old.scalar(u"select count(*) from tabelas_impostos where Vigencia = '1900-01-01'"_s).toInt(), 1);
    QCOMPARE(old.scalar(u"select INSSMax from tabelas_impostos"_s).toString(), u"4000.00"_s);

    // Each receipt as the last of its month when it was saved.
    for (const auto &[numero, insert] : {std::pair{1, QString()}, std::pair{2, second}}) {
        if (!insert.isEmpty())
            QVERIFY_DB(old, old.exec(insert));
        const ReceiptMode mode = ReceiptMode::empresa();
        Query q(old.connectionName());
        mode.configure(&q);
        ReceiptStore store(&q, mode);
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QVERIFY(q.locate(u"Numero"_s, numero));
        const QStringList stored = {q.asString(u"Adiantamentos"_s), q.asString(u"ISS"_s), q.asString(u"INSS"_s),
                                    q.asString(u"IRPF"_s), q.asString(u"Liquido"_s)};
        QVERIFY(q.edit());
        // Recomputes the fields of the row being edited, so they can be compared with the stored
        // text.
        QVERIFY2(store.calculate(false, &error), qPrintable(error));
        // Both 2013 receipts take the 1900 table made by the upgrade.
        QCOMPARE(store.taxTable().table.vigencia, QDate(1900, 1, 1));
        const QStringList again = {q.asString(u"Adiantamentos"_s), q.asString(u"ISS"_s), q.asString(u"INSS"_s),
                                   q.asString(u"IRPF"_s), q.asString(u"Liquido"_s)};
        QCOMPARE(again, stored);
        // Cancelling discards the edit, so nothing is written back before the next receipt is
        // inserted.
        q.cancel();
    }
}

void TestTaxTables::simulateCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    // base lacks --bruto, which is what the "no gross" row fails on.
    const QStringList base = {u"--simular"_s, u"--data"_s, u"15/06/2025"_s, u"--autonomo"_s, u"1"_s,
                              u"--organizacao"_s, u"1"_s};
    // --bruto takes the comma form and --inss-outros a bare 2000. The output repeats the 2025-06
    // case, and INSSEmpresa 1.200,00 is 20 % of 6.000,00.
    QTest::newRow("amounts") << base + QStringList{u"--bruto"_s, u"6.000,00"_s, u"--inss-outros"_s, u"2000"_s}
                             << int(CommandLine::success)
                             << u"Tabela: 01/05/2025\nOutros: 0,00\nISS: 300,00\nINSS: 660,00\nIRRF: 559,77\n"
                                "Liquido: 4.480,23\nINSSEmpresa: 1.200,00\n"_s;
    QTest::newRow("no gross") << base << int(CommandLine::usageError)
                              << u"Valor bruto inválido: \"\"; use --bruto 1.500,00.\n"_s;
    // 31/02/2025 is not a real date. The date error is reported although --autonomo and
    // --organizacao are missing.
    QTest::newRow("bad date") << QStringList{u"--simular"_s, u"--data"_s, u"31/02/2025"_s, u"--bruto"_s, u"1"_s}
                              << int(CommandLine::usageError)
                              << u"Data inválida: \"31/02/2025\"; use --data DD/MM/AAAA.\n"_s;
    // Worker 9 is not in autonomos, which counts as a failure rather than a usage error.
    QTest::newRow("unknown worker")
        << QStringList{u"--simular"_s, u"--data"_s, u"15/06/2025"_s, u"--bruto"_s, u"100"_s, u"--autonomo"_s,
                       u"9"_s, u"--organizacao"_s, u"1"_s}
        << int(CommandLine::failure) << u"Autônomo 9 não cadastrado.\n"_s;
}

void TestTaxTables::simulateCommand()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QVERIFY(m_dir.isValid());
    // The settings go to a file in this test's own folder, which writeSettings then fills for the
    // command to read.
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
    QVERIFY(m_db->writeSettings());
    QString outText, errText;
    QTextStream o(&outText), e(&errText);
    CommandLine command(o, e);
    QCOMPARE(command.run(QStringList{u"tolvera"_s} + args), status);
    // Success output goes to one stream and errors to the other. Only the one the status selects
    // is compared.
    QCOMPARE(status == CommandLine::success ? outText : errText, out);
    // Nothing saved.
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 0);
}

QTEST_GUILESS_MAIN(TestTaxTables)
#include "tst_taxtables.moc"
