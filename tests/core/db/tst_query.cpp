#include "core/db/query.h"
#include "core/money/money.h"
#include "core/money/rate.h"
#include "testdatabase.h"

#include <QSqlQuery>

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The dataset against the real server: a small register of organizations.
class TestQuery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void openReadsRowsInOrder();
    void namedParameters();
    void repeatedJoinedColumnsGetSuffix();
    void missingDeclaredFieldFailsOpen();
    void conditionKeepsOrderAndBinds();
    void insertUpdateDeleteWithOldKey();
    void updateOfVanishedRowFails();
    void secondStationIsRefused_data();
    void secondStationIsRefused();
    void pagesFollowTheServerOrder_data();
    void pagesFollowTheServerOrder();
    void scrollSeesEveryRowOnceWhileOthersInsert();
    void lastAndLocateReadAroundTheRow();
    void refreshFindsTheSavedRowFarAway();
    void textIsCutToColumnSize();
    void failedPostKeepsEditing();
    void beforePostCanChangeAndStop();
    void cancelRestoresValues();
    void editOnEmptyStartsNewRow();
    void pendingRowBlocksAppendAndNavigation();
    void clientFilterAndLocate();
    void refreshKeepsCurrentRow();
    void valuesComeBackTyped();
    void decimalsTravelExactly();

private:
    void configure(Query &q);
    TestDatabase *m_db = nullptr;
};

void TestQuery::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Valor, IsentaINSS) VALUES "
                                  "(1, 'BETA LTDA', '11222333000181', 10.5, 'S'),"
                                  "(2, 'ALFA SA', '11444777000161', NULL, 'F'),"
                                  "(3, 'GAMA % _ LTDA', NULL, 3, NULL)"_s));
}

void TestQuery::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

void TestQuery::configure(Query &q)
{
    q.setSql(u"Select * from empresas\norder by Empresa"_s);
    q.setInsertSql(u"INSERT INTO empresas\n  (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS)\nVALUES\n"
                   "  (:Codigo, :Empresa, :CNPJ, :Localidade, :Servico, :Valor, :IsentaINSS)"_s);
    q.setUpdateSql(u"UPDATE empresas\nSET\n  Codigo = :Codigo, Empresa = :Empresa, CNPJ = :CNPJ, Localidade = :Localidade, "
                   "Servico = :Servico, Valor = :Valor, IsentaINSS = :IsentaINSS\nWHERE\n  Codigo = :Old_Codigo"_s);
    q.setDeleteSql(u"DELETE FROM empresas\nWHERE\n  Codigo = :Old_Codigo"_s);
    q.setRefreshSql(u"SELECT empresas.Codigo, empresas.Empresa, empresas.CNPJ, empresas.Localidade, empresas.Servico, "
                    "empresas.Valor, empresas.IsentaINSS FROM empresas\nWHERE\n  empresas.Codigo = :Codigo\nORDER BY EMPRESA"_s);
    q.setKeyFields({u"Codigo"_s});
}

void TestQuery::openReadsRowsInOrder()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.state(), Query::State::Browse);
    QCOMPARE(q.recordCount(), 3);
    QStringList names;
    for (bool ok = q.first(); ok; ok = q.next())
        names << q.asString(u"empresa"_s);
    QCOMPARE(names, (QStringList{u"ALFA SA"_s, u"BETA LTDA"_s, u"GAMA % _ LTDA"_s}));
    QVERIFY(q.eof());
    q.close();
    QCOMPARE(q.state(), Query::State::Inactive);
    QCOMPARE(q.recordCount(), 0);
}

void TestQuery::namedParameters()
{
    Query q(m_db->connectionName());
    q.setSql(u"Select * from empresas where Codigo >= :xmin and Codigo <= :xmax or Codigo = :xmin order by Codigo"_s);
    q.setParam(u"xmin"_s, 2);
    q.setParam(u"XMAX"_s, 3);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.asInt(u"Codigo"_s), 2);

    Query missing(m_db->connectionName());
    missing.setSql(u"Select * from empresas where Codigo = :nothing"_s);
    QVERIFY(!missing.open());
    QVERIFY(missing.lastError().contains(u"nothing"_s));
}

void TestQuery::repeatedJoinedColumnsGetSuffix()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, INSS, Localidade, Servico) VALUES (7, 'JOSE', '12345678901', 'RECIFE', 'PINTURA');"
                                  "INSERT INTO movimento (Numero, Autonomo, Empresa, Localidade, Servico, INSS, Bruto) VALUES (1, 7, 2, 'OLINDA', 'REFORMA', 110, 1000)"_s));
    Query q(m_db->connectionName());
    q.setSql(u"Select A.*, B.* from movimento as A, autonomos as B where (B.Codigo=A.Autonomo)"_s);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.asString(u"Localidade"_s), u"OLINDA"_s);
    QCOMPARE(q.asString(u"Localidade_1"_s), u"RECIFE"_s);
    QCOMPARE(q.asString(u"Servico_1"_s), u"PINTURA"_s);
    QCOMPARE(Money::fromVariant(q.value(u"INSS"_s)), Money::fromCents(11000));
    QCOMPARE(q.asString(u"INSS_1"_s), u"12345678901"_s);

    Query org(m_db->connectionName());
    org.setSql(u"Select A.*, B.* from movimento as A, empresas as B where (B.Codigo=A.Empresa)"_s);
    QVERIFY2(org.open(), qPrintable(org.lastError()));
    QCOMPARE(org.asInt(u"Empresa"_s), 2);
    QCOMPARE(org.asString(u"Empresa_1"_s), u"ALFA SA"_s);
}

void TestQuery::missingDeclaredFieldFailsOpen()
{
    QVERIFY_DB(*m_db, m_db->exec(u"ALTER TABLE movimento DROP COLUMN INSSEmpresa"_s));
    Query q(m_db->connectionName());
    q.setSql(u"Select * from movimento"_s);
    q.setFields({u"Numero"_s, u"Bruto"_s, u"INSSEmpresa"_s});
    QVERIFY(!q.open());
    QVERIFY(q.lastError().contains(u"INSSEmpresa"_s));
    QCOMPARE(q.state(), Query::State::Inactive);

    q.setFields({u"numero"_s, u"BRUTO"_s});
    QVERIFY2(q.open(), qPrintable(q.lastError()));
}

void TestQuery::conditionKeepsOrderAndBinds()
{
    Query q(m_db->connectionName());
    configure(q);
    // Text that would break a pasted statement is only a value here.
    q.setCondition(u"EMPRESA LIKE :xfiltro ESCAPE '!'"_s, {{u"xfiltro"_s, u"%A' OR '1'='1%"_s}});
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 0);
    q.close();
    q.setCondition(u"EMPRESA LIKE :xfiltro ESCAPE '!'"_s, {{u"xfiltro"_s, u"%L%"_s}});
    QVERIFY(q.open());
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.asString(u"Empresa"_s), u"ALFA SA"_s); // still in name order
    q.close();
    q.setCondition(QString());
    QVERIFY(q.open());
    QCOMPARE(q.recordCount(), 3);
}

void TestQuery::insertUpdateDeleteWithOldKey()
{
    Query q(m_db->connectionName());
    configure(q);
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

void TestQuery::updateOfVanishedRowFails()
{
    Query q(m_db->connectionName());
    configure(q);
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

void TestQuery::secondStationIsRefused_data()
{
    QTest::addColumn<bool>("deleting");
    QTest::newRow("alter") << false;
    QTest::newRow("delete") << true;
}

void TestQuery::secondStationIsRefused()
{
    QFETCH(bool, deleting);
    QSqlDatabase other = Connection::add(u"station2"_s);
    QString error;
    QVERIFY2(Connection::open(other, m_db->target(), &error), qPrintable(error));
    {
        Query first(m_db->connectionName()), second(u"station2"_s);
        configure(first);
        configure(second);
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
    Connection::remove(u"station2"_s);
}

void TestQuery::textIsCutToColumnSize()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 11);
    q.setValue(u"Empresa"_s, QString(100, u'É'));
    q.setValue(u"IsentaINSS"_s, u"False"_s);
    q.setValue(u"CNPJ"_s, u"123456789012345678"_s);
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(m_db->scalar(u"select Empresa from empresas where Codigo=11"_s).toString(), QString(80, u'É'));
    QCOMPARE(m_db->scalar(u"select IsentaINSS from empresas where Codigo=11"_s).toString(), u"F"_s);
    QCOMPARE(m_db->scalar(u"select CNPJ from empresas where Codigo=11"_s).toString(), u"12345678901234"_s);
    // The row in the dataset is the stored one (read back by the refresh statement).
    QCOMPARE(q.asString(u"IsentaINSS"_s), u"F"_s);
}

void TestQuery::failedPostKeepsEditing()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 1); // taken
    q.setValue(u"Empresa"_s, u"DUPLICADA"_s);
    QVERIFY(!q.post());
    QVERIFY2(q.lastError().contains(u"Duplicate"_s), qPrintable(q.lastError()));
    QCOMPARE(q.state(), Query::State::Insert);
    QCOMPARE(q.asString(u"Empresa"_s), u"DUPLICADA"_s);
    QCOMPARE(q.recordCount(), 3);
    q.setValue(u"Codigo"_s, 4);
    QVERIFY2(q.post(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 4);
}

void TestQuery::beforePostCanChangeAndStop()
{
    Query q(m_db->connectionName());
    configure(q);
    bool allow = false;
    q.setBeforePost([&](Query &self) {
        const Money valor = Money::fromVariant(self.value(u"Valor"_s));
        self.setValue(u"Valor"_s, QVariant::fromValue(valor + valor));
        if (!allow)
            self.setError(u"recusado"_s);
        return allow;
    });
    QVERIFY(q.open());
    QVERIFY(q.locate(u"Codigo"_s, 1));
    QVERIFY(q.edit());
    QVERIFY(!q.post());
    QCOMPARE(q.lastError(), u"recusado"_s);
    QCOMPARE(m_db->scalar(u"select Valor from empresas where Codigo=1"_s).toString(), u"10.50"_s);
    allow = true;
    q.setValue(u"Valor"_s, u"10.50"_s);
    QVERIFY(q.post());
    QCOMPARE(m_db->scalar(u"select Valor from empresas where Codigo=1"_s).toString(), u"21.00"_s);
}

void TestQuery::cancelRestoresValues()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.locate(u"Codigo"_s, 1));
    QVERIFY(q.edit());
    q.setValue(u"Empresa"_s, u"MUDOU"_s);
    QCOMPARE(q.asString(u"Empresa"_s), u"MUDOU"_s);
    QCOMPARE(q.oldValue(u"Empresa"_s).toString(), u"BETA LTDA"_s);
    q.cancel();
    QCOMPARE(q.asString(u"Empresa"_s), u"BETA LTDA"_s);
    QVERIFY(q.append());
    q.cancel();
    QCOMPARE(q.recordCount(), 3);
    QCOMPARE(q.asString(u"Empresa"_s), u"BETA LTDA"_s);
}

void TestQuery::editOnEmptyStartsNewRow()
{
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM empresas"_s));
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.isEmpty());
    QVERIFY(q.edit());
    QCOMPARE(q.state(), Query::State::Insert);
}

void TestQuery::pendingRowBlocksAppendAndNavigation()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.append());
    q.setValue(u"Empresa"_s, u"SEM CODIGO"_s);
    // Nothing stores a pending row behind the caller's back.
    QVERIFY(!q.append());
    QVERIFY(!q.next());
    QCOMPARE(q.state(), Query::State::Insert);
    QCOMPARE(m_db->scalar(u"select count(*) from empresas"_s).toInt(), 3);
}

void TestQuery::clientFilterAndLocate()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    q.setFilter([](const Query &row) { return row.asString(u"IsentaINSS"_s) != u"S"_s; });
    QCOMPARE(q.recordCount(), 2);
    QVERIFY(!q.locate(u"Codigo"_s, 1));
    QVERIFY(q.locate(u"Empresa"_s, u"GAMA % _ LTDA"_s));
    QCOMPARE(q.currentRow(), 1);
    // A row posted by this dataset is hidden when the filter rejects it.
    QVERIFY(q.append());
    q.setValue(u"Codigo"_s, 9);
    q.setValue(u"Empresa"_s, u"ISENTA"_s);
    q.setValue(u"IsentaINSS"_s, u"S"_s);
    QVERIFY(q.post());
    QCOMPARE(q.recordCount(), 2);
    q.setFilter({});
    QCOMPARE(q.recordCount(), 4);
}

void TestQuery::refreshKeepsCurrentRow()
{
    Query q(m_db->connectionName());
    configure(q);
    QVERIFY(q.open());
    QVERIFY(q.locate(u"Codigo"_s, 3));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (4, 'AAA')"_s));
    QSignalSpy reset(&q, &Query::rowsReset);
    QVERIFY(q.refresh());
    QCOMPARE(reset.count(), 1);
    QCOMPARE(q.recordCount(), 4);
    QCOMPARE(q.asInt(u"Codigo"_s), 3);
}

void TestQuery::valuesComeBackTyped()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Data, Bruto) VALUES (5, '2013-05-05', 2305.35)"_s));
    Query q(m_db->connectionName());
    q.setSql(u"Select * from movimento where Numero = :n"_s);
    q.setParam(u"n"_s, 5);
    QVERIFY(q.open());
    QCOMPARE(q.value(u"Data"_s).toDate(), QDate(2013, 5, 5));
    QCOMPARE(q.value(u"Bruto"_s), QVariant(u"2305.35"_s));
    QVERIFY(q.value(u"Liquido"_s).isNull());
    QCOMPARE(Money::fromVariant(q.value(u"Liquido"_s)), Money());
}

// DECIMAL columns travel as exact decimal text both ways: amounts a double cannot
// hold, and sums of them, come back to the cent, with and without parameters.
void TestQuery::decimalsTravelExactly()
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

void TestQuery::pagesFollowTheServerOrder_data()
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

void TestQuery::pagesFollowTheServerOrder()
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

void TestQuery::scrollSeesEveryRowOnceWhileOthersInsert()
{
    QVERIFY_DB(*m_db, fillWorkers(*m_db, 500));
    const QList<int> before = serverOrder(m_db->db(), u"select Codigo from autonomos order by nome, Codigo"_s);
    QSqlDatabase other = Connection::add(u"station2"_s);
    QString error;
    QVERIFY2(Connection::open(other, m_db->target(), &error), qPrintable(error));
    {
        Query q(m_db->connectionName());
        q.setSql(u"Select * from autonomos\norder by nome"_s);
        q.setKeyFields({u"Codigo"_s});
        q.setPageSize(20);
        QVERIFY(q.open());
        QList<int> seen;
        QSqlQuery insert(other);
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
    Connection::remove(u"station2"_s);
}

void TestQuery::lastAndLocateReadAroundTheRow()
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

    QVERIFY(q.first());
    QCOMPARE(q.asInt(u"Codigo"_s), order.first());
    QVERIFY(!q.hasRowsBefore());

    // A list report asks for every row.
    QVERIFY(q.fetchAll());
    QCOMPARE(q.recordCount(), 1000);
}

void TestQuery::refreshFindsTheSavedRowFarAway()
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

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
