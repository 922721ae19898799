#include "core/db/sqltext.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestSqlText : public QObject
{
    Q_OBJECT
private slots:
    void prepare_data();
    void prepare();
    void withCondition_data();
    void withCondition();
    void splitScript_data();
    void splitScript();
    void targetTable_data();
    void targetTable();
};

void TestSqlText::prepare_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("plain") << u"select * from t where a=:xa and b = :Old_Codigo"_s
                           << u"select * from t where a=? and b = ?"_s
                           << QStringList{u"xa"_s, u"Old_Codigo"_s};
    QTest::newRow("repeated") << u"update t set a=:a where a=:a"_s << u"update t set a=? where a=?"_s
                              << QStringList{u"a"_s, u"a"_s};
    QTest::newRow("quoted") << u"select ':x', \":y\", `:z` from t where c=:c"_s
                            << u"select ':x', \":y\", `:z` from t where c=?"_s << QStringList{u"c"_s};
    QTest::newRow("escaped quote") << u"select 'it''s :x\\' :y' where c=:c"_s
                                   << u"select 'it''s :x\\' :y' where c=?"_s << QStringList{u"c"_s};
    QTest::newRow("assignment and time") << u"set @a := 1, @b='10:30'"_s
                                         << u"set @a := 1, @b='10:30'"_s << QStringList{};
    QTest::newRow("comments") << u"select 1 -- :no\n/* :nor */ # :neither\n, :yes"_s
                              << u"select 1  \n   \n, ?"_s << QStringList{u"yes"_s};
}

void TestSqlText::prepare()
{
    QFETCH(QString, sql);
    QFETCH(QString, expected);
    QFETCH(QStringList, names);
    const auto p = SqlText::prepare(sql);
    QCOMPARE(p.sql, expected);
    QCOMPARE(p.parameters, names);
    // Asked again (kept), and with literals in place of the placeholders.
    QCOMPARE(SqlText::prepare(sql).sql, expected);
    QHash<QString, QString> literals;
    for (const QString &name : names)
        literals.insert(name.toLower(), u"#"_s);
    QString missing;
    QCOMPARE(SqlText::withLiterals(sql, literals, &missing), QString(expected).replace(u'?', u'#'));
    QVERIFY(missing.isEmpty());
}

void TestSqlText::withCondition_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    QTest::newRow("before order by")
        << u"Select * from autonomos\norder by nome"_s << u"NOME LIKE ?"_s
        << u"Select * from autonomos WHERE NOME LIKE ?\norder by nome"_s;
    QTest::newRow("no tail") << u"Select * from empresas"_s << u"x=1"_s
                             << u"Select * from empresas WHERE x=1"_s;
    QTest::newRow("existing where")
        << u"Select A.*, B.* from movimento A, empresas B where B.Codigo=A.Empresa or 1=0 order by Numero desc"_s
        << u"B.EMPRESA LIKE ?"_s
        << u"Select A.*, B.* from movimento A, empresas B where (B.Codigo=A.Empresa or 1=0) AND (B.EMPRESA LIKE ?)\norder by Numero desc"_s;
    QTest::newRow("subquery order by stays")
        << u"select * from (select a from t order by a) x group by a"_s << u"a>1"_s
        << u"select * from (select a from t order by a) x WHERE a>1\ngroup by a"_s;
    QTest::newRow("keyword in text") << u"select 'order by' from t limit 5"_s << u"a=1"_s
                                     << u"select 'order by' from t WHERE a=1\nlimit 5"_s;
    QTest::newRow("empty condition") << u"select * from t order by a"_s << QString()
                                     << u"select * from t order by a"_s;
}

void TestSqlText::withCondition()
{
    QFETCH(QString, select);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    QCOMPARE(SqlText::withCondition(select, condition), expected);
}

void TestSqlText::splitScript_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("statements");
    QTest::newRow("two") << u"create table a (x int);\n\ninsert into a values (1);\n"_s
                         << QStringList{u"create table a (x int)"_s, u"insert into a values (1)"_s};
    QTest::newRow("semicolon in text") << u"insert into a values ('a;b');insert into a values (\"c;\")"_s
                                       << QStringList{u"insert into a values ('a;b')"_s,
                                                      u"insert into a values (\"c;\")"_s};
    QTest::newRow("comments dropped") << u"-- header; here\nselect 1; # tail;\n/* x; */select 2;"_s
                                      << QStringList{u"select 1"_s, u"select 2"_s};
    QTest::newRow("versioned comment kept") << u"/*!40101 SET NAMES utf8mb4 */;"_s
                                            << QStringList{u"/*!40101 SET NAMES utf8mb4 */"_s};
    QTest::newRow("delimiter") << u"DELIMITER //\ncreate trigger t before insert on a for each row begin set @x=1; end//\nDELIMITER ;\nselect 1;"_s
                               << QStringList{u"create trigger t before insert on a for each row begin set @x=1; end"_s,
                                              u"select 1"_s};
    QTest::newRow("empty") << u" ;; \n"_s << QStringList{};
}

void TestSqlText::splitScript()
{
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QCOMPARE(SqlText::splitScript(script), statements);
}

void TestSqlText::targetTable_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("table");
    QTest::newRow("insert") << u"INSERT INTO empresas\n  (Codigo) VALUES (:Codigo)"_s << u"empresas"_s;
    QTest::newRow("update") << u"  UPDATE autonomos\nSET Nome = :Nome"_s << u"autonomos"_s;
    QTest::newRow("delete") << u"DELETE FROM `movimento` WHERE Numero = :Old_Numero"_s << u"movimento"_s;
    QTest::newRow("select") << u"select * from t"_s << QString();
}

void TestSqlText::targetTable()
{
    QFETCH(QString, statement);
    QFETCH(QString, table);
    QCOMPARE(SqlText::targetTable(statement), table);
}

QTEST_APPLESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
