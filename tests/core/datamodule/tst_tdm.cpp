#include "core/settings/settingsstore.h"
#include "core/db/parametrosupgrade.h"
#include "core/datamodule/tdm.h"
#include "core/db/schemaupgrade.h"
#include "testdatabase.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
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
    void connectionErrors_data();
    void connectionErrors();
    void upgrade_data();
    void upgrade();
    void currentTableIsLeftUntouched();
    void upgradeRunsOnceAndRecordsTheVersion();
    void newerDatabaseIsRefusedUntouched();
    void lostSessionIsOpenedAgain();
    void incomeTaxColumnsAddedEmpty();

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
    dm.open();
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
    QCOMPARE(dm.open(), QString());
    QVERIFY(dm.isConnected());
    QCOMPARE(dm.MyDB().databaseName(), tdb.name());
    QVERIFY(dm.usuarios()->isOpen());
    QCOMPARE(dm.usuarios()->recordCount(), 2);
    QCOMPARE(dm.usuarios()->asString(u"Login"_s), u"ANA"_s);
    QVERIFY(!dm.MySQL().isOpen());

    // An empty users table: the query is open with no rows.
    QVERIFY_DB(tdb, tdb.exec(u"DELETE FROM usuarios"_s));
    QString error;
    QVERIFY2(dm.connectMyDB(tdb.target(), &error), qPrintable(error));
    QVERIFY(dm.usuarios()->isOpen());
    QCOMPARE(dm.usuarios()->recordCount(), 0);

    dm.close();
    QVERIFY(!dm.MyDB().isOpen());
}

void TestTDM::connectionErrors_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message"); // %1 host, %2 port, %3 database, %4 user
    QTest::addColumn<bool>("serverText"); // the server's own words follow on a second line
    QTest::newRow("wrong password") << u"Password"_s << u"errada"_s
        << u"Usuário ou senha recusados pelo servidor de banco de dados em %1:%2 (usuário %4)."_s << true;
    QTest::newRow("unknown user") << u"User"_s << u"ninguem"_s
        << u"Usuário ou senha recusados pelo servidor de banco de dados em %1:%2 (usuário ninguem)."_s << true;
    QTest::newRow("unknown database") << u"Database"_s << u"nao_existe"_s
        << u"O banco de dados nao_existe não existe no servidor %1:%2."_s << true;
    QTest::newRow("nothing on the port") << u"Port"_s << u"9"_s
        << u"O servidor de banco de dados não responde em %1:9."_s << true;
    QTest::newRow("port with letters") << u"Port"_s << u"33O6"_s
        << u"A porta do servidor de banco de dados nas configurações não é válida: \"33O6\"."_s << false;
    QTest::newRow("port out of range") << u"Port"_s << u"70000"_s
        << u"A porta do servidor de banco de dados nas configurações não é válida: \"70000\"."_s << false;
    QTest::newRow("settings unreadable") << QString() << QString()
        << u"Não foi possível ler o arquivo de configurações "_s << false;
}

// Each cause says what it is, and the start-up fallback (which fails here: there is
// no server with the built-in login) does not put its own words in its place.
void TestTDM::connectionErrors()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QFETCH(bool, serverText);
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    const Connection::Target t = tdb.target();
    writeSettings(t);
    if (setting.isEmpty()) {
        const QString path = SettingsStore::filePath();
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkpath(path)); // a folder where the file should be
        message += path;
    } else {
        QVERIFY(SettingsStore::write(u"DB"_s, setting, value));
    }
    TDM dm;
    const QString error = dm.open();
    if (setting.isEmpty())
        QDir().rmdir(SettingsStore::filePath());
    QVERIFY(!dm.isConnected());
    QVERIFY(!dm.MyDB().isOpen());
    const QStringList lines = error.split(u'\r');
    message.replace(u"%1"_s, t.host).replace(u"%2"_s, QString::number(t.port));
    message.replace(u"%3"_s, t.database).replace(u"%4"_s, t.user);
    QVERIFY2(lines.first().startsWith(message), qPrintable(error));
    if (serverText) {
        QCOMPARE(lines.size(), 2);
        QVERIFY2(!lines.at(1).isEmpty(), qPrintable(error));
    }
    QVERIFY2(!error.contains(u"mysqld.sock"_s), qPrintable(error));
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
    QCOMPARE(dm.open(), QString());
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
    QCOMPARE(dm.open(), QString());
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
    QCOMPARE(dm.open(), QString());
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
    const QString error = dm.open();
    QVERIFY2(error.startsWith(u"Este banco de dados foi atualizado por uma versão mais nova do TOLVERA"_s), qPrintable(error));
    QVERIFY(!dm.isConnected());
    QString again;
    QVERIFY(!dm.connectMyDB(tdb.target(), &again));
    QCOMPARE(again, error);
    QCOMPARE(tdb.scalar(u"select count(*) from information_schema.COLUMNS where TABLE_SCHEMA = DATABASE() "
                         "and COLUMN_NAME = 'INSSEmpresa'"_s).toInt(), 0);
}

void TestTDM::lostSessionIsOpenedAgain()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.open(), QString());
    QVERIFY(dm.isConnected());
    QSignalSpy changes(&dm, &TDM::connectionChanged);
    const qint64 session = Connection::sessionId(dm.MyDB());
    // The server drops the session; the driver would go on calling it open.
    QVERIFY_DB(tdb, tdb.exec(u"KILL %1"_s.arg(session)));
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 3000);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
    QCOMPARE(changes.at(1).at(0).toBool(), true);
    QVERIFY(dm.isConnected());
    const qint64 again = Connection::sessionId(dm.MyDB());
    QVERIFY(again > 0 && again != session);
    QVERIFY(dm.usuarios()->isOpen());
}

// A parameters row from before the 2026 rules gets their columns, empty, and keeps
// its values; a second run finds them and changes nothing.
void TestTDM::incomeTaxColumnsAddedEmpty()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"ALTER TABLE parametros DROP COLUMN IRDescontoSimplificado, DROP COLUMN IRReducaoAte, "
                              "DROP COLUMN IRReducaoMaxima, DROP COLUMN IRReducaoParcialAte, "
                              "DROP COLUMN IRReducaoConstante, DROP COLUMN IRReducaoCoeficiente;"
                              "INSERT INTO parametros (Registro, IR5Deducao, Configuracao) VALUES (1, 908.73, 'A')"_s));
    writeSettings(tdb.target());
    TDM dm;
    QCOMPARE(dm.open(), QString());
    const QString columns = u"SELECT GROUP_CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE ORDER BY ORDINAL_POSITION SEPARATOR ', ') "
                            "FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'parametros' "
                            "AND (COLUMN_NAME LIKE 'IRDesconto%' OR COLUMN_NAME LIKE 'IRReducao%')"_s;
    const QString expected = u"IRDescontoSimplificado decimal(13,2), IRReducaoAte decimal(13,2), "
                             "IRReducaoMaxima decimal(13,2), IRReducaoParcialAte decimal(13,2), "
                             "IRReducaoConstante decimal(13,2), IRReducaoCoeficiente decimal(13,6)"_s;
    QCOMPARE(tdb.scalar(columns).toString(), expected);
    QCOMPARE(tdb.scalar(u"select concat_ws('|', IR5Deducao, Configuracao, coalesce(IRDescontoSimplificado, IRReducaoAte, "
                         "IRReducaoMaxima, IRReducaoParcialAte, IRReducaoConstante, IRReducaoCoeficiente, 'empty')) "
                         "from parametros"_s).toString(),
             u"908.73|A|empty"_s);

    QString error;
    QVERIFY2(ParametrosUpgrade::addIncomeTaxRules(dm.MyDB(), &error), qPrintable(error));
    QCOMPARE(tdb.scalar(columns).toString(), expected);

    QVERIFY_DB(tdb, tdb.exec(u"DROP TABLE parametros"_s));
    QVERIFY(!ParametrosUpgrade::addIncomeTaxRules(dm.MyDB(), &error));
    QVERIFY2(error.contains(u"parametros"_s), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestTDM)
#include "tst_tdm.moc"
