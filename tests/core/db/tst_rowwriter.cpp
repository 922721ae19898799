#include "core/db/query.h"
#include "core/db/servererror.h"
#include "core/money/money.h"
#include "core/money/rate.h"
#include "queryfixture.h"
#include "testdatabase.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// Rows written back through the dataset: matched against the row as read, text
// checked against its column, amounts bound exactly, a key taken meanwhile assigned again.
// A write that loses its link has its own test (tst_lostwrite).
class TestRowWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void insertUpdateDeleteWithOldKey();
    void updateOfVanishedRowFails();
    void secondStationIsRefused_data();
    void secondStationIsRefused();
    void textFitsItsColumn();
    void decimalsTravelExactly();
    void floatColumnMatchesAsRead_data();
    void floatColumnMatchesAsRead();
    void keyTakenMeanwhileIsAssignedAgain_data();
    void keyTakenMeanwhileIsAssignedAgain();

private:
    TestDatabase *m_db = nullptr;
};

void TestRowWriter::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, insertOrganizations(*m_db));
}

void TestRowWriter::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

void TestRowWriter::insertUpdateDeleteWithOldKey()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
    QVERIFY(q.open());
    QVERIFY(q.append());
    QCOMPARE(q.state(), Query::State::Insert);
    QVERIFY(q.value(u"Codigo"_s).isNull());
    q.setValue(u"Codigo"_s, 10);
    q.setValue(u"Empresa"_s, u"DELTA ME"_s);
    q.setValue(u"Valor"_s, QVariant::fromValue(Money::fromCents(123456)));
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(q.state(), Query::State::Browse);
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.asString(u"Empresa"_s), u"DELTA ME"_s);
    QCOMPARE(m_db->scalar(u"select Valor from empresas where Codigo=10"_s).toString(), u"1234.56"_s);

    // Changing the key itself: the update finds the row by its old code.
    QVERIFY(q.locate(u"Codigo"_s, 2));
    QVERIFY(q.edit());
    q.setValue(u"Codigo"_s, 20);
    q.setValue(u"Empresa"_s, u"ALFA NOVA SA"_s);
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(m_db->scalar(u"select count(*) from empresas where Codigo=2"_s).toInt(), 0);
    QCOMPARE(m_db->scalar(u"select Empresa from empresas where Codigo=20"_s).toString(), u"ALFA NOVA SA"_s);
    QCOMPARE(q.asInt(u"Codigo"_s), 20);

    QVERIFY(q.locate(u"Codigo"_s, 20));
    QVERIFY2(q.remove(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(m_db->scalar(u"select count(*) from empresas"_s).toInt(), 3);
    q.refresh();
    QCOMPARE(q.recordCount(), 3);
}

void TestRowWriter::updateOfVanishedRowFails()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
    QVERIFY(q.open());
    QVERIFY(q.locate(u"Codigo"_s, 1));
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM empresas WHERE Codigo = 1"_s));
    QVERIFY(q.edit());
    q.setValue(u"Empresa"_s, u"X"_s);
    QVERIFY(!q.post());
    QVERIFY(q.lastWriteConflicted());
    QVERIFY2(q.lastError().startsWith(u"Outra estação alterou ou excluiu este registro"_s), qPrintable(q.lastError()));
    // Read again: the row is gone from the list and nothing was stored.
    QCOMPARE(q.state(), Query::State::Browse);
    QCOMPARE(q.recordCount(), 2);
    QVERIFY(!q.locate(u"Codigo"_s, 1));
    QCOMPARE(m_db->scalar(u"select count(*) from empresas"_s).toInt(), 2);

    // An update that writes the same values still counts as done.
    QVERIFY(q.locate(u"Codigo"_s, 2));
    QVERIFY(q.edit());
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QVERIFY(!q.lastWriteConflicted());
}

void TestRowWriter::secondStationIsRefused_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("alter") << false;
    QTest::newRow("delete") << true;
}

void TestRowWriter::secondStationIsRefused()
{
    QFETCH(bool, deleting);
    const SecondStation station(*m_db);
    QVERIFY2(station.isOpen(), qPrintable(station.error()));
    Query first(m_db->connectionName()), second(SecondStation::name());
    configureOrganizations(first);
    configureOrganizations(second);
    QVERIFY(first.open() && second.open());
    QVERIFY(first.locate(u"Codigo"_s, 1) && second.locate(u"Codigo"_s, 1));

    // One station changes the place, the other the amount, of the same row.
    QVERIFY(first.edit());
    first.setValue(u"Localidade"_s, u"RECIFE"_s);
    QVERIFY2(first.post(), qPrintable(first.lastError()));
    if (deleting) {
        QVERIFY(!second.remove());
    } else {
        QVERIFY(second.edit());
        second.setValue(u"Valor"_s, 99.0);
        QVERIFY(!second.post());
    }
    QVERIFY(second.lastWriteConflicted());
    QVERIFY(second.lastError().contains(u"Outra estação"_s));
    // The first change stays; the second station now shows it.
    QCOMPARE(m_db->scalar(u"select concat(Localidade, '/', Valor) from empresas where Codigo = 1"_s).toString(),
             u"RECIFE/10.50"_s);
    QCOMPARE(second.state(), Query::State::Browse);
    QCOMPARE(second.asString(u"Localidade"_s), u"RECIFE"_s);
    // Now up to date, the second station's change goes through.
    QVERIFY(second.edit());
    second.setValue(u"Valor"_s, 99.0);
    QVERIFY2(second.post(), qPrintable(second.lastError()));
    QCOMPARE(m_db->scalar(u"select Valor from empresas where Codigo = 1"_s).toDouble(), 99.0);
}

void TestRowWriter::textFitsItsColumn()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 11);
    // Longer than its column: refused with the reason, nothing written.
    q.setValue(u"Empresa"_s, QString(QString(80, u'É') + u"\U0001F600"_s));
    q.setValue(u"IsentaINSS"_s, u"False"_s);
    QVERIFY(!q.post());
    QCOMPARE(q.lastError(), u"O texto de Empresa tem 81 caracteres, e cabem 80. Nada foi gravado; encurte o texto."_s);
    QCOMPARE(m_db->scalar(u"select count(*) from empresas where Codigo=11"_s).toInt(), 0);
    // Characters as the server counts them: an emoji is one, never split.
    const QString name = QString(79, u'É') + u"\U0001F600"_s;
    q.setValue(u"Empresa"_s, name);
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(m_db->scalar(u"select Empresa from empresas where Codigo=11"_s).toString(), name);
    // A flag column keeps the first letter of what the program writes there.
    QCOMPARE(m_db->scalar(u"select IsentaINSS from empresas where Codigo=11"_s).toString(), u"F"_s);
    // The row in the dataset is the stored one (read back by the refresh statement).
    QCOMPARE(q.asString(u"IsentaINSS"_s), u"F"_s);
}

// DECIMAL columns travel as exact decimal text both ways: amounts a double cannot
// hold, and sums of them, come back to the cent, with and without parameters.
void TestRowWriter::decimalsTravelExactly()
{
    Query q(m_db->connectionName());
    q.setSql(u"Select Numero, Data, Bruto, ISS from movimento where Numero > :n"_s);
    q.setParam(u"n"_s, 0);
    q.setInsertSql(u"insert into movimento (Numero, Data, Bruto, ISS) values (:Numero, :Data, :Bruto, :ISS)"_s);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    const struct { int numero; Money bruto; QVariant iss; } rows[] = {
        {1, Money::fromCents(10), QVariant::fromValue(Rate::fromThousandths(7500))},
        {2, Money::fromCents(20), QVariant::fromValue(*Decimal::fromText(u"0.125"_s))},
        {3, Money::fromCents(9999999999999), QVariant(u"99999999999.99"_s)},
    };
    for (const auto &r : rows) {
        QVERIFY(q.append());
        q.setValue(u"Numero"_s, r.numero);
        q.setValue(u"Data"_s, QDate(2013, 5, 5));
        q.setValue(u"Bruto"_s, QVariant::fromValue(r.bruto));
        q.setValue(u"ISS"_s, r.iss);
        QVERIFY2(q.post(), qPrintable(q.lastError()));
    }
    QCOMPARE(m_db->scalar(u"select ISS from movimento where Numero = 1"_s).toString(), u"7.50"_s);
    QCOMPARE(m_db->scalar(u"select ISS from movimento where Numero = 2"_s).toString(), u"0.13"_s);
    QCOMPARE(m_db->scalar(u"select Sum(Bruto) from movimento where Numero < 3"_s).toString(), u"0.30"_s);

    for (const QString &sql : {u"Select Sum(Bruto) as T from movimento"_s,
                               u"Select Sum(Bruto) as T from movimento where Numero > :n"_s}) {
        Query sum(m_db->connectionName());
        sum.setSql(sql);
        sum.setParam(u"n"_s, 0);
        QVERIFY2(sum.open(), qPrintable(sum.lastError()));
        QCOMPARE(sum.value(u"T"_s).typeId(), QMetaType::QString);
        QCOMPARE(sum.value(u"T"_s).toString(), u"100000000000.29"_s);
        QCOMPARE(Money::fromVariant(sum.value(u"T"_s)).toString(), u"100.000.000.000,29"_s);
    }
}

void TestRowWriter::floatColumnMatchesAsRead_data()
{
    QTest::addColumn<QString>("meanwhile"); // what another station did after the row was read
    QTest::addColumn<bool>("saved");
    QTest::newRow("nothing: a float read back near its value still matches") << QString() << true;
    QTest::newRow("the float changed") << u"UPDATE empresas SET Peso = 0.2 WHERE Codigo = 1"_s << false;
}

void TestRowWriter::floatColumnMatchesAsRead()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, saved);
    QVERIFY_DB(*m_db, m_db->exec(u"ALTER TABLE empresas ADD Peso FLOAT;\n"
                                  "UPDATE empresas SET Peso = 0.1 WHERE Codigo = 1"_s));
    Query q(m_db->connectionName());
    configureOrganizations(q);
    QVERIFY(q.open());
    QVERIFY(q.locate(u"Codigo"_s, 1));
    if (!meanwhile.isEmpty())
        QVERIFY_DB(*m_db, m_db->exec(meanwhile));
    QVERIFY(q.edit());
    q.setValue(u"Localidade"_s, u"RECIFE"_s);
    QCOMPARE(q.post(), saved);
    QCOMPARE(q.lastWriteConflicted(), !saved);
    QCOMPARE(m_db->scalar(u"select count(*) from empresas where Localidade = 'RECIFE'"_s).toInt(), saved ? 1 : 0);
}

void TestRowWriter::keyTakenMeanwhileIsAssignedAgain_data()
{
    QTest::addColumn<int>("taken"); // times another station stores the code just read
    QTest::addColumn<bool>("saved");
    QTest::newRow("once") << 1 << true;
    QTest::newRow("four times") << 4 << true;
    QTest::newRow("five times: the insert gives up") << 5 << false;
}

void TestRowWriter::keyTakenMeanwhileIsAssignedAgain()
{
    QFETCH(int, taken);
    QFETCH(bool, saved);
    const SecondStation station(*m_db);
    QVERIFY2(station.isOpen(), qPrintable(station.error()));
    QSqlQuery other(station.db());
    Query q(m_db->connectionName());
    configureOrganizations(q);
    int reads = 0;
    q.setKeyAssigner([&](Query &row) {
        QSqlQuery next(row.database());
        if (!next.exec(u"SELECT MAX(Codigo) + 1 FROM empresas"_s) || !next.next())
            return false;
        const int code = next.value(0).toInt();
        // The other station stores the same code before this insert reaches the server.
        if (reads++ < taken)
            other.exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (%1, 'OUTRA')"_s.arg(code));
        return row.setValue(u"Codigo"_s, code);
    });
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Empresa"_s, u"NOVA"_s);
    QCOMPARE(q.post(), saved);
    QCOMPARE(m_db->scalar(u"select count(*) from empresas where Empresa = 'OUTRA'"_s).toInt(), taken);
    if (saved) {
        QCOMPARE(q.asInt(u"Codigo"_s), 4 + taken);
        QCOMPARE(m_db->scalar(u"select Empresa from empresas where Codigo = %1"_s.arg(4 + taken)).toString(),
                 u"NOVA"_s);
    } else {
        QCOMPARE(q.lastErrorCode(), ServerError::DuplicateKey);
        QCOMPARE(q.state(), Query::State::Insert);
        QVERIFY(q.value(u"Codigo"_s).isNull()); // the key goes back as it was
        QCOMPARE(m_db->scalar(u"select count(*) from empresas where Empresa = 'NOVA'"_s).toInt(), 0);
    }
}

QTEST_GUILESS_MAIN(TestRowWriter)
#include "tst_rowwriter.moc"
