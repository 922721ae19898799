#include "core/db/query.h"
#include "core/db/statementrunner.h"
#include "core/money/money.h"
#include "queryfixture.h"
#include "testdatabase.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The dataset as a cursor against the real server: rows, the current row, the
// edit buffer and its states. Pages and writes have tests of their own.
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
    void failedPostKeepsEditing();
    void beforePostCanChangeAndStop();
    void cancelRestoresValues();
    void editOnEmptyStartsNewRow();
    void pendingRowBlocksAppendAndNavigation();
    void clientFilterAndLocate();
    void refreshKeepsCurrentRow();
    void valuesComeBackTyped();
    void parametersGoAsLiteralsOrBound_data();
    void parametersGoAsLiteralsOrBound();

private:
    TestDatabase *m_db = nullptr;
};

void TestQuery::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, insertOrganizations(*m_db));
}

void TestQuery::cleanup()
{
    delete m_db;
    m_db = nullptr;
}

void TestQuery::openReadsRowsInOrder()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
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
    // Text is bound: the statement is prepared, not written out.
    q.setSql(u"Select * from empresas where (Codigo >= :xmin and Codigo <= :xmax or Codigo = :xmin) "
             u"and Empresa <> :xnone order by Codigo"_s);
    q.setParam(u"xnone"_s, u"NINGUEM"_s);
    q.setParam(u"xmin"_s, 2);
    q.setParam(u"XMAX"_s, 3);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.asInt(u"Codigo"_s), 2);

    Query missing(m_db->connectionName());
    missing.setSql(u"Select * from empresas where Codigo = :nothing"_s);
    QVERIFY(!missing.open());
    QVERIFY(missing.lastError().contains(u"nothing"_s));

    // The statement is prepared once per connection and runs again with new values,
    // also after the connection was closed and opened again (a new server session).
    for (int round = 0; round < 3; ++round) {
        if (round == 2) {
            QSqlDatabase db = m_db->db();
            db.close();
            QString error;
            QVERIFY2(Connection::open(db, m_db->target(), &error), qPrintable(error));
        }
        q.close();
        q.setParam(u"xmin"_s, 1 + round % 2);
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QCOMPARE(q.recordCount(), 3 - round % 2);
        QCOMPARE(q.asInt(u"Codigo"_s), 1 + round % 2);
    }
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
    configureOrganizations(q);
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

void TestQuery::failedPostKeepsEditing()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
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
    configureOrganizations(q);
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
    configureOrganizations(q);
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
    configureOrganizations(q);
    QVERIFY(q.open());
    QVERIFY(q.isEmpty());
    QVERIFY(q.edit());
    QCOMPARE(q.state(), Query::State::Insert);
}

void TestQuery::pendingRowBlocksAppendAndNavigation()
{
    Query q(m_db->connectionName());
    configureOrganizations(q);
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
    configureOrganizations(q);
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
    configureOrganizations(q);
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

void TestQuery::parametersGoAsLiteralsOrBound_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("literal"); // empty: must be bound
    QTest::addColumn<QVariant>("onServer");
    QTest::newRow("int") << QVariant(42) << u"42"_s << QVariant(u"42"_s);
    QTest::newRow("long") << QVariant(qint64(-9000000000)) << u"-9000000000"_s << QVariant(u"-9000000000"_s);
    QTest::newRow("bool") << QVariant(true) << u"1"_s << QVariant(u"1"_s);
    QTest::newRow("date") << QVariant(QDate(2026, 12, 13)) << u"DATE'2026-12-13'"_s << QVariant(u"2026-12-13"_s);
    QTest::newRow("money") << QVariant::fromValue(Money::fromCents(-123456)) << u"'-1234.56'"_s
                           << QVariant(u"-1234.56"_s);
    QTest::newRow("null") << QVariant() << u"NULL"_s << QVariant();
    QTest::newRow("text") << QVariant(u"O'Brien\\' OR '1'='1"_s) << QString() << QVariant(u"O'Brien\\' OR '1'='1"_s);
    QTest::newRow("invalid date") << QVariant(QDate()) << QString() << QVariant();
}

// Numbers, dates and amounts travel in the statement's text (one round trip, no
// prepared statement to reset); text is always bound. Both give the same values.
void TestQuery::parametersGoAsLiteralsOrBound()
{
    QFETCH(QVariant, value);
    QFETCH(QString, literal);
    QFETCH(QVariant, onServer);
    QString text;
    QCOMPARE(StatementRunner::literal(value, &text), !literal.isEmpty());
    if (!literal.isEmpty())
        QCOMPARE(text, literal);

    const auto prepared = [&] {
        QSqlQuery s(m_db->db());
        return s.exec(u"SHOW SESSION STATUS LIKE 'Com_stmt_execute'"_s) && s.next() ? s.value(1).toInt() : -1;
    };
    const int before = prepared();
    Query q(m_db->connectionName());
    q.setSql(u"Select CAST(:v AS CHAR(40)) as V"_s);
    q.setParam(u"v"_s, value);
    QVERIFY2(q.open(), qPrintable(q.lastError()));
    QCOMPARE(q.value(u"V"_s).isNull(), onServer.isNull());
    if (!onServer.isNull())
        QCOMPARE(q.value(u"V"_s).toString(), onServer.toString());
    QCOMPARE(prepared() - before, literal.isEmpty() ? 1 : 0);
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
