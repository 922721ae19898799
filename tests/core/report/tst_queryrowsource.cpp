#include "testdatabase.h"

#include "core/db/query.h"
#include "core/report/queryrowsource.h"
#include "core/report/report.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A report straight over the team's dataset, against the real server.
class TestQueryRowSource : public QObject
{
    Q_OBJECT
private slots:
    void reportOverQuery();
};

void TestQueryRowSource::reportOverQuery()
{
    TestDatabase db;
    QVERIFY_DB(db, db.isReady());
    QVERIFY_DB(db, db.exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, Valor) VALUES "
                           "(1, 'BETA LTDA', '11222333000181', 'RECIFE', 10.50),"
                           "(2, 'ALFA SA', '11444777000161', 'RECIFE', NULL),"
                           "(3, 'GAMA LTDA', NULL, 'OLINDA', 3)"_s));
    Query q(db.connectionName());
    q.setSql(u"Select * from empresas\norder by Localidade, Empresa"_s);
    QVERIFY2(q.open(), qPrintable(q.lastError()));

    Report r;
    ReportGroup &place = r.addGroup(u"localidade"_s); // any case, as the query reads names
    place.header().setHeight(5).add(ReportItem::field({0, 0, 50, 4}, u"Localidade"_s));
    place.footer().setHeight(5).add(ReportItem::sum({0, 0, 50, 4}, u"Valor"_s));
    r.detail().setHeight(5)
        .add(ReportItem::field({0, 0, 80, 4}, u"EMPRESA"_s))
        .add(ReportItem::masked({90, 0, 40, 4}, u"CNPJ"_s, u"00\\.000\\.000\\/0000\\-00;0; "_s))
        .add(ReportItem::field({140, 0, 30, 4}, u"Valor"_s, ReportItem::Format::Money));
    const ReportDocument doc = r.run(QueryRowSource(q));

    QStringList texts;
    for (const ReportDocument::Item &item : doc.pages.at(0).items)
        texts << item.text;
    QCOMPARE(texts, (QStringList{u"OLINDA"_s, u"GAMA LTDA"_s, QString(), u"3,00"_s, u"3,00"_s,
                                 u"RECIFE"_s, u"ALFA SA"_s, u"11.444.777/0001-61"_s, QString(),
                                 u"BETA LTDA"_s, u"11.222.333/0001-81"_s, u"10,50"_s, u"10,50"_s}));
}

QTEST_MAIN(TestQueryRowSource)
#include "tst_queryrowsource.moc"
