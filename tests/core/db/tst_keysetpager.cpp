#include "core/db/query.h"
#include "queryfixture.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// Large selects read a page at a time through the dataset: in the server's order,
// each row once while other stations insert, and around a row far away.
class TestKeysetPager : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pagesFollowTheServerOrder_data();
    void pagesFollowTheServerOrder();
    void scrollSeesEveryRowOnceWhileOthersInsert();
    void lastAndLocateReadAroundTheRow();
    void refreshFindsTheSavedRowFarAway();
    void heldRowTakesItsPlaceAfterTheCommit_data();
    void heldRowTakesItsPlaceAfterTheCommit();
    void selectsPagingCannotRewriteAreReadWhole_data();
    void selectsPagingCannotRewriteAreReadWhole();

private:
    TestDatabase *m_db = nullptr;
};

void TestKeysetPager::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, insertOrganizations(*m_db));
}

void TestKeysetPager::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

// A register big enough for many pages: names repeat and some are missing, so
// the order has ties and NULLs at the page boundaries.
static bool fillWorkers(TestDatabase &db, int count)
{
    return db.exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) SELECT seq, "
                   "IF(MOD(seq, 13) = 0, NULL, CONCAT('NOME ', MOD(seq, 37))), LPAD(seq, 11, '0') FROM seq_1_to_%1"_s.arg(count));
}

// The codes of a select as the server orders it whole.
static QList<int> serverOrder(const QSqlDatabase &db, const QString &sql)
{
    QList<int> codes;
    QSqlQuery q(db);
    if (!q.exec(sql))
        qWarning("%s", qPrintable(q.lastError().text()));
    while (q.next())
        codes << q.value(0).toInt();
    return codes;
}

void TestKeysetPager::pagesFollowTheServerOrder_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reference"); // the same rows, the key first, read whole
    QTest::newRow("name, ties and nulls")
        << u"Select * from autonomos\norder by nome"_s << u"Codigo"_s
        << u"select Codigo from autonomos order by nome, Codigo"_s;
    QTest::newRow("descending, nulls last")
        << u"Select * from autonomos order by Nome DESC"_s << u"Codigo"_s
        << u"select Codigo from autonomos order by Nome desc, Codigo"_s;
    QTest::newRow("receipts joined, date and number descending")
        << u"Select A.*, B.Empresa as Nome from movimento as A, empresas as B\nwhere B.Codigo=A.Empresa\n"
           "order by data desc, numero desc"_s
        << u"Numero"_s
        << u"select A.Numero from movimento as A, empresas as B where B.Codigo=A.Empresa order by data desc, numero desc"_s;
    QTest::newRow("joined, ordered by the other table")
        << u"Select A.*, B.* from movimento as A, empresas as B where (B.Codigo=A.Empresa) order by B.Empresa, data"_s
        << u"Numero"_s
        << u"select A.Numero from movimento as A, empresas as B where B.Codigo=A.Empresa order by B.Empresa, data, A.Numero"_s;
}

void TestKeysetPager::pagesFollowTheServerOrder()
{
    QFETCH(QString, select);
    QFETCH(QString, key);
    QFETCH(QString, reference);
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 300));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) SELECT seq, seq, 1 + MOD(seq, 3), "
                                  "IF(MOD(seq, 11) = 0, NULL, DATE '2024-01-01' + INTERVAL (seq DIV 9) DAY), 100 FROM seq_1_to_250"_s));
    Query q(m_db->connectionName());
    q.setSql(select);
    q.setKeyFields({key});
    q.setPageSize(7);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QVERIFY(q.isPaged());
    QCOMPARE(q.recordCount(), 7);
    QList<int> seen;
    for (bool ok = q.first(); ok; ok = q.next())
        seen << q.asInt(key);
    QVERIFY(q.eof());
    QCOMPARE(seen, serverOrder(m_db->db(), reference));
    // And backwards, from the end.
    QList<int> backwards;
    for (bool ok = q.last(); ok; ok = q.prior())
        backwards.prepend(q.asInt(key));
    QCOMPARE(backwards, seen);
}

void TestKeysetPager::scrollSeesEveryRowOnceWhileOthersInsert()
{
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 500));
    const QList<int> before = serverOrder(m_db->db(), u"select Codigo from autonomos order by nome, Codigo"_s);
    const SecondStation station(*m_db);
    QVERIFY2(station.isOpen(), qPrintable(station.error()));
    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by nome"_s);
    q.setKeyFields({u"Codigo"_s});
    q.setPageSize(20);
    QVERIFY(q.open());
    QList<int> seen;
    QSqlQuery insert(station.db());
    int added = 0;
    for (bool ok = q.first(); ok; ok = q.next()) {
        seen << q.asInt(u"Codigo"_s);
        // Another station adds rows all over the order as this one scrolls.
        if (seen.size() % 25 == 0 && added < 200) {
            for (int i = 0; i < 10; ++i, ++added)
                QVERIFY_SQL(insert, exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES (%1, 'NOME %2')"_s
                                             .arg(1000 + added).arg(added % 40)));
        }
    }
    QCOMPARE(QSet<int>(seen.begin(), seen.end()).size(), seen.size()); // none twice
    for (int code : before)
        QVERIFY2(seen.contains(code), qPrintable(u"row %1 skipped"_s.arg(code)));
    // In the order the server gives now, new rows included.
    QList<int> now = serverOrder(m_db->db(), u"select Codigo from autonomos order by nome, Codigo"_s);
    now.removeIf([&](int c) { return !seen.contains(c); });
    QCOMPARE(seen, now);
}

void TestKeysetPager::lastAndLocateReadAroundTheRow()
{
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 1000));
    const QList<int> order = serverOrder(m_db->db(), u"select Codigo from autonomos order by nome, Codigo"_s);
    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by nome"_s);
    q.setKeyFields({u"Codigo"_s});
    q.setPageSize(40);
    QVERIFY(q.open());

    QVERIFY(q.last());
    QCOMPARE(q.asInt(u"Codigo"_s), order.last());
    QVERIFY(q.recordCount() <= 40);
    QVERIFY(q.hasRowsBefore());
    QVERIFY(!q.canFetchMore());
    // Stepping back across what was not read.
    for (int i = 0; i < 45; ++i)
        QVERIFY(q.prior());
    QCOMPARE(q.asInt(u"Codigo"_s), order.at(order.size() - 46));

    // A code far from the rows read: found, with its neighbours, and not the whole table.
    const int middle = order.at(500);
    QVERIFY(q.locate(u"Codigo"_s, middle));
    QCOMPARE(q.asInt(u"Codigo"_s), middle);
    QVERIFY(q.recordCount() <= 41);
    QVERIFY(q.next());
    QCOMPARE(q.asInt(u"Codigo"_s), order.at(501));
    QVERIFY(q.prior() && q.prior());
    QCOMPARE(q.asInt(u"Codigo"_s), order.at(499));
    QVERIFY(!q.locate(u"Codigo"_s, 5000));
    // A grid of six rows: six read on each side, the row between them.
    q.setScreenRows(6);
    QVERIFY(q.locate(u"Codigo"_s, order.at(800)));
    QCOMPARE(q.recordCount(), 13);
    QCOMPARE(q.currentRow(), 6);
    QCOMPARE(q.value(0, 0).toInt(), order.at(794));

    QVERIFY(q.first());
    QCOMPARE(q.asInt(u"Codigo"_s), order.first());
    QVERIFY(!q.hasRowsBefore());

    // A list report asks for every row.
    QVERIFY(q.fetchAll());
    QCOMPARE(q.recordCount(), 1000);
}

void TestKeysetPager::refreshFindsTheSavedRowFarAway()
{
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 600));
    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by nome"_s);
    q.setInsertSql(u"INSERT INTO autonomos (Codigo, Nome) VALUES (:Codigo, :Nome)"_s);
    q.setKeyFields({u"Codigo"_s});
    q.setPageSize(30);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 700);
    q.setValue(u"Nome"_s, u"ZZZ ULTIMO"_s);
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    // The list is read again in its order; the saved row, far down, stays current.
    QVERIFY(q.refresh());
    QCOMPARE(q.asInt(u"Codigo"_s), 700);
    QVERIFY(q.recordCount() <= 31);
    QVERIFY(!q.next());
}

void TestKeysetPager::heldRowTakesItsPlaceAfterTheCommit_data()
{
    QTest::addColumn<QVariant>("nome");
    QTest::addColumn<bool>("amongRowsRead");
    QTest::newRow("between two names of the page") << QVariant(u"NOME 0"_s) << true;
    QTest::newRow("with the missing names first") << QVariant() << true;
    QTest::newRow("past the page") << QVariant(u"ZZZ ULTIMO"_s) << false;
}

void TestKeysetPager::heldRowTakesItsPlaceAfterTheCommit()
{
    QFETCH(QVariant, nome);
    QFETCH(bool, amongRowsRead);
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 600));
    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by nome"_s);
    q.setInsertSql(u"INSERT INTO autonomos (Codigo, Nome) VALUES (:Codigo, :Nome)"_s);
    q.setKeyFields({u"Codigo"_s});
    q.setPageSize(100);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 700);
    q.setValue(u"Nome"_s, nome);
    QSignalSpy inserted(&q, &Query::rowInserted);
    QVERIFY2(q.postHeld(), qPrintable(q.lastError()));
    QCOMPARE(q.state(), Query::State::Browse);
    QCOMPARE(q.recordCount(), 100); // nothing shown before the commit
    q.placeHeld();
    QCOMPARE(inserted.count(), amongRowsRead ? 1 : 0);
    QCOMPARE(q.recordCount(), amongRowsRead ? 101 : 100);
    QVERIFY(q.canFetchMore());
    // The rows read stand as the server orders them, the new one among them.
    QList<int> read;
    for (int row = 0; row < q.recordCount(); ++row)
        read << q.value(row, u"Codigo"_s).toInt();
    QCOMPARE(read, serverOrder(m_db->db(), u"select Codigo from autonomos order by nome, Codigo limit %1"_s.arg(read.size())));
    QCOMPARE(read.contains(700), amongRowsRead);
}

void TestKeysetPager::selectsPagingCannotRewriteAreReadWhole_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("paged");
    QTest::addColumn<int>("rows"); // every row of the select
    QTest::newRow("plain columns") << u"Select * from autonomos order by Nome"_s << u"Codigo"_s << true << 30;
    QTest::newRow("no key") << u"Select * from autonomos order by Nome"_s << QString() << false << 30;
    QTest::newRow("key not among the columns") << u"Select Nome from autonomos order by Nome"_s << u"Codigo"_s << false
                                               << 30;
    QTest::newRow("no order") << u"Select * from autonomos"_s << u"Codigo"_s << false << 30;
    QTest::newRow("ordered by an expression") << u"Select * from autonomos order by upper(Nome)"_s << u"Codigo"_s
                                              << false << 30;
    QTest::newRow("grouped") << u"Select Nome, min(Codigo) as Codigo from autonomos group by Nome order by Nome"_s
                             << u"Codigo"_s << false << 29;
}

void TestKeysetPager::selectsPagingCannotRewriteAreReadWhole()
{
    QFETCH(QString, select);
    QFETCH(QString, key);
    QFETCH(bool, paged);
    QFETCH(int, rows);
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 30));
    Query q(m_db->connectionName());
    q.setSql(select);
    q.setKeyFields(key.isEmpty() ? QStringList() : QStringList{key});
    q.setPageSize(7);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.isPaged(), paged);
    QCOMPARE(q.recordCount(), paged ? 7 : rows);
    QVERIFY(q.fetchAll());
    QCOMPARE(q.recordCount(), rows);
}

QTEST_GUILESS_MAIN(TestKeysetPager)
#include "tst_keysetpager.moc"
