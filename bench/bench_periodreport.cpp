// The period reports over a year of 100,000 receipts (2,000 workers, 200
// organizations, 40 projects) read from the server: how long the worker report
// takes to become a PDF, how long the preview takes to show its first page after
// "Confirma", and the memory the program takes on the way. Prints figures; asserts
// nothing. Needs a server, as the tests do (TOLVERA_TEST_* variables):
//   build/bench/bench_periodreport [receipts] [folder to keep the PDFs in] [pdf|preview|csv]
// The last argument runs one part alone, for the memory figure of that part; csv
// writes the three CSVs streamed, each beside the database client's time; pdf
// writes the worker report's PDF in a process of its own (the command line's
// way), three times, each beside the anchor (bench_pdfanchor) drawing the same
// text runs, alternating, with wall time, processor time and peak memory.

#include "core/datamodule/tdm.h"
#include "core/db/connection.h"
#include "core/reports/periodreportrows.h"
#include "core/report/reportlayout.h"
#include "core/reports/periodreportjob.h"
#include "gui/controls/dateedit.h"
#include "gui/reports/reportpreview.h"
#include "gui/reports/telarelauto.h"
#include "testdatabase.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Resident and peak resident memory of this process, in MB.
std::pair<double, double> memoryMb()
{
    QFile status(u"/proc/self/status"_s);
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                rss = parts.at(1).toDouble() / 1024;
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toDouble() / 1024;
        }
    }
    return {rss, peak};
}

// Processor time of this process, in ms: the figure the other programs running on
// the machine do not stretch.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

void printMemory(const char *when)
{
    const auto [rss, peak] = memoryMb();
    std::printf("  memory %-28s %7.1f MB resident, %7.1f MB peak\n", when, rss, peak);
}

// A hundred thousand at a time: one statement for a million outlasts the
// connection's read time-out.
bool fillReceipts(TestDatabase &db, int receipts)
{
    for (int first = 1; first <= receipts; first += 100000) {
        const int last = qMin(receipts, first + 99999);
        if (!db.exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, "
                     "IRPF, ISS, INSS_Rec, INSS, PensaoPaga, Descontos, Adiantamentos, Liquido, INSSEmpresa) "
                     "SELECT seq, 1 + MOD(seq, 2000), 1 + MOD(seq, 200), '2013-01-01' + INTERVAL MOD(seq, 365) DAY, "
                     "CONCAT('Serviço de manutenção predial, ordem ', seq), CONCAT('PROJ-', MOD(seq, 40)), 'CAMPINAS', "
                     "500 + MOD(seq, 4000) + MOD(seq, 4) * 0.25, 0, 25.01, 0, 55.11, 0, 0, 0, 419.88, 100.02 "
                     "FROM seq_%1_to_%2"_s.arg(first).arg(last)))
            return false;
    }
    return true;
}

bool fill(TestDatabase &db, int receipts)
{
    // Generated on the server: the sequence engine gives the numbers.
    return db.exec(u"INSERT INTO autonomos (Codigo, Nome, CPF, INSS) "
                   "SELECT seq, CONCAT('AUTONOMO ', LPAD(seq, 5, '0'), ' DA SILVA'), LPAD(seq, 11, '0'), seq "
                   "FROM seq_1_to_2000"_s)
           && db.exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ) "
                      "SELECT seq, CONCAT('ORGANIZACAO ', LPAD(seq, 4, '0')), LPAD(seq, 14, '0') FROM seq_1_to_200"_s)
           && fillReceipts(db, receipts);
}

// What tolvera --relatorio does: the rows read once, laid out and written page by page.
bool measureReport(PeriodReport::Kind kind, const char *label, const QDir &dir)
{
    const QString pdf = dir.filePath(u"periodo-%1.pdf"_s.arg(QLatin1StringView(label)));
    PeriodReportJob job(kind, TDM::myDbName);
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    QString error;
    if (job.run(u"01/01/2013"_s, u"31/12/2013"_s, PeriodReportJob::Reading::Streamed) != PeriodReportJob::Status::Ready
        || !job.writePdf(pdf, &error)) {
        std::printf("%s: %s%s\n", label, qPrintable(job.error()), qPrintable(error));
        return false;
    }
    std::printf("%s report: PDF written in %lld ms (%lld ms of processor time), %.1f MB file\n", label, t.elapsed(),
                cpuMs() - cpu0, QFileInfo(pdf).size() / 1048576.0);
    printMemory("after the PDF");
    t.restart();
    if (!job.writeCsv(dir.filePath(u"periodo-%1.csv"_s.arg(QLatin1StringView(label)))))
        return false;
    std::printf("  CSV written in %lld ms\n", t.elapsed());
    return true;
}

// The CSV alone, as tolvera --relatorio --csv does it (the rows read as they are
// written), beside the database client writing the same select to a file.
bool measureCsv(TestDatabase &db, PeriodReport::Kind kind, const char *label, const QDir &dir)
{
    const QString csv = dir.filePath(u"periodo-%1.csv"_s.arg(QLatin1StringView(label)));
    PeriodReportJob job(kind, TDM::myDbName);
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    QString error;
    if (job.run(u"01/01/2013"_s, u"31/12/2013"_s, PeriodReportJob::Reading::Streamed) != PeriodReportJob::Status::Ready
        || !job.writeCsv(csv, &error)) {
        std::printf("%s: %s%s\n", label, qPrintable(job.error()), qPrintable(error));
        return false;
    }
    const qint64 wall = t.elapsed(), cpu = cpuMs() - cpu0;

    const Connection::Target target = db.target();
    const QString select = PeriodReportRows::sql(kind)
                               .replace(u":xdata1"_s, u"DATE'2013-01-01'"_s)
                               .replace(u":xdata2"_s, u"DATE'2013-12-31'"_s);
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MYSQL_PWD"_s, target.password);
    client.setProcessEnvironment(env);
    client.setStandardOutputFile(dir.filePath(u"cliente-%1.tsv"_s.arg(QLatin1StringView(label))));
    t.restart();
    client.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h"_s, target.host, u"-P"_s, QString::number(target.port),
                                u"-u"_s, target.user, u"-B"_s, target.database, u"-e"_s, select});
    client.waitForFinished(-1);
    const qint64 anchor = t.elapsed();
    std::printf("%s CSV: %lld ms (%lld ms of processor time), %.1f MB file; the client's: %lld ms; ratio %.2f "
                "(target <= 1.3)\n",
                label, wall, cpu, QFileInfo(csv).size() / 1048576.0, anchor, double(wall) / double(qMax<qint64>(anchor, 1)));
    return true;
}

// The window: from the click on "Confirma" to the first page painted in the preview.
void measurePreview(int run)
{
    QElapsedTimer t;
    TTelaRelAuto window;
    window.show();
    window.EDTData1->setDate(QDate(2013, 1, 1));
    window.EDTData2->setDate(QDate(2013, 12, 31));
    qint64 shown = -1, shownCpu = -1, cpu0 = 0;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ReportPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        poll.stop();
        (void)preview->findChild<QWidget *>(u"pageView"_s)->grab(); // the first page, painted
        shown = t.elapsed();
        shownCpu = cpuMs() - cpu0;
        printMemory("with the preview open");
        preview->accept();
    });
    poll.start();
    t.restart();
    cpu0 = cpuMs();
    window.SpeedButton4->click();
    std::printf("preview %d: first page shown %lld ms after Confirma (%lld ms of processor time)\n", run, shown,
                shownCpu);
}

// The worker report's texts and lines as the anchor reads them, page by page.
bool dumpRuns(const QString &path, int *pages)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    PeriodReportJob job(PeriodReport::Kind::Worker, TDM::myDbName);
    if (job.run(u"01/01/2013"_s, u"31/12/2013"_s, PeriodReportJob::Reading::Streamed) != PeriodReportJob::Status::Ready)
        return false;
    QByteArray landscape;
    QString error;
    const bool ok = job.writePages(
        [&](const ReportDocument &frame, int count) {
            landscape = frame.orientation == QPageLayout::Landscape ? "1" : "0";
            *pages = count;
            return true;
        },
        [&](ReportLayout::Page &&page) {
            QByteArray text = "P\t" + landscape + '\n';
            for (const ReportDocument::Item &item : std::as_const(page.items)) {
                if (item.kind == ReportItem::Kind::Line) {
                    text += "L\t" + QByteArray::number(item.line.x1()) + '\t' + QByteArray::number(item.line.y1())
                            + '\t' + QByteArray::number(item.line.x2()) + '\t' + QByteArray::number(item.line.y2())
                            + '\n';
                } else if (item.kind == ReportItem::Kind::Text && !item.text.isEmpty()) {
                    text += "T\t" + item.font.family().toUtf8() + '\t' + QByteArray::number(item.font.pointSizeF())
                            + '\t' + (item.font.bold() ? "1" : "0") + '\t' + (item.font.italic() ? "1" : "0") + '\t'
                            + QByteArray::number(ReportDocument::textLeft(item)) + '\t'
                            + QByteArray::number(item.rect.top()) + '\t' + item.text.toUtf8() + '\n';
                }
            }
            return out.write(text) == text.size();
        },
        &error);
    if (!ok)
        std::printf("runs: %s\n", qPrintable(error));
    return ok;
}

// One PDF as tolvera --relatorio writes it, in this process: its line of figures.
int pdfOnly(const QString &database, const QString &path)
{
    Connection::Target target = TestDatabase::server();
    target.database = database;
    target.readTimeout = 600;
    QString error;
    {
        QSqlDatabase db = Connection::add(TDM::myDbName);
        if (!Connection::open(db, target, &error)) {
            std::printf("database: %s\n", qPrintable(error));
            return 1;
        }
    }
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    PeriodReportJob job(PeriodReport::Kind::Worker, TDM::myDbName);
    if (job.run(u"01/01/2013"_s, u"31/12/2013"_s, PeriodReportJob::Reading::Streamed) != PeriodReportJob::Status::Ready
        || !job.writePdf(path, &error)) {
        std::printf("program: %s%s\n", qPrintable(job.error()), qPrintable(error));
        return 1;
    }
    std::printf("program: %lld ms wall, %lld ms processor, %.1f MB peak, %.1f MB file\n", t.elapsed(),
                cpuMs() - cpu0, memoryMb().second, QFileInfo(path).size() / 1048576.0);
    return 0;
}

// The figure line a child prints: wall, processor and peak memory.
struct Figures
{
    double wall = 0, cpu = 0, peak = 0;
    QString line;
};

Figures runChild(const QString &program, const QStringList &args)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, args);
    child.waitForFinished(-1);
    Figures f;
    f.line = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
    const QStringList words = f.line.split(u' ');
    for (int i = 1; i < words.size(); ++i) {
        const double number = words.at(i - 1).toDouble();
        if (words.at(i) == u"ms" && words.value(i + 1).startsWith(u"wall"_s))
            f.wall = number;
        else if (words.at(i) == u"ms" && words.value(i + 1).startsWith(u"processor"_s))
            f.cpu = number;
        else if (words.at(i) == u"MB" && words.value(i + 1).startsWith(u"peak"_s))
            f.peak = number;
    }
    return f;
}

bool measureAgainstAnchor(const TestDatabase &db, const QDir &dir)
{
    const QString runs = dir.filePath(u"anchor-runs.txt"_s);
    int pages = 0;
    if (!dumpRuns(runs, &pages))
        return false;
    std::printf("worker report: %d pages; runs in %.1f MB\n", pages, QFileInfo(runs).size() / 1048576.0);
    const QString self = QCoreApplication::applicationFilePath();
    const QString anchor = QFileInfo(self).dir().filePath(u"bench_pdfanchor"_s);
    // BENCH_ROUNDS=1 for the million, where a round takes minutes.
    const int rounds = qEnvironmentVariableIsSet("BENCH_ROUNDS") ? qEnvironmentVariableIntValue("BENCH_ROUNDS") : 3;
    for (int round = 1; round <= rounds; ++round) {
        const Figures program = runChild(self, {u"--pdf-only"_s, db.name(), dir.filePath(u"periodo-worker.pdf"_s)});
        const Figures bare = runChild(anchor, {runs, dir.filePath(u"anchor.pdf"_s)});
        std::printf("round %d\n  %s\n  %s\n  ratio: wall %.2f (target <= 1.15), processor %.2f, memory %.1f MB "
                    "(target <= 60)\n",
                    round, qPrintable(program.line), qPrintable(bare.line), program.wall / qMax(bare.wall, 1.0),
                    program.cpu / qMax(bare.cpu, 1.0), program.peak);
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && qstrcmp(argv[1], "--pdf-only") == 0) {
        QGuiApplication app(argc, argv);
        return pdfOnly(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    const int receipts = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir temporary;
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path());
    const QString only = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

    TestDatabase db(TDM::myDbName);
    if (!db.isReady()) {
        std::printf("database: %s\n", qPrintable(db.error()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!fill(db, receipts)) {
        std::printf("filling: %s\n", qPrintable(db.error()));
        return 1;
    }
    std::printf("%d receipts inserted in %lld ms\n", receipts, t.elapsed());
    printMemory("at start");

    const QList<std::pair<PeriodReport::Kind, const char *>> kinds{
        {PeriodReport::Kind::Worker, "worker"},
        {PeriodReport::Kind::Organization, "organization"},
        {PeriodReport::Kind::Project, "project"}};
    if (only == u"pdf"_s)
        return measureAgainstAnchor(db, dir) ? 0 : 1;
    if (only == u"csv"_s) {
        for (const auto &[kind, label] : kinds)
            if (!measureCsv(db, kind, label, dir))
                return 1;
        printMemory("after the CSVs");
        return 0;
    }
    for (const auto &[kind, label] : only == u"preview"_s ? decltype(kinds){} : kinds) {
        if (!measureReport(kind, label, dir))
            return 1;
    }
    for (int run = 1; run <= (only == u"pdf"_s ? 0 : 3); ++run)
        measurePreview(run);
    printMemory("at the end");
    return 0;
}
