#include "throwawayserver.h"

#include "testdatabase.h"

#include "core/db/connectionsettings.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port nothing listens on now: the system picks one for a socket bound to port 0.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The system user the server lets in through its socket.
QString osUser()
{
    const passwd *pw = ::getpwuid(::geteuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QStringLiteral("root");
}

QString sqlText(const QString &s)
{
    QString t = s;
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''"));
    return u'\'' + t + u'\'';
}

} // namespace

ThrowawayServer::ThrowawayServer(const QStringList &serverOptions) : m_options(serverOptions)
{
    m_port = freePort();
    if (!m_dir.isValid() || m_port == 0) {
        m_error = QStringLiteral("no folder or no free port for a server");
        return;
    }
    if (!start())
        return;
    QFile accounts(TestDatabase::sourcePath(QStringLiteral("sql/private-accounts.sql")));
    QFile schema(TestDatabase::sourcePath(QStringLiteral("sql/schema.sql")));
    QFile firstRun(TestDatabase::sourcePath(QStringLiteral("sql/firstrun.sql")));
    if (!accounts.open(QIODevice::ReadOnly) || !schema.open(QIODevice::ReadOnly) || !firstRun.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("sql scripts not found");
        return;
    }
    const QString setup = QStringLiteral("SET @admin = %1, @senha = %2, @banco = 'RPA';\n")
                              .arg(sqlText(osUser()),
                                   sqlText(programPassword()));
    m_ready = admin(QStringLiteral("CREATE DATABASE RPA CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;\nUSE RPA;\n")
                    + QString::fromUtf8(schema.readAll()) + u'\n' + QString::fromUtf8(firstRun.readAll()))
              && admin(setup + QString::fromUtf8(accounts.readAll()));
}

ThrowawayServer::~ThrowawayServer()
{
    thaw();
    stop();
}

bool ThrowawayServer::run(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        m_error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(120000);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

bool ThrowawayServer::start()
{
    const QStringList args = {TestDatabase::sourcePath(QStringLiteral("scripts/dbserver.sh")), QStringLiteral("start"),
                              m_dir.filePath(QStringLiteral("db")), QString::number(m_port)};
    return run(QStringLiteral("bash"), args + m_options);
}

bool ThrowawayServer::stop()
{
    return run(QStringLiteral("bash"), {TestDatabase::sourcePath(QStringLiteral("scripts/dbserver.sh")),
                                        QStringLiteral("stop"), m_dir.filePath(QStringLiteral("db"))});
}

qint64 ThrowawayServer::pid() const
{
    QFile f(m_dir.filePath(QStringLiteral("db/mariadbd.pid")));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 p = f.readAll().trimmed().toLongLong(&ok);
    return ok && ::kill(pid_t(p), 0) == 0 ? p : -1;
}

bool ThrowawayServer::kill()
{
    const qint64 p = pid();
    if (p < 0 || ::kill(pid_t(p), SIGKILL) != 0)
        return false;
    for (int i = 0; i < 100 && ::kill(pid_t(p), 0) == 0; ++i)
        ::usleep(50000);
    return true;
}

bool ThrowawayServer::freeze()
{
    const qint64 p = pid();
    if (p <= 0 || ::kill(pid_t(p), SIGSTOP) != 0)
        return false;
    // The signal lands on each thread a moment later; until then the server may
    // still answer.
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(p));
    for (int i = 0; i < 100; ++i) {
        bool stopped = true;
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks.filePath(task + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray s = stat.readAll();
            const qsizetype close = s.lastIndexOf(')');
            stopped = stopped && close > 0 && s.mid(close + 2, 1) == "T";
        }
        if (stopped)
            return true;
        ::usleep(10000);
    }
    return false;
}

bool ThrowawayServer::thaw()
{
    const qint64 p = pid();
    return p > 0 && ::kill(pid_t(p), SIGCONT) == 0;
}

bool ThrowawayServer::admin(const QString &sql)
{
    return run(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socket(),
                QStringLiteral("-u") + osUser()},
               sql.toUtf8());
}

Connection::Target ThrowawayServer::programTarget() const
{
    Connection::Target t;
    t.host = QStringLiteral("127.0.0.1");
    t.port = m_port;
    t.database = QStringLiteral("RPA");
    t.user = QStringLiteral("tolvera");
    t.password = programPassword();
    return t;
}

bool ThrowawayServer::writeSettings() const
{
    const Connection::Target t = programTarget();
    return ConnectionSettings{t.host, QString::number(t.port), t.database, t.user, t.password}.write();
}
