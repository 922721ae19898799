#include "core/backup/restorescript.h"

#include <QTest>

using namespace Qt::StringLiterals;

// What a restore makes of each statement of a backup: the copy is built beside the
// live tables, in strict mode, and nothing else is let through.
class TestRestoreScript : public QObject
{
    Q_OBJECT
private slots:
    void rewrite_data();
    void rewrite();
};

void TestRestoreScript::rewrite_data()
{
    QTest::addColumn<QByteArray>("statement");
    QTest::addColumn<QByteArray>("sql");     // what runs; empty: nothing
    QTest::addColumn<QString>("refusal");    // a part of it; empty: accepted
    QTest::addColumn<QByteArray>("created"); // the table a CREATE TABLE makes

    QTest::newRow("create table") << "CREATE TABLE `movimento` (\n  `Numero` int(11) NOT NULL\n)"_ba
                                  << "CREATE TABLE `tolvera_rec_movimento` (\n  `Numero` int(11) NOT NULL\n)"_ba
                                  << QString() << "movimento"_ba;
    QTest::newRow("create table, plain name, if not exists")
        << "create table if not exists autonomos (a int)"_ba << "create table if not exists `tolvera_rec_autonomos` (a int)"_ba
        << QString() << "autonomos"_ba;
    QTest::newRow("drop tables") << "DROP TABLE IF EXISTS `a`, b"_ba << "DROP TABLE IF EXISTS `tolvera_rec_a`, `tolvera_rec_b`"_ba
                                 << QString() << QByteArray();
    QTest::newRow("insert with a name holding a back quote")
        << "INSERT INTO `we``ird` VALUES (1,'INSERT INTO `x`')"_ba
        << "INSERT INTO `tolvera_rec_we``ird` VALUES (1,'INSERT INTO `x`')"_ba << QString() << QByteArray();
    QTest::newRow("insert ignore, replace") << "REPLACE INTO t (a) VALUES (1)"_ba << "REPLACE INTO `tolvera_rec_t` (a) VALUES (1)"_ba
                                            << QString() << QByteArray();
    QTest::newRow("keys off, in an executable comment")
        << "/*!40000 ALTER TABLE `usuarios` DISABLE KEYS */"_ba << "/*!40000 ALTER TABLE `tolvera_rec_usuarios` DISABLE KEYS */"_ba
        << QString() << QByteArray();
    QTest::newRow("lock tables") << "LOCK TABLES `empresas` WRITE, `a` READ"_ba
                                 << "LOCK TABLES `tolvera_rec_empresas` WRITE, `tolvera_rec_a` READ"_ba << QString() << QByteArray();
    QTest::newRow("unlock") << "UNLOCK TABLES"_ba << "UNLOCK TABLES"_ba << QString() << QByteArray();
    QTest::newRow("the database's own statements go")
        << "CREATE DATABASE /*!32312 IF NOT EXISTS*/ `RPA` /*!40100 DEFAULT CHARACTER SET utf8mb4 */"_ba << QByteArray()
        << QString() << QByteArray();
    QTest::newRow("use goes") << "USE `outro`"_ba << QByteArray() << QString() << QByteArray();
    QTest::newRow("the SQL mode stays strict")
        << "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE='NO_AUTO_VALUE_ON_ZERO' */"_ba
        << "/*!40101 SET @OLD_SQL_MODE=@@SQL_MODE, SQL_MODE=TRIM(BOTH ',' FROM CONCAT('NO_AUTO_VALUE_ON_ZERO', "
           "',STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE')) */"_ba
        << QString() << QByteArray();
    QTest::newRow("the SQL mode put back, strict")
        << "SET @@session.sql_mode = @OLD_SQL_MODE"_ba
        << "SET @@session.sql_mode=TRIM(BOTH ',' FROM CONCAT(@OLD_SQL_MODE, ',STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE'))"_ba
        << QString() << QByteArray();
    QTest::newRow("other settings pass") << "SET NAMES utf8mb4"_ba << "SET NAMES utf8mb4"_ba << QString() << QByteArray();

    QTest::newRow("a change to the live rows") << "UPDATE empresas SET Localidade = 'X'"_ba << QByteArray()
                                               << u"não aceita esta instrução"_s << QByteArray();
    QTest::newRow("a table of another database") << "INSERT INTO mysql.user VALUES (1)"_ba << QByteArray()
                                                 << u"outro banco de dados"_s << QByteArray();
    QTest::newRow("a reserved name") << "CREATE TABLE tolvera_ant_x (a INT)"_ba << QByteArray() << u"reservado"_s
                                     << QByteArray();
    QTest::newRow("a foreign key")
        << "CREATE TABLE m (a INT, CONSTRAINT f FOREIGN KEY (a) REFERENCES e (c))"_ba << QByteArray()
        << u"chaves estrangeiras"_s << QByteArray();
    QTest::newRow("a view") << "/*!50001 CREATE VIEW v AS SELECT 1 */"_ba << QByteArray() << u"só cria tabelas"_s
                            << QByteArray();
    QTest::newRow("a password") << "SET PASSWORD = PASSWORD('x')"_ba << QByteArray() << u"senhas"_s << QByteArray();
    QTest::newRow("a table renamed") << "ALTER TABLE a RENAME TO movimento"_ba << QByteArray()
                                     << u"só liga e desliga os índices"_s << QByteArray();
    QTest::newRow("the SQL mode from a column") << "SET sql_mode = DEFAULT"_ba << QByteArray() << u"modo SQL"_s
                                                << QByteArray();
}

void TestRestoreScript::rewrite()
{
    QFETCH(QByteArray, statement);
    QFETCH(QByteArray, sql);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, created);
    const RestoreScript::Result r = RestoreScript::rewrite(statement);
    if (refusal.isEmpty())
        QVERIFY2(r.refusal.isEmpty(), qPrintable(r.refusal));
    else
        QVERIFY2(r.refusal.contains(refusal), qPrintable(r.refusal));
    QCOMPARE(r.sql, sql);
    QCOMPARE(r.createdTable, created);
}

QTEST_APPLESS_MAIN(TestRestoreScript)
#include "tst_restorescript.moc"
