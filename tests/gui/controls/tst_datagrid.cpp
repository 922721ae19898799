#include "core/db/query.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dblookupcombo.h"
#include "testdatabase.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The grid over a list read by pages, and a selector over a list, shown offscreen,
// against the real server.
class TestDataGrid : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void rowLocatedLaterGetsAScreenOnEachSide();
    void selectorFollowsTheBoundCode();
    void columnTitlesAreMeasuredAgainWhenTheyChange();

private:
    std::unique_ptr<TestDatabase> m_db;
};

void TestDataGrid::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) SELECT seq, CONCAT('NOME ', "
                                 u"LPAD(MOD(seq * 7, 1000), 4, '0')), LPAD(seq, 11, '0') FROM seq_1_to_1000"_s));
}

void TestDataGrid::cleanup()
{
    m_db.reset();
}

// Shown alone at once, then a screen read on each side of it; not the page below
// it that a view asks for when its current row is the last, nor the page above it
// that the grid reads when the list reaches its top.
void TestDataGrid::rowLocatedLaterGetsAScreenOnEachSide()
{
    QList<int> order;
    QSqlQuery s(m_db->db());
    QVERIFY(s.exec(u"select Codigo from autonomos order by Nome, Codigo"_s));
    while (s.next())
        order << s.value(0).toInt();

    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by Nome"_s);
    q.setKeyFields({u"Codigo"_s});
    q.setPageSize(40);
    DataGrid grid;
    grid.setQuery(&q);
    QueryModel::Column codigo, nome;
    codigo.field = u"Codigo"_s;
    nome.field = u"Nome"_s;
    nome.width = 200;
    grid.setColumns({codigo, nome});
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(q.open());
    grid.verticalScrollBar()->setValue(10); // looking further down the rows read
    QCOMPARE(grid.verticalScrollBar()->value(), 10);

    const int far = order.at(700);
    QVERIFY(q.locate(u"Codigo"_s, far, Query::Around::Later));
    QCOMPARE(q.recordCount(), 1);
    QVERIFY(q.isSettling());
    QTRY_VERIFY(!q.isSettling());

    const int screen = grid.viewport()->height() / grid.verticalHeader()->defaultSectionSize() + 1;
    QCOMPARE(q.asInt(u"Codigo"_s), far);
    QCOMPARE(q.currentRow(), screen);
    QCOMPARE(q.recordCount(), 2 * screen + 1);
    for (int i = 0; i < q.recordCount(); ++i)
        QCOMPARE(q.value(i, u"Codigo"_s).toInt(), order.at(700 - screen + i));
    QCOMPARE(grid.currentIndex().row(), q.currentRow());
    // The list goes on reading as it scrolls.
    QVERIFY(q.canFetchMore() && q.hasRowsBefore());
}

// The selector shows the bound row's code by its name and moves its list to that
// row, as the row, the list or the bound value changes; a code not listed shows none.
void TestDataGrid::selectorFollowsTheBoundCode()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES (7, 'GAMA', '1'), "
                                 u"(3, 'ALFA', '2'), (5, 'BETA', '3')"_s));
    Query list(m_db->connectionName());
    list.setSql(u"Select Codigo, Empresa from empresas order by Empresa"_s);
    Query bound(m_db->connectionName());
    bound.setSql(u"Select Codigo, Empresa as Nome from empresas order by Codigo desc"_s); // 7, 5, 3
    bound.setKeyFields({u"Codigo"_s});
    DBLookupCombo selector;
    selector.bind(&bound, u"Codigo"_s);
    selector.setList(&list, u"Codigo"_s, u"Empresa"_s);
    QVERIFY(list.open());
    QVERIFY(bound.open());
    QCOMPARE(selector.count(), 3);
    const auto shows = [&](const QString &name) {
        return selector.currentText() == name && list.asString(u"Empresa"_s) == name;
    };
    QVERIFY(shows(u"GAMA"_s));
    QVERIFY(bound.seek(1));
    QVERIFY(shows(u"BETA"_s));
    QVERIFY(bound.seek(2));
    QVERIFY(shows(u"ALFA"_s));
    list.close();
    QVERIFY(list.open()); // read again: the list stands on the bound row once more
    QVERIFY(shows(u"ALFA"_s));
    QVERIFY(bound.edit());
    QVERIFY(bound.setValue(u"Codigo"_s, 5));
    QVERIFY(shows(u"BETA"_s));
    QVERIFY(bound.setValue(u"Codigo"_s, 99));
    QCOMPARE(selector.currentIndex(), -1);
    bound.cancel();
}

// The titles' measure is kept across readings of the rows, and taken again for a
// new font or new titles.
void TestDataGrid::columnTitlesAreMeasuredAgainWhenTheyChange()
{
    Query q(m_db->connectionName());
    q.setSql(u"Select * from autonomos\norder by Nome"_s);
    DataGrid grid;
    grid.setQuery(&q);
    QueryModel::Column nome;
    nome.field = u"Nome"_s;
    nome.title = u"Nome"_s;
    grid.setColumns({nome});
    QHeaderView *header = grid.horizontalHeader();
    const int height = header->sizeHint().height();
    QVERIFY(q.open());
    QCOMPARE(header->sizeHint().height(), height);
    QFont big = header->font();
    big.setPointSize(big.pointSize() * 3);
    header->setFont(big);
    const int bigHeight = header->sizeHint().height();
    QVERIFY(bigHeight > height);
    nome.title = u"Nome\ncompleto"_s;
    grid.setColumns({nome});
    QVERIFY(header->sizeHint().height() > bigHeight);
}

QTEST_MAIN(TestDataGrid)
#include "tst_datagrid.moc"
