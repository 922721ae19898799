#include "core/settings/settingsstore.h"
#include "core/db/tdm.h"
#include "core/db/schemaupgrade.h"
#include "testdatabase.h"

#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTDM : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void noSettingsUsesDefaults();
    void connectsWithSettingsAndRunsAfterConnect();
    void badPortFallsBackSilently();
    void upgrade_data();
    void upgrade();
    void currentTableIsLeftUntouched();
    void upgradeRunsOnceAndRecordsTheVersion();
    void newerDatabaseIsRefusedUntouched();
    void lostConnectionIsNoticed();
    void perfilTexts_data();
    void perfilTexts();

private:
    void writeSettings(const Connection::Target &t, const QString &port = {});
    QTemporaryDir m_dir;
};

void TestTDM::init()
{
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(u"%1.ini"_s.arg(QString::fromLatin1(QTest::currentTestFunction())));
    QFile::remove(path);
    qputenv("TOLVERA_SETTINGS", path.toUtf8());
}

void TestTDM::writeSettings(const Connection::Target &t, const QString &port)
{
    QVERIFY(SettingsStore::write(u"DB"_s, u"Host"_s, t.host));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Port"_s, port.isEmpty() ? QString::number(t.port) : port));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Database"_s, t.database));
    QVERIFY(SettingsStore::write(u"DB"_s, u"User"_s, t.user));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, t.password));
}

void TestTDM::noSettingsUsesDefaults()
{
    TDM dm;
    dm.DataModuleCreate();
    const QSqlDatabase db = dm.MyDB();
    QCOMPARE(db.hostName(), u"localhost"_s);
    QCOMPARE(db.port(), 3306);
    QCOMPARE(db.databaseName(), u"RPA"_s);
    QCOMPARE(db.userName(), u"root"_s);
    QCOMPARE(db.password(), SettingsStore::defaultDatabasePassword());
    // The section exists afterwards, with no values in it.
    QFile f(SettingsStore::filePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    QVERIFY(content.contains(u"[DB]"_s));
    QVERIFY(!content.contains(u"Host="_s));
    QVERIFY(!dm.isConnected());
}

void TestTDM::connectsWithSettingsAndRunsAfterConnect()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO usuarios (Codigo, Login, Nome) VALUES (1, 'ANA', 'ANA'), (2, 'BIA', 'BIA')"_s));
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.DataModuleCreate(), QString());
    QVERIFY(dm.isConnected());
    QCOMPARE(dm.MyDB().databaseName(), tdb.name());
    QVERIFY(dm.Usuarios->isOpen());
    QCOMPARE(dm.Usuarios->recordCount(), 2);
    QCOMPARE(dm.Usuarios->asString(u"Login"_s), u"ANA"_s);
    QVERIFY(!dm.MySQL().isOpen());

    // An empty users table: the query is open with no rows.
    QVERIFY_DB(tdb, tdb.exec(u"DELETE FROM usuarios"_s));
    QString error;
    QVERIFY2(dm.connectMyDB(tdb.target(), &error), qPrintable(error));
    QVERIFY(dm.Usuarios->isOpen());
    QCOMPARE(dm.Usuarios->recordCount(), 0);

    dm.DataModuleDestroy();
    QVERIFY(!dm.MyDB().isOpen());
}

void TestTDM::badPortFallsBackSilently()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    writeSettings(tdb.target(), u"33O6"_s);
    TDM dm;
    const QString error = dm.DataModuleCreate();
    QVERIFY(!dm.MyDB().isOpen());
    QVERIFY(!dm.isConnected());
    // What is left to report is the server connection's own failure, not the port.
    QVERIFY(!error.contains(u"33O6"_s));
}

void TestTDM::upgrade_data()
{
    QTest::addColumn<QString>("organizations");
    QTest::addColumn<double>("rate");
    QTest::newRow("first exempt") << u"(1, 'A', 'S'), (2, 'B', 'N')"_s << 0.11;
    QTest::newRow("first not exempt") << u"(1, 'A', 'N'), (2, 'B', 'S')"_s << 0.20;
    QTest::newRow("lower-case s") << u"(1, 'A', 's')"_s << 0.20;
    QTest::newRow("no organization") << QString() << 0.20;
}

void TestTDM::upgrade()
{
    QFETCH(QString, organizations);
    QFETCH(double, rate);
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE movimento DROP COLUMN INSSEmpresa"_s));
    QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO movimento (Numero, Empresa, Bruto) VALUES (1, 2, 2800), (2, 1, 333.33), (3, 1, NULL)"_s));
    if (!organizations.isEmpty())
        QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO empresas (Codigo, Empresa, IsentaINSS) VALUES "_s + organizations));
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.DataModuleCreate(), QString());
    QVERIFY(dm.isConnected());
    const QString type = tdb.scalar(u"SELECT COLUMN_TYPE FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND TABLE_NAME = 'movimento' AND COLUMN_NAME = 'INSSEmpresa'"_s).toString();
    QCOMPARE(type, u"decimal(13,2)"_s);
    QCOMPARE(tdb.scalar(u"select INSSEmpresa from movimento where Numero = 1"_s).toDouble(), 2800 * rate);
    QCOMPARE(tdb.scalar(u"select INSSEmpresa from movimento where Numero = 2"_s).toDouble(),
             std::round(333.33 * rate * 100) / 100);
    QVERIFY(tdb.scalar(u"select INSSEmpresa is null from movimento where Numero = 3"_s).toBool());
}

void TestTDM::currentTableIsLeftUntouched()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO empresas (Codigo, Empresa, IsentaINSS) VALUES (1, 'A', 'S');"
                              "INSERT INTO movimento (Numero, Empresa, Bruto, INSSEmpresa) VALUES (1, 1, 1000, 1.23)"_s));
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.DataModuleCreate(), QString());
    QCOMPARE(tdb.scalar(u"select INSSEmpresa from movimento"_s).toDouble(), 1.23);

    // A database without the receipts table fails the connection.
    QVERIFY_DB(tdb, tdb.exec(u"DROP TABLE movimento"_s));
    QString error;
    QVERIFY(!dm.connectMyDB(tdb.target(), &error));
    QVERIFY2(error.contains(u"movimento"_s), qPrintable(error));
    QVERIFY(!dm.isConnected());
}

void TestTDM::upgradeRunsOnceAndRecordsTheVersion()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE movimento DROP COLUMN INSSEmpresa;"
                              "ALTER TABLE empresas DROP INDEX empresas_cnpj;"
                              "CREATE TABLE versao_esquema (Registro SMALLINT NOT NULL, Versao INT NOT NULL, PRIMARY KEY (Registro));"
                              "INSERT INTO movimento (Numero, Empresa, Bruto) VALUES (1, 1, 1000)"_s));
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.DataModuleCreate(), QString());
    QCOMPARE(tdb.scalar(u"select Versao from versao_esquema"_s).toInt(), SchemaUpgrade::latestVersion());
    QCOMPARE(tdb.scalar(u"select INSSEmpresa from movimento"_s).toDouble(), 200.0);
    QCOMPARE(tdb.scalar(u"select count(*) from information_schema.STATISTICS where TABLE_SCHEMA = DATABASE() "
                         "and INDEX_NAME = 'empresas_cnpj'"_s).toInt(), 1);

    // Connecting again runs no step: a value stored since stays as it is.
    QVERIFY_DB(tdb, tdb.exec(u"UPDATE movimento SET INSSEmpresa = 1.23"_s));
    QString error;
    QVERIFY2(dm.connectMyDB(tdb.target(), &error), qPrintable(error));
    QCOMPARE(tdb.scalar(u"select INSSEmpresa from movimento"_s).toDouble(), 1.23);
    QCOMPARE(tdb.scalar(u"select count(*) from versao_esquema"_s).toInt(), 1);
    QCOMPARE(tdb.scalar(u"select Versao from versao_esquema"_s).toInt(), SchemaUpgrade::latestVersion());
}

void TestTDM::newerDatabaseIsRefusedUntouched()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE movimento DROP COLUMN INSSEmpresa;"
                              "CREATE TABLE versao_esquema (Registro SMALLINT NOT NULL, Versao INT NOT NULL, PRIMARY KEY (Registro));"
                              "INSERT INTO versao_esquema VALUES (1, %1)"_s.arg(SchemaUpgrade::latestVersion() + 1)));
    writeSettings(tdb.target());
    TDM dm;
    // Not the silent fall-back: the user is told why.
    const QString error = dm.DataModuleCreate();
    QVERIFY2(error.startsWith(u"Este banco de dados foi atualizado por uma versão mais nova do TOLVERA"_s), qPrintable(error));
    QVERIFY(!dm.isConnected());
    QString again;
    QVERIFY(!dm.connectMyDB(tdb.target(), &again));
    QCOMPARE(again, error);
    QCOMPARE(tdb.scalar(u"select count(*) from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() "
                         "and COLUMN_NAME = 'INSSEmpresa'"_s).toInt(), 0);
}

void TestTDM::lostConnectionIsNoticed()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.DataModuleCreate(), QString());
    QVERIFY(dm.isConnected());
    QSqlQuery id(dm.MyDB());
    QVERIFY(id.exec(u"SELECT CONNECTION_ID()"_s) && id.next());
    // The server drops the session; the driver still calls the connection open.
    QVERIFY_DB(tdb, tdb.exec(u"KILL %1"_s.arg(id.value(0).toLongLong())));
    QVERIFY(dm.MyDB().isOpen());
    QVERIFY(!dm.isConnected());
    // Connecting again brings it back.
    QString error;
    QVERIFY2(dm.connectMyDB(tdb.target(), &error), qPrintable(error));
    QVERIFY(dm.isConnected());
}

void TestTDM::perfilTexts_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << QVariant(0) << u"Administrador"_s;
    QTest::newRow("null") << QVariant() << u"Administrador"_s;
    QTest::newRow("1") << QVariant(1) << u"Supervisor"_s;
    QTest::newRow("9") << QVariant(9) << u"Operador"_s;
    QTest::newRow("5") << QVariant(5) << QString();
}

void TestTDM::perfilTexts()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, text);
    QCOMPARE(TDM::perfilText(stored), text);
    if (!text.isEmpty()) {
        QVariant back = 42;
        QVERIFY(TDM::perfilFromText(text, &back));
        QCOMPARE(TDM::perfilText(back), text);
    }
    QVariant untouched = 5;
    QVERIFY(!TDM::perfilFromText(u"operador"_s, &untouched));
    QCOMPARE(untouched.toInt(), 5);
}

QTEST_GUILESS_MAIN(TestTDM)
#include "tst_tdm.moc"
