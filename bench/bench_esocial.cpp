// A month of one organization with 2,000 workers and 3 receipts each through the
// eSocial events: read, built, signed, validated against the schemas, written
// (events, batches, summary PDF) and logged. Prints the wall and processor time of
// each run; asserts nothing. With "janela" the runs go through the eSocial window:
// how long the click held the window and the longest pause of its event loop while
// the events were made. Needs a server, as the tests do (TOLVERA_TEST_*):
//   build/bench/bench_esocial [workers] [runs] [janela]

#include "core/datamodule/tdm.h"
#include "core/esocial/esocialgeneration.h"
#include "core/esocial/eventsigner.h"
#include "core/esocial/schemavalidator.h"
#include "esocialfixture.h"
#include "eventloopgap.h"
#include "gui/esocial/telaesocial.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

qint64 cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

// A valid CPF for each worker: nine digits of its code and the two check digits.
QString cpf(int code)
{
    QString digits = u"%1"_s.arg(100000000 + code, 9, 10, QChar(u'0'));
    for (int length : {9, 10}) {
        int sum = 0;
        for (int i = 0; i < length; ++i)
            sum += digits.at(i).digitValue() * (length + 1 - i);
        const int rest = 11 - sum % 11;
        digits += QChar(u'0' + (rest >= 10 ? 0 : rest));
    }
    return digits;
}

bool fill(TestDatabase &db, int workers)
{
    QStringList rows;
    for (int code = 1; code <= workers; ++code)
        rows << u"(%1, 'AUTONOMO %1 DA SILVA', '%2', '1980-01-01', '317110', 'N')"_s.arg(code).arg(cpf(code));
    return db.exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Lotacao) VALUES "
                   "(1, 'ALFA SERVICOS', '11222333000181', 'LOT01')"_s)
           && db.exec(u"INSERT INTO autonomos (Codigo, Nome, CPF, DataNascimento, CBO, Transportador) VALUES "_s
                      + rows.join(u", "_s))
           && db.exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, ISS, INSS_Rec, INSS, "
                      "PensaoPaga, Liquido) SELECT seq, 1 + MOD(seq, %1), 1, '2025-06-01' + INTERVAL MOD(seq, 28) DAY, "
                      "1500 + MOD(seq, 700) + 0.37, 12.34, 75.02, 0, 165.00, 0, 1247.64 + MOD(seq, 700) + 0.37 "
                      "FROM seq_1_to_%2"_s.arg(workers).arg(workers * 3));
}

// One run through the window, as a user clicks Gerar.
void windowRun(int run, const QString &p12)
{
    ScriptedMessages boxes;
    QTemporaryDir out;
    TTelaESocial w;
    w.CBOrganizacao->setCurrentIndex(w.CBOrganizacao->findData(1));
    w.EDTMes->setText(u"06/2025"_s);
    w.EDTCertificado->setText(p12);
    w.EDTPasta->setText(out.path());
    boxes.answerText(QString::fromLatin1(ESocialFixture::password));
    QSignalSpy done(&w, &TTelaESocial::generationFinished);
    QElapsedTimer wall;
    wall.start();
    w.BTGerar->click();
    const qint64 click = wall.elapsed();
    EventLoopGap gap;
    done.wait(600000);
    std::printf("  window run %d: %s; the click held the window %lld ms, the longest pause of its event loop "
                "while the events were made %lld ms, %.2f s in all\n",
                run, qPrintable(boxes.last()), click, gap.longest(), wall.nsecsElapsed() / 1e9);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the summary PDF needs fonts; the window, widgets
    const int workers = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    QTemporaryDir dir;
    QString p12, pem, error;
    if (!ESocialFixture::makeCertificate(dir.path(), &p12, &pem, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const bool window = argc > 3 && qstrcmp(argv[3], "janela") == 0;
    TestDatabase db(window ? TDM::myDbName : u"bench_esocial"_s);
    if (!db.isReady() || !fill(db, workers)) {
        std::fprintf(stderr, "%s\n", qPrintable(db.error()));
        return 1;
    }
    std::printf("eSocial, one month of %d workers x 3 receipts\n", workers);
    for (int run = 1; run <= runs; ++run) {
        db.exec(u"DELETE FROM esocial_eventos"_s); // each run a first generation
        if (window) {
            windowRun(run, p12);
            continue;
        }
        QTemporaryDir out;
        SchemaValidator validator;
        EventSigner signer;
        ESocialGeneration generation(validator, signer);
        ESocialGeneration::Request request;
        request.empresa = 1;
        request.month = QDate(2025, 6, 1);
        request.folder = out.path();
        request.certificate = p12;
        request.password = ESocialFixture::password;
        ESocialGeneration::Result result;
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = cpuMs();
        const bool ok = generation.run(db.db(), request, &result, &error);
        std::printf("  run %d: %s, %d events, %lld files, invalid %lld, %.2f s wall, %.2f s processor\n", run,
                    ok ? "ok" : qPrintable(error), result.events, static_cast<long long>(result.files.size()),
                    static_cast<long long>(result.invalid.size()), wall.nsecsElapsed() / 1e9,
                    (cpuMs() - cpu) / 1000.0);
    }
    return 0;
}
