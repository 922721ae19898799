#include "core/db/passwordcolumn.h"
#include "core/datamodule/tdm.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// usuarios.Senha is widened for password hashes, keeping the rows, once.
class TestPasswordColumn : public QObject
{
    Q_OBJECT
private slots:
    void widensAndKeepsRows();
    void noUsersTableIsNoError();
    void widenedWhenTheDataModuleConnects();
};

void TestPasswordColumn::widensAndKeepsRows()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE usuarios MODIFY Senha VARCHAR(20) NULL"_s));
    QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO usuarios VALUES (1, 'ANA', '0A1B2C3D4E5F60718293', 'Ana', 1, 0),"
                             " (2, 'BETO', NULL, 'Beto', NULL, 0)"_s));
    QCOMPARE(PasswordColumn::width(tdb.db()), 20);
    QString error;
    QVERIFY2(PasswordColumn::widen(tdb.db(), &error), qPrintable(error));
    QCOMPARE(PasswordColumn::width(tdb.db()), 128);
    QCOMPARE(tdb.scalar(u"select group_concat(concat_ws('/', Codigo, Login, Senha, Nome, Perfil, Adm) "
                        "order by Codigo separator '|') from usuarios"_s).toString(),
             u"1/ANA/0A1B2C3D4E5F60718293/Ana/1/0|2/BETO/Beto/0"_s);
    QCOMPARE(tdb.scalar(u"select IS_NULLABLE from information_schema.COLUMNS where TABLE_SCHEMA = database() "
                        "and TABLE_NAME = 'usuarios' and COLUMN_NAME = 'Senha'"_s).toString(), u"YES"_s);
    // A second run finds it wide enough and does nothing.
    QVERIFY2(PasswordColumn::widen(tdb.db(), &error), qPrintable(error));
    QCOMPARE(PasswordColumn::width(tdb.db()), 128);
}

void TestPasswordColumn::noUsersTableIsNoError()
{
    TestDatabase tdb(u"tolvera_test"_s, false);
    QVERIFY_DB(tdb, tdb.isReady());
    QString error;
    QVERIFY2(PasswordColumn::widen(tdb.db(), &error), qPrintable(error));
    QCOMPARE(PasswordColumn::width(tdb.db()), 0);
}

void TestPasswordColumn::widenedWhenTheDataModuleConnects()
{
    QTemporaryDir dir;
    qputenv("TOLVERA_SETTINGS", dir.filePath(u"s.ini"_s).toUtf8());
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE usuarios MODIFY Senha VARCHAR(20) NULL"_s));
    QVERIFY(tdb.writeSettings());
    TDM dm;
    QCOMPARE(dm.open(), QString());
    QVERIFY(dm.isConnected());
    QCOMPARE(PasswordColumn::width(tdb.db()), 128);
    QVERIFY(dm.usuarios()->isOpen());
}

QTEST_GUILESS_MAIN(TestPasswordColumn)
#include "tst_passwordcolumn.moc"
