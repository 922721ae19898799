// The yearly income statements of 2,000 workers paid by one organization (24,000
// receipts, one a month each, among 100,000 receipts of 200 organizations) read
// from the server into one PDF: read, layout and PDF times, and one PDF per worker
// into a folder. Prints figures; asserts nothing. Needs a server, as the tests do
// (TOLVERA_TEST_* variables):
//   build/bench/bench_incomestatement [folder to keep the files in]

#include "core/datamodule/tdm.h"
#include "core/db/schemaupgrade.h"
#include "core/report/reportrenderer.h"
#include "core/reports/incomestatement.h"
#include "testdatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Processor time of this process, in ms: the figure the other programs running on
// the machine do not stretch.
qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

bool fill(TestDatabase &db)
{
    QString error;
    if (!SchemaUpgrade::run(db.db(), &error)) {
        std::printf("upgrade: %s\n", qPrintable(error));
        return false;
    }
    // Organization 1 pays every worker once a month; the other receipts belong to
    // 199 other organizations and must stay out.
    return db.exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) "
                   "SELECT seq, CONCAT('AUTONOMO ', LPAD(seq, 5, '0'), ' DA SILVA'), LPAD(seq, 11, '0') FROM seq_1_to_2000"_s)
           && db.exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Responsavel) "
                      "SELECT seq, CONCAT('ORGANIZACAO ', LPAD(seq, 4, '0')), LPAD(seq, 14, '0'), 'MARIA CONTADORA' "
                      "FROM seq_1_to_200"_s)
           && db.exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, INSS, PensaoPaga) "
                      "SELECT seq, 1 + MOD(seq, 2000), IF(seq <= 24000, 1, 2 + MOD(seq, 199)), "
                      "'2024-01-15' + INTERVAL MOD((seq - 1) DIV 2000, 12) MONTH, "
                      "3000 + MOD(seq, 4000) + MOD(seq, 4) * 0.25, MOD(seq, 300) + 0.17, 330.55, MOD(seq, 3) * 100 "
                      "FROM seq_1_to_100000"_s);
}

bool measureOnePdf(const QDir &dir, int run)
{
    IncomeStatement statement(TDM::myDbName);
    QElapsedTimer t;
    t.start();
    const qint64 cpu0 = cpuMs();
    if (statement.read(1, 2024) != IncomeStatement::Status::Ready) {
        std::printf("read: %s\n", qPrintable(statement.error()));
        return false;
    }
    const qint64 read = t.elapsed(), readCpu = cpuMs() - cpu0;
    const ReportDocument doc = statement.document();
    const qint64 layout = t.elapsed() - read, layoutCpu = cpuMs() - cpu0 - readCpu;
    const QString pdf = dir.filePath(u"comprovantes.pdf"_s);
    QString error;
    if (!ReportRenderer(doc).writePdf(pdf, &error)) {
        std::printf("PDF: %s\n", qPrintable(error));
        return false;
    }
    const qint64 total = t.elapsed(), totalCpu = cpuMs() - cpu0;
    std::printf("run %d: %d workers, %d pages: read %lld ms, layout %lld ms, PDF written %lld ms: %lld ms in all "
                "(target 10000 ms; %.1f MB file)\n",
                run, int(statement.workers().size()), doc.pageCount(), read, layout, total - read - layout, total,
                QFileInfo(pdf).size() / 1048576.0);
    std::printf("  processor time: read %lld ms, layout %lld ms, PDF written %lld ms: %lld ms in all\n", readCpu,
                layoutCpu, totalCpu - readCpu - layoutCpu, totalCpu);
    return true;
}

bool measureFolder(const QDir &dir)
{
    IncomeStatement statement(TDM::myDbName);
    QElapsedTimer t;
    t.start();
    if (statement.read(1, 2024) != IncomeStatement::Status::Ready)
        return false;
    QStringList written;
    QString error;
    if (!statement.writeFolder(dir.filePath(u"pasta"_s), &written, &error)) {
        std::printf("folder: %s\n", qPrintable(error));
        return false;
    }
    std::printf("one PDF per worker: %d files in %lld ms\n", int(written.size()), t.elapsed());
    t.restart();
    if (!statement.writeCsv(dir.filePath(u"anual.csv"_s), &error))
        return false;
    std::printf("CSV of the year written in %lld ms\n", t.elapsed());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    TestDatabase db(TDM::myDbName);
    if (!db.isReady()) {
        std::printf("database: %s\n", qPrintable(db.error()));
        return 1;
    }
    QElapsedTimer t;
    t.start();
    if (!fill(db)) {
        std::printf("filling: %s\n", qPrintable(db.error()));
        return 1;
    }
    std::printf("100000 receipts inserted in %lld ms\n", t.elapsed());
    for (int run = 1; run <= 3; ++run) {
        if (!measureOnePdf(dir, run))
            return 1;
    }
    return measureFolder(dir) ? 0 : 1;
}
