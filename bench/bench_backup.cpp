// Backup and restore of a database of 1,000,000 receipts, against the standard
// tools on the same server and the same files: time of `tolvera --backup` and of
// `mariadb-dump --single-transaction`, resident memory of both, time of
// `tolvera --restaurar` and of `mariadb < file`. Needs a server, as the tests do
// (TOLVERA_TEST_* variables); run it by hand: bench_backup [receipts] [runs].
#include "core/db/connectionsettings.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run
{
    double ms = 0;
    long maxRssKb = 0;
    int status = -1;
};

// Runs a program with stdin/stdout from/to files; its time and peak resident memory.
Run spawn(const QStringList &args, const QString &in = {}, const QString &out = {})
{
    QList<QByteArray> bytes;
    for (const QString &a : args)
        bytes << a.toLocal8Bit();
    QList<char *> argv;
    for (QByteArray &b : bytes)
        argv << b.data();
    argv << nullptr;
    const QByteArray inPath = in.toLocal8Bit(), outPath = out.toLocal8Bit();
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!in.isEmpty())
            dup2(open(inPath.constData(), O_RDONLY), 0);
        if (!out.isEmpty())
            dup2(open(outPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.ms = t.nsecsElapsed() / 1e6;
    r.maxRssKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The best of `runs` rounds of two commands run in turn, so that a busy moment of
// the machine does not fall on one of them only.
std::pair<Run, Run> bestOfPairs(int runs, const std::function<Run()> &first, const std::function<Run()> &second)
{
    Run a, b;
    a.status = b.status = 0;
    a.ms = b.ms = 1e300;
    // A failed run is kept: its status shows in the figures.
    auto pick = [](Run &best, const Run &r) {
        if (best.status == 0 && (r.status != 0 || r.ms < best.ms))
            best = r;
    };
    for (int i = 0; i < runs; ++i) {
        pick(a, first());
        pick(b, second());
    }
    return {a, b};
}

bool fill(TestDatabase &db, int receipts, QTextStream &out)
{
    QElapsedTimer t;
    t.start();
    const bool filled = db.exec(QStringLiteral(
        "INSERT INTO autonomos (Codigo, Nome, CPF, INSS, Endereco, Localidade, Servico, Valor) "
        "SELECT seq, CONCAT('AUTÔNOMO ', seq, ' DA CONCEIÇÃO'), LPAD(seq, 11, '0'), CONCAT('1.234.', seq), "
        "CONCAT('Rua das Acácias, ', seq), 'São Paulo - SP', 'Consultoria', 1500.00 FROM seq_1_to_3000;"
        "INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS) "
        "SELECT seq, CONCAT('ORGANIZAÇÃO ', seq, ' D''ÁGUA'), LPAD(seq, 14, '0'), 'Recife', 'Serviço', 0, "
        "IF(seq % 7 = 0, 'S', 'F') FROM seq_1_to_2000;"
        "INSERT INTO movimento SELECT seq, 1 + seq % 3000, 1 + seq % 2000, "
        "DATE_ADD('2020-01-01', INTERVAL seq % 2400 DAY), CONCAT('Prestação de serviço nº ', seq, ' – \"projeto\"'), "
        "CONCAT('P', seq % 50), 'Belo Horizonte', 1000 + (seq % 9000) + 0.37, 12.34, 50.02, 0, 110.00, 0, 0, 0, "
        "827.64 + (seq % 9000), 200.07 FROM seq_1_to_%1;").arg(receipts));
    if (!filled) {
        out << "fill: " << db.error() << Qt::endl;
        return false;
    }
    out << receipts << " receipts, 3000 workers, 2000 organizations generated in " << t.elapsed() << " ms"
        << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const int receipts = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    const int runs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 2;
    QTemporaryDir dir;
    qputenv("TOLVERA_SETTINGS", dir.filePath(QStringLiteral("settings.ini")).toLocal8Bit());

    TestDatabase db;
    if (!db.isReady()) {
        out << "database: " << db.error() << Qt::endl;
        return 1;
    }
    if (!fill(db, receipts, out))
        return 1;

    const Connection::Target target = db.target();
    ConnectionSettings{target.host, QString::number(target.port), target.database, target.user, target.password}
        .write();
    qputenv("MYSQL_PWD", target.password.toLocal8Bit());
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tolvera");
    const QStringList server = {QStringLiteral("--no-defaults"), QStringLiteral("-h"), target.host, QStringLiteral("-P"),
                                QString::number(target.port), QStringLiteral("-u"), target.user};
    const QString ours = dir.filePath(QStringLiteral("tolvera.sql"));
    const QString dump = dir.filePath(QStringLiteral("dump.sql"));

    const auto [backup, mariadbDump] = bestOfPairs(
        runs, [&] { return spawn({program, QStringLiteral("--backup"), ours}); },
        [&] {
            return spawn(QStringList{QStringLiteral("mariadb-dump")} + server
                             + QStringList{QStringLiteral("--single-transaction"), target.database},
                         {}, dump);
        });
    auto mb = [](const QString &path) { return QString::number(QFileInfo(path).size() / 1e6, 'f', 1); };
    out << "backup  tolvera --backup:                    " << backup.ms << " ms, " << backup.maxRssKb / 1024
        << " MB resident, file " << mb(ours) << " MB (status " << backup.status << ")" << Qt::endl;
    out << "        mariadb-dump --single-transaction:   " << mariadbDump.ms << " ms, " << mariadbDump.maxRssKb / 1024
        << " MB resident, file " << mb(dump) << " MB (status " << mariadbDump.status << ")" << Qt::endl;
    out << "        ratio tolvera / mariadb-dump:        " << backup.ms / mariadbDump.ms << Qt::endl;

    auto count = [&] {
        db.db().close();
        db.db().open();
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM movimento")).toString();
    };
    for (const QString &file : {ours, dump}) {
        QString afterOurs, afterClient;
        const auto [restore, client] = bestOfPairs(
            runs,
            [&] {
                const Run r = spawn({program, QStringLiteral("--restaurar"), file});
                afterOurs = count();
                return r;
            },
            [&] {
                const Run r = spawn(QStringList{QStringLiteral("mariadb")} + server + QStringList{target.database}, file);
                afterClient = count();
                return r;
            });
        out << "restore of " << QFileInfo(file).fileName() << ":" << Qt::endl;
        out << "        tolvera --restaurar:                 " << restore.ms << " ms, " << restore.maxRssKb / 1024
            << " MB resident, " << afterOurs << " receipts (status " << restore.status << ")" << Qt::endl;
        out << "        mariadb < file:                      " << client.ms << " ms, " << afterClient
            << " receipts (status " << client.status << ")" << Qt::endl;
        out << "        ratio tolvera / mariadb:             " << restore.ms / client.ms << Qt::endl;
    }
    return 0;
}
