#include "core/backup/databasebackup.h"
#include "core/backup/databaserestore.h"
#include "core/db/connection.h"
#include "core/db/connectioncheck.h"
#include "core/db/connectionmonitor.h"
#include "core/datamodule/tdm.h"
#include "core/db/transaction.h"
#include "core/settings/settingsstore.h"
#include "throwawayserver.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// A server of this test's own: it is frozen and killed here, which the shared
// test server must never be.
class TestPrivateServer : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void rootOverTcpIsRefused();
    void programAccountReachesItsDatabaseOnly_data();
    void programAccountReachesItsDatabaseOnly();
    void olderServerIsTightenedKeepingData();
    void restoreNeedsNoOtherRight();
    void statementsGiveUpOnAFrozenServer();
    void checkReturnsWithinItsTimeoutOnAFrozenServer();
    void dataModuleLetsGoAndComesBack();

private:
    QSqlDatabase program(const QString &name, int readTimeout = 30);
    ThrowawayServer *m_server = nullptr;
    QTemporaryDir m_dir;
};

void TestPrivateServer::initTestCase()
{
    m_server = new ThrowawayServer;
    QVERIFY2(m_server->isReady(), qPrintable(m_server->error()));
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
}

void TestPrivateServer::cleanup()
{
    m_server->thaw();
    if (m_server->pid() < 0)
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    for (const QString &name : QSqlDatabase::connectionNames())
        if (name.startsWith(u"t_"_s))
            Connection::remove(name);
}

void TestPrivateServer::cleanupTestCase()
{
    delete m_server;
    m_server = nullptr;
}

QSqlDatabase TestPrivateServer::program(const QString &name, int readTimeout)
{
    QSqlDatabase db = Connection::add(name);
    Connection::Target t = m_server->programTarget();
    t.readTimeout = t.writeTimeout = readTimeout;
    QString error;
    if (!Connection::open(db, t, &error))
        qWarning("%s", qPrintable(error));
    return db;
}

void TestPrivateServer::rootOverTcpIsRefused()
{
    QSqlDatabase db = Connection::add(u"t_root"_s);
    Connection::Target root = m_server->programTarget();
    root.user = u"root"_s;
    for (const QString &password : {QString(), SettingsStore::defaultDatabasePassword()}) {
        root.password = password;
        QString error;
        QVERIFY(!Connection::open(db, root, &error));
        QVERIFY2(error.startsWith(u"Usuário ou senha recusados pelo servidor de banco de dados em 127.0.0.1:%1"_s
                                      .arg(m_server->port())),
                 qPrintable(error));
    }
}

void TestPrivateServer::programAccountReachesItsDatabaseOnly_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("own rows") << u"SELECT COUNT(*) FROM parametros"_s << true;
    QTest::newRow("own tables") << u"CREATE TABLE rascunho (a INT)"_s << true;
    QTest::newRow("server accounts") << u"SELECT User, Host FROM mysql.user"_s << false;
    QTest::newRow("account privileges") << u"SELECT * FROM mysql.global_priv"_s << false;
    QTest::newRow("another database") << u"CREATE DATABASE outro"_s << false;
    QTest::newRow("a database beside its own") << u"CREATE DATABASE RPA_restauracao"_s << false;
    QTest::newRow("write a file") << u"SELECT 'x' INTO OUTFILE '/tmp/tolvera-outfile-test'"_s << false;
    QTest::newRow("read a file") << u"LOAD DATA INFILE '/etc/hostname' INTO TABLE parametros"_s << false;
    QTest::newRow("pass rights on") << u"GRANT SELECT ON RPA.parametros TO 'tolvera'@'127.0.0.1'"_s << false;
    QTest::newRow("make accounts") << u"CREATE USER 'outro'@'%' IDENTIFIED BY 'x'"_s << false;
}

void TestPrivateServer::programAccountReachesItsDatabaseOnly()
{
    QFETCH(QString, statement);
    QFETCH(bool, allowed);
    QSqlDatabase db = program(u"t_program"_s);
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    QCOMPARE(q.exec(statement), allowed);
    if (!allowed)
        QVERIFY2(q.lastError().nativeErrorCode().toInt() > 1000, qPrintable(q.lastError().text()));
    q.exec(u"DROP TABLE IF EXISTS rascunho"_s);
    QVERIFY(!QFile::exists(u"/tmp/tolvera-outfile-test"_s));
    // Reading a file without the right gives nothing rather than an error.
    QVERIFY(q.exec(u"SELECT LOAD_FILE('/etc/hostname')"_s) && q.next());
    QVERIFY(q.value(0).isNull());
}

void TestPrivateServer::olderServerIsTightenedKeepingData()
{
    // As the first private servers were made: root open over TCP, the program's
    // account with every right.
    QVERIFY2(m_server->admin(u"ALTER USER 'root'@'localhost' IDENTIFIED VIA mysql_native_password USING PASSWORD('');"
                             "CREATE USER 'root'@'::1';"
                             "GRANT ALL PRIVILEGES ON *.* TO 'root'@'::1' WITH GRANT OPTION;"
                             "GRANT ALL PRIVILEGES ON *.* TO 'tolvera'@'127.0.0.1' WITH GRANT OPTION;"
                             "INSERT INTO RPA.empresas (Codigo, Empresa) VALUES (77, 'GUARDADA');"_s),
             qPrintable(m_server->error()));
    QSqlDatabase root = Connection::add(u"t_root"_s);
    Connection::Target t = m_server->programTarget();
    t.user = u"root"_s;
    t.password.clear();
    QString error;
    QVERIFY2(Connection::open(root, t, &error), qPrintable(error));
    root.close();

    QFile accounts(QStringLiteral(TOLVERA_SOURCE_DIR "/sql/private-accounts.sql"));
    QVERIFY(accounts.open(QIODevice::ReadOnly));
    QVERIFY2(m_server->admin(u"SET @admin = SUBSTRING_INDEX(CURRENT_USER(), '@', 1), @senha = NULL, @banco = 'RPA';\n"_s
                             + QString::fromUtf8(accounts.readAll())),
             qPrintable(m_server->error()));

    QVERIFY(!Connection::open(root, t, &error));
    QSqlDatabase db = program(u"t_program"_s); // the password it had still works
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    QVERIFY(!q.exec(u"SELECT User FROM mysql.user"_s));
    QVERIFY(q.exec(u"SELECT Empresa FROM empresas WHERE Codigo = 77"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"GUARDADA"_s);
    QVERIFY(q.exec(u"DELETE FROM empresas WHERE Codigo = 77"_s));
}

void TestPrivateServer::restoreNeedsNoOtherRight()
{
    // The program's account has its database and nothing else: backup and restore
    // work inside it.
    QSqlDatabase db = program(u"t_restore"_s);
    QVERIFY(db.isOpen());
    QSqlQuery q(db);
    QVERIFY(q.exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (88, 'ANTES DO BACKUP')"_s));
    const QString path = m_dir.filePath(u"RPADB.SQL"_s);
    DatabaseBackup backup(db);
    QVERIFY2(backup.writeFile(path), qPrintable(backup.error()));
    QVERIFY(q.exec(u"UPDATE empresas SET Empresa = 'DEPOIS' WHERE Codigo = 88"_s));

    DatabaseRestore restore(db);
    QVERIFY2(restore.run(path), qPrintable(restore.error()));
    QVERIFY(q.exec(u"SELECT Empresa FROM empresas WHERE Codigo = 88"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"ANTES DO BACKUP"_s);
    QVERIFY(q.exec(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                   "AND TABLE_NAME LIKE 'tolvera%'"_s) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(q.exec(u"DELETE FROM empresas WHERE Codigo = 88"_s));
}

void TestPrivateServer::statementsGiveUpOnAFrozenServer()
{
    QSqlDatabase db = program(u"t_statement"_s, 2);
    QVERIFY(db.isOpen());
    QVERIFY(m_server->freeze());
    QElapsedTimer clock;
    clock.start();
    QSqlQuery q(db);
    QVERIFY(!q.exec(u"SELECT COUNT(*) FROM parametros"_s));
    const qint64 waited = clock.elapsed();
    QVERIFY2(Transaction::isConnectionLost(Transaction::codeOf(q.lastError())), qPrintable(q.lastError().text()));
    // Without a read time-out this would wait for as long as the server sleeps.
    QVERIFY2(waited < 8000, qPrintable(QString::number(waited)));
}

void TestPrivateServer::checkReturnsWithinItsTimeoutOnAFrozenServer()
{
    QSqlDatabase app = program(u"t_app"_s);
    const qint64 session = Connection::sessionId(app);
    QVERIFY(session > 0);
    {
        ConnectionCheck check(u"t_check"_s);
        Connection::Target t = m_server->programTarget();
        t.connectTimeout = t.readTimeout = t.writeTimeout = 2;
        check.setTarget(t);
        check.watch(session, 7);
        ConnectionCheck::Result r = check.run();
        QVERIFY2(r.answers && r.sessionAlive, qPrintable(r.error));
        QCOMPARE(r.generation, 7);
        QVERIFY(r.modeRead);
        QCOMPARE(r.configuracao, u"O"_s);

        QVERIFY(m_server->freeze());
        for (int round = 0; round < 2; ++round) { // on the open connection, then on a new one
            QElapsedTimer clock;
            clock.start();
            r = check.run();
            const qint64 waited = clock.elapsed();
            QVERIFY(!r.answers);
            QVERIFY(!r.sessionAlive);
            QVERIFY2(r.error.startsWith(u"O servidor de banco de dados não responde em 127.0.0.1:%1."_s.arg(m_server->port())),
                     qPrintable(r.error));
            QVERIFY2(waited < 2 * 2000 + 1500, qPrintable(QString::number(waited)));
        }

        // Back again: the server answers, but the session it was asked about is not
        // trusted any more, though the server never closed it.
        QVERIFY(m_server->thaw());
        r = check.run();
        QVERIFY2(r.answers, qPrintable(r.error));
        QVERIFY(!r.sessionAlive);
        check.watch(session, 8);
        QVERIFY(check.run().sessionAlive);

        // The session ends on the server: seen by the looks once the server has let
        // it go (a KILL returns before the session is gone from the list).
        QSqlQuery kill(program(u"t_admin"_s));
        QVERIFY(kill.exec(u"KILL %1"_s.arg(session)));
        QTRY_VERIFY_WITH_TIMEOUT(!(r = check.run()).sessionAlive, 5000);
        QVERIFY(r.answers);
    }
}

void TestPrivateServer::dataModuleLetsGoAndComesBack()
{
    QVERIFY(m_server->writeSettings());
    QVERIFY(SettingsStore::write(u"DB"_s, u"CheckTimeout"_s, u"1"_s));
    TDM dm;
    QCOMPARE(dm.open(), QString());
    QVERIFY(dm.isConnected());
    QSignalSpy changes(&dm, &TDM::connectionChanged);
    QTRY_COMPARE_WITH_TIMEOUT(dm.lastCheck().configuracao, u"O"_s, 3000);

    // Frozen: let go of the connection, so that statements fail at once instead of
    // holding the window for their whole time-out.
    QVERIFY(m_server->freeze());
    QTRY_VERIFY_WITH_TIMEOUT(!dm.isConnected(), 6000);
    QVERIFY(dm.isReconnecting());
    dm.usuarios()->close();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!dm.usuarios()->open());
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_server->thaw());
    QTRY_VERIFY_WITH_TIMEOUT(dm.isConnected(), 6000);
    QVERIFY(dm.usuarios()->isOpen()); // the after-connect steps ran again

    // Killed and started again: the same, with a new session.
    QVERIFY(m_server->kill());
    QTRY_VERIFY_WITH_TIMEOUT(!dm.isConnected(), 4000);
    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QTRY_VERIFY_WITH_TIMEOUT(dm.isConnected(), 6000);
    QSqlQuery q(dm.MyDB());
    QVERIFY(q.exec(u"SELECT Configuracao FROM parametros"_s) && q.next());
    QVERIFY(Connection::sessionId(dm.MyDB()) > 0);
    QCOMPARE(changes.count(), 4);
    QCOMPARE(changes.at(0).at(0).toBool(), false);
    QCOMPARE(changes.at(1).at(0).toBool(), true);
    QCOMPARE(changes.at(2).at(0).toBool(), false);
    QCOMPARE(changes.at(3).at(0).toBool(), true);

    // Closed on purpose (the connection dialog): it stays closed.
    dm.disconnectMyDB();
    // A look that was on its way reports now; after it, none follows.
    dm.monitor()->waitUntilIdle();
    QCoreApplication::processEvents();
    QVERIFY(!dm.isConnected());
    QVERIFY(!dm.MyDB().isOpen());
}

QTEST_GUILESS_MAIN(TestPrivateServer)
#include "tst_privateserver.moc"
