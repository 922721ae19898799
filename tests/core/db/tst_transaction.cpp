#include "core/db/servererror.h"
#include "core/db/transaction.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

class TestTransaction : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void scopeRollsBackAndCommitKeeps();
    void innerTransactionJoinsTheOuter();
    void deadlockIsRetried();

private:
    int count() { return m_db->scalar(u"select count(*) from empresas"_s).toInt(); }
    TestDatabase *m_db = nullptr;
};

void TestTransaction::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
}

void TestTransaction::cleanup()
{
    delete m_db;
}

void TestTransaction::scopeRollsBackAndCommitKeeps()
{
    QSqlQuery q(m_db->db());
    {
        Transaction t(m_db->db());
        QVERIFY(t.isActive());
        QVERIFY_SQL(q, exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'A')"_s));
        QVERIFY_SQL(q, exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (2, 'B')"_s));
        QCOMPARE(count(), 2);
    } // no commit
    QCOMPARE(count(), 0);

    // The work fails half-way: nothing of it stays.
    const auto failed = Transaction::run(m_db->db(), [&](Transaction &t) {
        if (!q.exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'A')"_s))
            return t.fail(q.lastError());
        if (!q.exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'DUPLICADA')"_s))
            return t.fail(q.lastError());
        return true;
    });
    QCOMPARE(failed.outcome, Transaction::Outcome::Failed);
    QCOMPARE(failed.code, ServerError::DuplicateKey);
    QCOMPARE(count(), 0);

    const auto done = Transaction::run(m_db->db(), [&](Transaction &t) {
        return q.exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'A')"_s) || t.fail(q.lastError());
    });
    QVERIFY2(done.ok(), qPrintable(done.error));
    QCOMPARE(count(), 1);
}

void TestTransaction::innerTransactionJoinsTheOuter()
{
    QSqlQuery q(m_db->db());
    {
        Transaction outer(m_db->db());
        QVERIFY(outer.isOutermost());
        {
            Transaction inner(m_db->db());
            QVERIFY(inner.isActive() && !inner.isOutermost());
            QVERIFY_SQL(q, exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'A')"_s));
            QVERIFY(inner.commit()); // the outer one still decides
        }
        QCOMPARE(count(), 1);
    }
    QCOMPARE(count(), 0);
}

// Two stations lock two rows in opposite orders. The other station has done more
// work, so the server picks this one to roll back; the retry then goes through.
void TestTransaction::deadlockIsRetried()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'A'), (2, 'B');"
                                  "INSERT INTO autonomos (Codigo, Nome) SELECT seq, 'X' FROM seq_1_to_200"_s));
    std::atomic<int> step{0};
    const Connection::Target target = m_db->target();
    std::thread other([&] {
        {
            QSqlDatabase db = Connection::add(u"other"_s);
            QString error;
            if (!Connection::open(db, target, &error)) {
                step = -1;
                return;
            }
            QSqlQuery q(db);
            db.transaction();
            q.exec(u"UPDATE autonomos SET Nome = 'Y'"_s);
            q.exec(u"UPDATE empresas SET Valor = 2 WHERE Codigo = 2"_s);
            step = 1;
            while (step < 2)
                QThread::msleep(5);
            q.exec(u"UPDATE empresas SET Valor = 2 WHERE Codigo = 1"_s); // waits for this station
            db.commit();
            step = 3;
        }
        Connection::remove(u"other"_s);
    });
    while (step == 0)
        QThread::msleep(5);
    QCOMPARE(int(step), 1);

    int attempts = 0;
    QSqlQuery q(m_db->db());
    const auto result = Transaction::run(m_db->db(), [&](Transaction &t) {
        ++attempts;
        if (!q.exec(u"UPDATE empresas SET Valor = 1 WHERE Codigo = 1"_s))
            return t.fail(q.lastError());
        if (attempts == 1) {
            step = 2;
            QThread::msleep(300); // the other station now waits for row 1
        }
        if (!q.exec(u"UPDATE empresas SET Valor = 1 WHERE Codigo = 2"_s))
            return t.fail(q.lastError());
        return true;
    });
    other.join();
    QVERIFY2(result.ok(), qPrintable(result.error));
    QCOMPARE(attempts, 2);
    QCOMPARE(int(step), 3);
    // Both stations' work stands, this one's last.
    QCOMPARE(m_db->scalar(u"select group_concat(Valor order by Codigo) from empresas"_s).toString(), u"1.00,1.00"_s);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
