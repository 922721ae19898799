#include "core/db/connection.h"
#include "core/db/namedlock.h"
#include "core/db/query.h"
#include "core/receipts/monthtotals.h"
#include "core/receipts/receiptcalculation.h"
#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptstore.h"
#include "samplereceipts.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <latch>
#include <thread>

using namespace Qt::StringLiterals;

// The receipt save against the real server: numbering, month totals, the failed
// inclusion, and two stations saving at the same moment.
class TestReceiptStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void nextNumber_data();
    void nextNumber();
    void monthTotalsCountTheMonthOfTheParty_data();
    void monthTotalsCountTheMonthOfTheParty();
    void organizationContributionByMode_data();
    void organizationContributionByMode();
    void failedInclusionGivesTheNumberBack();
    void savingAgainExcludesTheReceiptItself();
    void alteringAReceiptChangedElsewhereWritesNothing();
    void twoStationsSaveAsIfOneAfterTheOther();
    void saveWaitsForAStationHoldingTheLock();

private:
    std::unique_ptr<TestDatabase> m_db;
};

namespace {

struct Receipt
{
    int empresa = 1;
    int autonomo = 1;
    QDate data{2013, 5, 10};
    QString bruto = u"2800.00"_s;
};

// A receipts query of the mode over every receipt, so a saved one takes its place
// in the list (a list whose condition leaves a receipt out does not show it).
std::unique_ptr<Query> receiptsQuery(const QString &connection, const ReceiptMode &mode)
{
    auto q = std::make_unique<Query>(connection);
    mode.configure(q.get());
    return q;
}

bool fill(Query &q, const Receipt &r)
{
    return (q.isEditing() || q.append()) && q.setValue(u"Empresa"_s, r.empresa)
           && q.setValue(u"Autonomo"_s, r.autonomo) && q.setValue(u"Data"_s, r.data)
           && q.setValue(u"Servico"_s, u"CONSULTORIA"_s) && q.setValue(u"Localidade"_s, u"CAMPINAS"_s)
           && q.setValue(u"Bruto"_s, r.bruto) && q.setValue(u"INSS_Rec"_s, u"0.00"_s)
           && q.setValue(u"PensaoPaga"_s, u"0.00"_s);
}

QString insertReceipt(int numero, const Receipt &r, const char *bruto = "100.00")
{
    return u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, PensaoPaga, INSS) "
           u"VALUES (%1, %2, %3, '%4', %5, 1.00, 0.00, 2.00);"_s.arg(numero)
        .arg(r.autonomo)
        .arg(r.empresa)
        .arg(r.data.toString(Qt::ISODate), QString::fromLatin1(bruto));
}

} // namespace

void TestReceiptStore::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::workedExampleSql(u"A"_s)));
}

void TestReceiptStore::cleanup()
{
    m_db.reset();
}

void TestReceiptStore::nextNumber_data()
{
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QVariant>("rpaNumero");
    QTest::addColumn<int>("expected");
    QTest::newRow("first receipt") << QList<int>{} << QVariant(1) << 1;
    QTest::newRow("no initial number") << QList<int>{} << QVariant() << 1;
    QTest::newRow("largest plus one, gaps below") << QList<int>{1, 2, 7} << QVariant(1) << 8;
    QTest::newRow("initial number above the stored") << QList<int>{1, 2, 3, 4, 5} << QVariant(1000) << 1000;
    QTest::newRow("stored above the initial number") << QList<int>{1200} << QVariant(1000) << 1201;
}

void TestReceiptStore::nextNumber()
{
    QFETCH(QList<int>, stored);
    QFETCH(QVariant, rpaNumero);
    QFETCH(int, expected);
    for (int n : stored)
        QVERIFY_DB(*m_db, m_db->exec(insertReceipt(n, Receipt())));
    QSqlQuery set(m_db->db());
    set.prepare(u"UPDATE parametros SET RPANumero = ?"_s);
    set.addBindValue(rpaNumero.isValid() ? rpaNumero : QVariant(QMetaType(QMetaType::Int)));
    QVERIFY_SQL(set, exec());

    auto q = receiptsQuery(m_db->connectionName(), ReceiptMode::autonomo());
    QVERIFY(q->open());
    ReceiptStore store(q.get(), ReceiptMode::autonomo());
    QVERIFY(fill(*q, Receipt()));
    QString error;
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    QCOMPARE(q->asInt(u"Numero"_s), expected);
    QCOMPARE(m_db->scalar(u"select count(*) from movimento where Numero = %1"_s.arg(expected)).toInt(), 1);
}

void TestReceiptStore::monthTotalsCountTheMonthOfTheParty_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("tbruto");
    // Stored around May 2013: the last of April, the first and last of May, the first
    // of June for organization 1 and worker 1; in May also organization 2 with worker
    // 1, organization 1 with worker 2, and the receipt 9 itself.
    QTest::newRow("A: the organization's month") << u"A"_s << u"111.00"_s;  // 1 + 10 + 100
    QTest::newRow("O: the worker's month") << u"O"_s << u"1011.00"_s;        // 1 + 10 + 1000
    QTest::newRow("M: the pair's month") << u"M"_s << u"11.00"_s;            // 1 + 10
}

void TestReceiptStore::monthTotalsCountTheMonthOfTheParty()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, tbruto);
    QVERIFY_DB(*m_db, m_db->exec(insertReceipt(1, {1, 1, {2013, 4, 30}}, "5000.00")
                                 + insertReceipt(2, {1, 1, {2013, 5, 1}}, "1.00")
                                 + insertReceipt(3, {1, 1, {2013, 5, 31}}, "10.00")
                                 + insertReceipt(4, {1, 1, {2013, 6, 1}}, "7000.00")
                                 + insertReceipt(5, {2, 1, {2013, 5, 15}}, "1000.00")
                                 + insertReceipt(6, {1, 2, {2013, 5, 15}}, "100.00")
                                 + insertReceipt(9, {1, 1, {2013, 5, 20}}, "9000.00")));
    const ReceiptMode mode = *ReceiptMode::forConfiguracao(configuracao);
    MonthTotals totals;
    QString error;
    QVERIFY2(MonthTotals::read(m_db->connectionName(), mode.monthKeys(), {1, 1}, QDate(2013, 5, 20), 9, &totals,
                               &error),
             qPrintable(error));
    QCOMPARE(totals.TBruto.toDecimalText(), tbruto);
    // Every receipt counted withheld 1,00 of IRRF and 2,00 of INSS.
    const qint64 counted = configuracao == u"M" ? 2 : 3;
    QCOMPARE(totals.TIRPF.cents(), counted * 100);
    QCOMPARE(totals.TINSS.cents(), counted * 200);

    // A receipt not saved yet (number 0) counts every receipt of the month.
    QVERIFY(MonthTotals::read(m_db->connectionName(), mode.monthKeys(), {1, 1}, QDate(2013, 5, 2), 0, &totals,
                              &error));
    QVERIFY(totals.TBruto > Money::rounded(*Decimal::fromText(tbruto)));
}

void TestReceiptStore::organizationContributionByMode_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("isenta");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("A, not exempt: 20 %") << u"A"_s << u"N"_s << QVariant(u"560.00"_s);
    QTest::newRow("A, exempt: 11 %") << u"A"_s << u"S"_s << QVariant(u"308.00"_s);
    QTest::newRow("O, lower-case s is not exempt") << u"O"_s << u"s"_s << QVariant(u"560.00"_s);
    QTest::newRow("M stores none") << u"M"_s << u"S"_s << QVariant();
}

void TestReceiptStore::organizationContributionByMode()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, isenta);
    QFETCH(QVariant, expected);
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE empresas SET IsentaINSS = '%1' WHERE Codigo = 1"_s.arg(isenta)));
    const ReceiptMode mode = *ReceiptMode::forConfiguracao(configuracao);
    auto q = receiptsQuery(m_db->connectionName(), mode);
    QVERIFY(q->open());
    ReceiptStore store(q.get(), mode);
    QVERIFY(fill(*q, Receipt()));
    QString error;
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    const QVariant stored = m_db->scalar(u"select INSSEmpresa from movimento where Numero = 1"_s);
    QCOMPARE(stored.isNull(), !expected.isValid());
    if (expected.isValid())
        QCOMPARE(stored.toString(), expected.toString());
}

void TestReceiptStore::failedInclusionGivesTheNumberBack()
{
    // The server refuses the first insert, as a duplicate number would.
    QVERIFY_DB(*m_db, m_db->exec(u"CREATE TABLE recusa (n INT);\nINSERT INTO recusa VALUES (1);"_s));
    QSqlQuery trigger(m_db->db());
    QVERIFY_SQL(trigger, exec(u"CREATE TRIGGER recusa_recibo BEFORE INSERT ON movimento FOR EACH ROW "
                              u"BEGIN IF (SELECT COUNT(*) FROM recusa) > 0 THEN "
                              u"SIGNAL SQLSTATE '23000' SET MESSAGE_TEXT = 'Duplicate entry', MYSQL_ERRNO = 1062; "
                              u"END IF; END"_s));
    auto q = receiptsQuery(m_db->connectionName(), ReceiptMode::autonomo());
    QVERIFY(q->open());
    ReceiptStore store(q.get(), ReceiptMode::autonomo());
    QVERIFY(fill(*q, Receipt()));
    QString error;
    QCOMPARE(store.save(&error), ReceiptStore::Saved::No);
    QVERIFY(!error.isEmpty());
    QCOMPARE(q->state(), Query::State::Insert);
    QCOMPARE(q->asInt(u"Numero"_s), 0);
    QCOMPARE(q->asString(u"Bruto"_s), u"2800.00"_s); // what was typed stays
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 0);

    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM recusa"_s));
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    QCOMPARE(q->asInt(u"Numero"_s), 1);
    QCOMPARE(m_db->scalar(u"select Liquido from movimento where Numero = 1"_s).toString(), u"2305.35"_s);
}

void TestReceiptStore::savingAgainExcludesTheReceiptItself()
{
    auto q = receiptsQuery(m_db->connectionName(), ReceiptMode::autonomo());
    QVERIFY(q->open());
    ReceiptStore store(q.get(), ReceiptMode::autonomo());
    QString error;
    QVERIFY(fill(*q, Receipt()));
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    QVERIFY(fill(*q, Receipt{1, 1, {2013, 5, 20}, u"2000.00"_s}));
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    QCOMPARE(q->asString(u"IRPF"_s), u"326.10"_s);
    // Altered and saved again: its own amounts stay out of its month.
    QVERIFY(q->edit());
    QVERIFY2(store.save(&error) == ReceiptStore::Saved::Yes, qPrintable(error));
    QCOMPARE(q->asInt(u"Numero"_s), 2);
    QCOMPARE(m_db->scalar(u"select concat(Adiantamentos, '/', INSS, '/', IRPF, '/', Liquido) from movimento "
                          u"where Numero = 2"_s)
                 .toString(),
             u"2800.00/132.00/326.10/1441.90"_s);
}

void TestReceiptStore::alteringAReceiptChangedElsewhereWritesNothing()
{
    QVERIFY_DB(*m_db, m_db->exec(insertReceipt(1, Receipt(), "2800.00")));
    Query q(m_db->connectionName());
    ReceiptMode::autonomo().configure(&q);
    ReceiptStore store(&q, ReceiptMode::autonomo());
    QVERIFY(q.open());
    QVERIFY(q.edit());
    QVERIFY(q.setValue(u"Bruto"_s, u"3000.00"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = 2900 WHERE Numero = 1"_s));
    QString error;
    QCOMPARE(store.save(&error), ReceiptStore::Saved::Conflict);
    QVERIFY(!error.isEmpty());
    QCOMPARE(m_db->scalar(u"select Bruto from movimento"_s).toString(), u"2900.00"_s);
    QCOMPARE(q.asString(u"Bruto"_s), u"2900.00"_s); // read again
}

void TestReceiptStore::twoStationsSaveAsIfOneAfterTheOther()
{
    // Two stations, each with its own connection, save at once: receipts of the same
    // organization and month, and of a second organization in between.
    constexpr int perStation = 25;
    const ReceiptMode mode = ReceiptMode::autonomo();
    const Connection::Target target = m_db->target();
    std::latch start(2);
    QStringList failures[2];
    auto station = [&](int index) {
        const QString name = u"estacao_%1"_s.arg(index);
        {
            QSqlDatabase db = Connection::add(name);
            QString error;
            if (!Connection::open(db, target, &error)) {
                failures[index] << error;
                start.count_down();
                return;
            }
            auto q = receiptsQuery(name, mode);
            ReceiptStore store(q.get(), mode);
            if (!q->open())
                failures[index] << q->lastError();
            start.arrive_and_wait();
            for (int i = 0; i < perStation && failures[index].isEmpty(); ++i) {
                const Receipt r{i % 5 == 4 ? 2 : 1, 1, {2013, 5, 1 + i},
                                index == 0 ? u"2800.00"_s : u"2000.00"_s};
                if (!fill(*q, r) || store.save(&error) != ReceiptStore::Saved::Yes)
                    failures[index] << error + q->lastError();
            }
        }
        Connection::remove(name);
    };
    std::thread first(station, 0);
    std::thread second(station, 1);
    first.join();
    second.join();
    QVERIFY2(failures[0].isEmpty() && failures[1].isEmpty(), qPrintable((failures[0] + failures[1]).join(u"; "_s)));

    // Unique, gap-free numbers.
    QCOMPARE(m_db->scalar(u"select count(distinct Numero) from movimento"_s).toInt(), 2 * perStation);
    QCOMPARE(m_db->scalar(u"select max(Numero) from movimento"_s).toInt(), 2 * perStation);

    // Each receipt's amounts are those of a save that saw every receipt numbered before it.
    Query params(m_db->connectionName());
    params.setSql(u"Select * from parametros"_s);
    QVERIFY(params.open());
    ReceiptCalculation::Input in;
    in.parameters = ReceiptCalculation::Parameters::fromValues([&](const QString &c) { return params.value(c); });
    in.DESCDependentes = Decimal::fromInt(1);
    QMap<int, MonthTotals> month; // per organization
    Query stored(m_db->connectionName());
    stored.setSql(u"Select * from movimento order by Numero"_s);
    QVERIFY(stored.open());
    int switches = 0;
    for (int row = 0; row < stored.recordCount(); ++row) {
        const auto money = [&](const char *f) { return Money::fromVariant(stored.value(row, QString::fromLatin1(f))); };
        MonthTotals &t = month[stored.value(row, u"Empresa"_s).toInt()];
        in.Bruto = money("Bruto");
        in.TBruto = t.TBruto;
        in.TIRPF = t.TIRPF;
        in.TINSS = t.TINSS;
        const ReceiptCalculation::Result expected = ReceiptCalculation::calculate(in);
        const ReceiptCalculation::Result got{money("ISS"), money("Adiantamentos"), money("INSS"), money("IRPF"),
                                             money("Liquido")};
        QVERIFY2(got == expected, qPrintable(u"recibo %1"_s.arg(stored.value(row, u"Numero"_s).toInt())));
        if (row > 0 && stored.value(row, u"Bruto"_s) != stored.value(row - 1, u"Bruto"_s))
            ++switches;
        t.TBruto += in.Bruto;
        t.TIRPF += expected.IRPF;
        t.TINSS += expected.INSS;
    }
    QVERIFY2(switches > 1, "the two stations did not save at the same time");
}

void TestReceiptStore::saveWaitsForAStationHoldingTheLock()
{
    // Another station is in the middle of a save: it holds the lock, and its first
    // receipt of the month (2.800,00) commits just before it lets go.
    const Connection::Target target = m_db->target();
    std::unique_ptr<QSqlDatabase, void (*)(QSqlDatabase *)> other(
        new QSqlDatabase(Connection::add(u"outra_estacao"_s)), [](QSqlDatabase *db) {
            delete db;
            Connection::remove(u"outra_estacao"_s);
        });
    QString error;
    QVERIFY2(Connection::open(*other, target, &error), qPrintable(error));
    auto lock = std::make_unique<NamedLock>(*other, ReceiptStore::lockName);
    QVERIFY(lock->isHeld());

    std::atomic<bool> saved = false;
    QString saveError;
    std::thread station([&] {
        {
            QSqlDatabase db = Connection::add(u"esta_estacao"_s);
            QString e;
            Connection::open(db, target, &e);
            auto q = receiptsQuery(u"esta_estacao"_s, ReceiptMode::autonomo());
            ReceiptStore store(q.get(), ReceiptMode::autonomo());
            if (!q->open() || !fill(*q, Receipt{1, 1, {2013, 5, 20}, u"2000.00"_s}) || store.save(&saveError) != ReceiptStore::Saved::Yes)
                saveError += q->lastError();
            saved = true;
        }
        Connection::remove(u"esta_estacao"_s);
    });
    QTest::qWait(300);
    const bool savedWhileLocked = saved;
    {
        QSqlQuery insert(*other);
        QVERIFY_SQL(insert, exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, ISS, INSS, "
                                 u"PensaoPaga, Liquido) VALUES (1, 1, 1, '2013-05-10', 2800.00, 46.65, 140.00, "
                                 u"308.00, 0.00, 2305.35)"_s));
    }
    lock.reset();
    station.join();
    QVERIFY(!savedWhileLocked);
    QVERIFY2(saveError.isEmpty(), qPrintable(saveError));
    // Numbered after the other station's receipt, and computed over it.
    QCOMPARE(m_db->scalar(u"select concat(Numero, ':', Adiantamentos, '/', INSS, '/', IRPF, '/', Liquido) "
                          u"from movimento where Bruto = 2000"_s)
                 .toString(),
             u"2:2800.00/132.00/326.10/1441.90"_s);
}

QTEST_GUILESS_MAIN(TestReceiptStore)
#include "tst_receiptstore.moc"
