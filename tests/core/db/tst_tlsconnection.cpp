#include "core/backup/databasejob.h"
#include "core/db/connection.h"
#include "core/db/connectioncheck.h"
#include "core/db/connectionsettings.h"
#include "core/db/stationfile.h"
#include "core/settings/settingsstore.h"
#include "testdatabase.h"
#include "throwawayserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The link to an office's server: TLS required by the server, certificates made
// by the office script, and the program's connection refusing a server that does
// not prove it is the host asked for.
class TestTlsConnection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void connect_data();
    void connect();
    void serverWithoutTlsIsRefused();
    void checkAndJobsKeepTls();
    void stationFileIsRead_data();
    void stationFileIsRead();
    void stationJoinsOnlyAProvedServer();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    bool makeCertificates(const QString &folder, const QStringList &names);
    bool serveCertificate(const QString &folder);
    QByteArray stationFile(const QString &caFile) const;
    Connection::Target target(const QString &ca) const;

    QTemporaryDir m_dir;
    ThrowawayServer *m_server = nullptr;
};

bool TestTlsConnection::makeCertificates(const QString &folder, const QStringList &names)
{
    QDir().mkpath(folder);
    QProcess p;
    p.start(u"bash"_s, QStringList{u"-c"_s, u". \"$0\"; make_certificates \"$@\""_s,
                                   TestDatabase::sourcePath(u"scripts/escritorio.sh"_s), folder}
                           + names);
    return p.waitForFinished(60000) && p.exitCode() == 0 && QFile::exists(folder + u"/servidor.pem"_s);
}

// The server's certificate and key become those of `folder`, taken in at once.
bool TestTlsConnection::serveCertificate(const QString &folder)
{
    for (const QString &f : {u"servidor.pem"_s, u"servidor.key"_s}) {
        QFile::remove(path(u"servido/"_s + f));
        if (!QFile::copy(folder + u'/' + f, path(u"servido/"_s + f)))
            return false;
    }
    return m_server->admin(u"FLUSH SSL"_s);
}

void TestTlsConnection::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The office's authority signs a certificate for this host and one for another.
    QVERIFY(makeCertificates(path(u"escritorio"_s), {u"127.0.0.1"_s, u"localhost"_s}));
    QVERIFY(QDir().mkpath(path(u"outro-nome"_s)));
    QVERIFY(QFile::copy(path(u"escritorio/ca.pem"_s), path(u"outro-nome/ca.pem"_s)));
    QVERIFY(QFile::copy(path(u"escritorio/ca.key"_s), path(u"outro-nome/ca.key"_s)));
    QVERIFY(makeCertificates(path(u"outro-nome"_s), {u"192.0.2.99"_s, u"outro.example"_s}));
    // Another office's authority.
    QVERIFY(makeCertificates(path(u"outra-ca"_s), {u"127.0.0.1"_s}));
    QVERIFY(QDir().mkpath(path(u"servido"_s)));
    QVERIFY(QFile::copy(path(u"escritorio/servidor.pem"_s), path(u"servido/servidor.pem"_s)));
    QVERIFY(QFile::copy(path(u"escritorio/servidor.key"_s), path(u"servido/servidor.key"_s)));

    m_server = new ThrowawayServer({u"--ssl-ca="_s + path(u"escritorio/ca.pem"_s),
                                    u"--ssl-cert="_s + path(u"servido/servidor.pem"_s),
                                    u"--ssl-key="_s + path(u"servido/servidor.key"_s),
                                    u"--require-secure-transport=ON"_s});
    QVERIFY2(m_server->isReady(), qPrintable(m_server->error()));
}

void TestTlsConnection::init()
{
    qputenv("TOLVERA_SETTINGS", path(QString::fromLatin1(QTest::currentTestFunction()) + u".ini"_s).toUtf8());
}

void TestTlsConnection::cleanupTestCase()
{
    delete m_server;
}

Connection::Target TestTlsConnection::target(const QString &ca) const
{
    Connection::Target t = m_server->programTarget();
    t.tlsCa = ca;
    return t;
}

void TestTlsConnection::connect_data()
{
    QTest::addColumn<QString>("ca");          // a file under the test's folder, or empty
    QTest::addColumn<QString>("certificate"); // the folder whose certificate the server shows
    QTest::addColumn<QString>("refusal");     // the message's start; empty: connects

    const QString mismatch = u"Conexão recusada: o certificado apresentado pelo servidor de banco de dados em "
                             u"127.0.0.1:%1 não confere com o certificado da autoridade (CA) "_s;
    QTest::newRow("the office's authority") << u"escritorio/ca.pem"_s << u"escritorio"_s << QString();
    QTest::newRow("another office's authority") << u"outra-ca/ca.pem"_s << u"escritorio"_s << mismatch;
    QTest::newRow("the right authority, another host's certificate")
        << u"escritorio/ca.pem"_s << u"outro-nome"_s << mismatch;
    QTest::newRow("no CA: the server takes nothing in clear")
        << QString() << u"escritorio"_s << u"Usuário ou senha recusados pelo servidor de banco de dados em 127.0.0.1"_s;
    QTest::newRow("a CA file that is not there")
        << u"sumiu/ca.pem"_s << u"escritorio"_s
        << u"O certificado da autoridade (CA) do servidor de banco de dados não foi encontrado"_s;
}

void TestTlsConnection::connect()
{
    QFETCH(QString, ca);
    QFETCH(QString, certificate);
    QFETCH(QString, refusal);
    QVERIFY2(serveCertificate(path(certificate)), qPrintable(m_server->error()));
    const Connection::Target t = target(ca.isEmpty() ? QString() : path(ca));
    QString error;
    {
        QSqlDatabase db = Connection::add(u"t_tls"_s);
        const bool opened = Connection::open(db, t, &error);
        if (refusal.isEmpty()) {
            QVERIFY2(opened, qPrintable(error));
            QSqlQuery q(db);
            QVERIFY(q.exec(u"SHOW SESSION STATUS LIKE 'Ssl_cipher'"_s) && q.next());
            QVERIFY(!q.value(1).toString().isEmpty());
            QCOMPARE(Connection::tlsCaOf(db), t.tlsCa);
        } else {
            QVERIFY(!opened);
            QVERIFY2(error.startsWith(refusal.contains(u"%1"_s) ? refusal.arg(m_server->port()) : refusal),
                     qPrintable(error));
        }
    }
    Connection::remove(u"t_tls"_s);
    QVERIFY(serveCertificate(path(u"escritorio"_s)));
}

void TestTlsConnection::serverWithoutTlsIsRefused()
{
    Connection::Target t = TestDatabase::server();
    t.tlsCa = path(u"escritorio/ca.pem"_s);
    QString error;
    {
        QSqlDatabase db = Connection::add(u"t_clear"_s);
        QVERIFY(!Connection::open(db, t, &error));
    }
    Connection::remove(u"t_clear"_s);
    QVERIFY2(error.startsWith(u"O servidor de banco de dados em %1:%2 não oferece conexão cifrada (TLS)"_s.arg(
                 t.host, QString::number(t.port))),
             qPrintable(error));
}

void TestTlsConnection::checkAndJobsKeepTls()
{
    // The settings name the CA: the program, the look of each second and the
    // backup's own connection all go over TLS (the server refuses anything else).
    const Connection::Target t = target(path(u"escritorio/ca.pem"_s));
    QVERIFY((ConnectionSettings{t.host, QString::number(t.port), t.database, t.user, t.password, t.tlsCa}.write()));
    QString error;
    const Connection::Target read = ConnectionSettings::readTarget(&error);
    QVERIFY(error.isEmpty());
    QCOMPARE(read.tlsCa, t.tlsCa);
    {
        QSqlDatabase db = Connection::add(u"t_program"_s);
        QVERIFY2(Connection::open(db, read, &error), qPrintable(error));
        const Connection::Target job = DatabaseJob::targetOf(db);
        QCOMPARE(job.tlsCa, t.tlsCa);
        QVERIFY(job.sameServerAndLogin(read));
    }
    Connection::remove(u"t_program"_s);
    ConnectionCheck check(u"t_check"_s);
    check.setTarget(read);
    const ConnectionCheck::Result look = check.run();
    QVERIFY2(look.answers && look.modeRead, qPrintable(look.error));
}

QByteArray TestTlsConnection::stationFile(const QString &caFile) const
{
    QFile ca(caFile);
    if (!ca.open(QIODevice::ReadOnly))
        return {};
    return u"# Estação CAIXA1\n[Estacao]\nNome=CAIXA1\nHost=127.0.0.1\nPort=%1\nDatabase=RPA\nUser=tolvera\n"
           u"Password=%2\nCipherKey=chave do escritorio\n"_s.arg(m_server->port())
               .arg(ThrowawayServer::programPassword())
               .toUtf8()
           + ca.readAll();
}

void TestTlsConnection::stationFileIsRead_data()
{
    QTest::addColumn<QByteArray>("drop");  // a line taken out of a good file
    QTest::addColumn<QString>("missing"); // what the message says is missing; empty: read
    QTest::newRow("whole") << QByteArray() << QString();
    QTest::newRow("no host") << QByteArray("Host=127.0.0.1\n") << u"o servidor (Host)"_s;
    QTest::newRow("no port") << QByteArray("Port=") << u"uma porta válida (Port)"_s;
    QTest::newRow("no password") << QByteArray("Password=") << u"a conta da estação (User e Password)"_s;
    QTest::newRow("no certificate") << QByteArray("-----BEGIN CERTIFICATE-----")
                                    << u"o certificado da autoridade do escritório"_s;
}

void TestTlsConnection::stationFileIsRead()
{
    QFETCH(QByteArray, drop);
    QFETCH(QString, missing);
    QByteArray content = stationFile(path(u"escritorio/ca.pem"_s));
    if (!drop.isEmpty()) {
        const qsizetype at = content.indexOf(drop);
        QVERIFY(at >= 0);
        content.remove(at, content.indexOf('\n', at) + 1 - at);
    }
    QFile f(path(u"lida.tolvera-estacao"_s));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size());
    f.close();
    QString error;
    const std::optional<StationFile> s = StationFile::read(f.fileName(), &error);
    if (missing.isEmpty()) {
        QVERIFY2(s, qPrintable(error));
        QCOMPARE(s->port, m_server->port());
        QCOMPARE(s->cipherKey, u"chave do escritorio"_s);
        QVERIFY(s->caCertificate.startsWith("-----BEGIN CERTIFICATE-----"));
        QVERIFY(s->caCertificate.trimmed().endsWith("-----END CERTIFICATE-----"));
    } else {
        QVERIFY(!s);
        QCOMPARE(error, u"O arquivo %1 não é um arquivo de estação do TOLVERA completo: falta %2."_s.arg(f.fileName(),
                                                                                                        missing));
    }
}

void TestTlsConnection::stationJoinsOnlyAProvedServer()
{
    // Another office's file: refused, and nothing written.
    QString error;
    QFile bad(path(u"outra.tolvera-estacao"_s));
    QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write(stationFile(path(u"outra-ca/ca.pem"_s))) > 0);
    bad.close();
    std::optional<StationFile> s = StationFile::read(bad.fileName(), &error);
    QVERIFY2(s, qPrintable(error));
    QVERIFY(!s->join(&error));
    QVERIFY2(error.contains(u"não confere"_s), qPrintable(error));
    QVERIFY(!QFile::exists(SettingsStore::filePath()));
    QVERIFY(!QFile::exists(StationFile::caPath()));

    // This office's file: the settings reach the server over TLS from then on.
    QFile good(path(u"boa.tolvera-estacao"_s));
    QVERIFY(good.open(QIODevice::WriteOnly) && good.write(stationFile(path(u"escritorio/ca.pem"_s))) > 0);
    good.close();
    s = StationFile::read(good.fileName(), &error);
    QVERIFY2(s && s->join(&error), qPrintable(error));
    const ConnectionSettings settings = ConnectionSettings::read();
    QCOMPARE(settings.tlsCa, StationFile::caPath());
    QCOMPARE(settings.password, ThrowawayServer::programPassword());
    QCOMPARE(SettingsStore::cipherKey(), u"chave do escritorio"_s);
    QVERIFY(!(QFile::permissions(SettingsStore::filePath()) & (QFile::ReadGroup | QFile::ReadOther)));
    QFile ca(StationFile::caPath());
    QVERIFY(ca.open(QIODevice::ReadOnly));
    QCOMPARE(ca.readAll(), s->caCertificate);
}

QTEST_GUILESS_MAIN(TestTlsConnection)
#include "tst_tlsconnection.moc"
