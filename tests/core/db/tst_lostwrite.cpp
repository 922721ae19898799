#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// A socket bound to a free port of the loopback.
int boundSocket(int *port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return s;
}

// Stands between the program and the server and breaks the link at the next
// COMMIT: before the server sees it, or after the server answered it (the answer
// never arrives, as when a cable is pulled at the wrong moment).
class CuttingProxy
{
public:
    enum class Cut { None, BeforeCommit, AfterCommit };

    explicit CuttingProxy(int serverPort) : m_serverPort(serverPort)
    {
        m_listen = boundSocket(&m_port);
        ::listen(m_listen, 8);
        m_threads.emplace_back([this] { acceptLoop(); });
    }
    ~CuttingProxy()
    {
        m_stop = true;
        for (auto &t : m_threads)
            t.join();
        ::close(m_listen);
    }
    int port() const { return m_port; }
    void arm(Cut how) { m_cut = how; m_fired = false; }
    bool fired() const { return m_fired; }

private:
    void acceptLoop()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int client = ::accept(m_listen, nullptr, nullptr);
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(quint16(m_serverPort));
            ::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a);
            std::lock_guard lock(m_mutex);
            m_threads.emplace_back([this, client, server] { pump(client, server); });
        }
    }
    static bool isCommit(const char *data, ssize_t n)
    {
        // Command packets, maybe several in one read: 3 bytes of length, 1 of
        // sequence, then the command (COM_QUERY is 3) and its text.
        for (ssize_t at = 0; at + 5 <= n;) {
            const ssize_t length = quint8(data[at]) | quint8(data[at + 1]) << 8 | quint8(data[at + 2]) << 16;
            if (data[at + 4] == 3
                && QByteArray(data + at + 5, int(qMin(length - 1, n - at - 5))).trimmed().toUpper().startsWith("COMMIT"))
                return true;
            at += 4 + length;
        }
        return false;
    }
    void pump(int client, int server)
    {
        char buf[65536];
        while (!m_stop) {
            pollfd p[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0)
                continue;
            if (p[0].revents) {
                const ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0)
                    break;
                const Cut cut = m_cut;
                if (cut != Cut::None && isCommit(buf, n)) {
                    m_cut = Cut::None;
                    if (cut == Cut::AfterCommit) {
                        ::write(server, buf, size_t(n));
                        ::read(server, buf, sizeof buf); // the server's OK, dropped
                    }
                    m_fired = true;
                    break;
                }
                if (::write(server, buf, size_t(n)) != n)
                    break;
            }
            if (p[1].revents) {
                const ssize_t n = ::read(server, buf, sizeof buf);
                if (n <= 0 || ::write(client, buf, size_t(n)) != n)
                    break;
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
        ::close(server);
    }

    int m_serverPort;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<Cut> m_cut{Cut::None};
    std::atomic<bool> m_fired{false};
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

int freePort()
{
    int port = 0;
    ::close(boundSocket(&port));
    return port;
}

void configure(Query &q)
{
    q.setSql(u"Select * from empresas\norder by Empresa"_s);
    q.setInsertSql(u"INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES (:Codigo, :Empresa, :CNPJ)"_s);
    q.setRefreshSql(u"SELECT Codigo, Empresa, CNPJ FROM empresas WHERE Codigo = :Codigo"_s);
    q.setKeyFields({u"Codigo"_s});
}

const QString lostNotSaved = u"A conexão com o servidor caiu e o registro não foi gravado. Grave novamente."_s;

} // namespace

// A write whose link breaks: the program reads back what the server kept before it
// says anything, and saving again never stores a second copy.
class TestLostWrite : public QObject
{
    Q_OBJECT
private slots:
    void linkCutAtCommit_data();
    void linkCutAtCommit();
    void serverKilledDuringSave();
};

void TestLostWrite::linkCutAtCommit_data()
{
    QTest::addColumn<bool>("serverCommitted");
    QTest::newRow("the server committed, the answer was lost") << true;
    QTest::newRow("the commit never reached the server") << false;
}

void TestLostWrite::linkCutAtCommit()
{
    QFETCH(bool, serverCommitted);
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    CuttingProxy proxy(TestDatabase::server().port);
    QSqlDatabase db = Connection::add(u"proxied"_s);
    Connection::Target t = tdb.target();
    t.port = proxy.port();
    QString error;
    QVERIFY2(Connection::open(db, t, &error), qPrintable(error));
    {
        Query q(u"proxied"_s);
        configure(q);
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QVERIFY(q.append());
        q.setValue(u"Codigo"_s, 10);
        q.setValue(u"Empresa"_s, u"NOVA"_s);
        q.setValue(u"CNPJ"_s, u"11222333000181"_s);
        proxy.arm(serverCommitted ? CuttingProxy::Cut::AfterCommit : CuttingProxy::Cut::BeforeCommit);
        const bool saved = q.post();
        QVERIFY(proxy.fired());
        QCOMPARE(saved, serverCommitted);
        if (serverCommitted) {
            QCOMPARE(q.state(), Query::State::Browse);
            QCOMPARE(q.asString(u"Empresa"_s), u"NOVA"_s);
        } else {
            QCOMPARE(q.lastError(), lostNotSaved);
            QCOMPARE(q.state(), Query::State::Insert);
            QCOMPARE(tdb.scalar(u"select count(*) from empresas"_s).toInt(), 0);
            // Saving again is safe, and stores it once.
            QVERIFY2(q.post(), qPrintable(q.lastError()));
        }
        QCOMPARE(tdb.scalar(u"select count(*) from empresas"_s).toInt(), 1);
        QCOMPARE(tdb.scalar(u"select Empresa from empresas where Codigo = 10"_s).toString(), u"NOVA"_s);
    }
    db = QSqlDatabase();
    Connection::remove(u"proxied"_s);
}

void TestLostWrite::serverKilledDuringSave()
{
    // A server of its own: the one the other tests share must stay up.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString datadir = dir.filePath(u"db"_s);
    const QString script = TestDatabase::sourcePath(u"scripts/dbserver.sh"_s);
    const QString port = QString::number(freePort());
    QCOMPARE(QProcess::execute(script, {u"start"_s, datadir, port}), 0);
    auto connect = [&](const QString &name, const QString &database) {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QMYSQL"_s, name);
        db.setConnectOptions(u"UNIX_SOCKET=%1/mysql.sock;CLIENT_FOUND_ROWS"_s.arg(datadir));
        db.setHostName(u"localhost"_s);
        db.setUserName(u"root"_s);
        db.setDatabaseName(database);
        return db.open();
    };
    {
        QVERIFY(connect(u"setup"_s, u"mysql"_s));
        QSqlQuery q(QSqlDatabase::database(u"setup"_s));
        QVERIFY_SQL(q, exec(u"CREATE DATABASE rpa CHARACTER SET utf8mb4"_s));
        QVERIFY_SQL(q, exec(u"USE rpa"_s));
        QFile schema(TestDatabase::sourcePath(u"sql/schema.sql"_s));
        QVERIFY(schema.open(QIODevice::ReadOnly));
        for (const QString &statement : SqlText::splitScript(QString::fromUtf8(schema.readAll())))
            QVERIFY_SQL(q, exec(statement));
    }
    QSqlDatabase::removeDatabase(u"setup"_s);
    QVERIFY(connect(u"station"_s, u"rpa"_s));
    QVERIFY(connect(u"blocker"_s, u"rpa"_s));
    {
        // Another station is storing the same code and has not committed: the save waits.
        QSqlDatabase blocker = QSqlDatabase::database(u"blocker"_s);
        QVERIFY(blocker.transaction());
        QSqlQuery b(blocker);
        QVERIFY_SQL(b, exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (7, 'OUTRA')"_s));

        Query q(u"station"_s);
        configure(q);
        QVERIFY2(q.open(), qPrintable(q.lastError()));
        QVERIFY(q.append());
        q.setValue(u"Codigo"_s, 7);
        q.setValue(u"Empresa"_s, u"NOVA"_s);

        QFile pidFile(datadir + u"/mariadbd.pid"_s);
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        std::thread killer([&] {
            QThread::msleep(700);
            ::kill(pid, SIGKILL);
            for (int i = 0; i < 250 && ::kill(pid, 0) == 0; ++i)
                QThread::msleep(20);
            QThread::msleep(300);
            QProcess::execute(script, {u"start"_s, datadir, port});
        });
        const bool saved = q.post();
        killer.join();
        QVERIFY(!saved);
        QCOMPARE(q.lastError(), lostNotSaved);
        QVERIFY2(q.post(), qPrintable(q.lastError()));
    }
    {
        QSqlQuery count(QSqlDatabase::database(u"station"_s));
        QVERIFY_SQL(count, exec(u"SELECT COUNT(*), MAX(Empresa) FROM empresas"_s));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 1);
        QCOMPARE(count.value(1).toString(), u"NOVA"_s);
    }
    QSqlDatabase::removeDatabase(u"blocker"_s);
    QSqlDatabase::removeDatabase(u"station"_s);
    QProcess::execute(script, {u"stop"_s, datadir});
}

QTEST_GUILESS_MAIN(TestLostWrite)
#include "tst_lostwrite.moc"
