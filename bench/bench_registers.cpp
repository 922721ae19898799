// Opens the self-employed register over 10,000 workers and prints how long the
// window takes to show its grid, how long a filter takes, and the printed list of
// every worker (time, pages, and the process's peak memory). Needs a server, as
// the tests do (TOLVERA_TEST_* variables); run it by hand.
#include "gui/registers/telaautonomos.h"
#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "testdatabase.h"
#include "gui/controls/datagrid.h"

#include <QFile>
#include <QTimer>
#include <QToolButton>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextStream>

namespace {

// The process's peak resident memory, in MB.
double peakMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.simplified().split(' ').value(1).toDouble() / 1024;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int rows = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 10000;

    TestDatabase db(TDM::myDbName);
    if (!db.isReady()) {
        out << "database: " << db.error() << Qt::endl;
        return 1;
    }
    QElapsedTimer t;
    t.start();
    QString values;
    for (int i = 1; i <= rows; ++i) {
        values += QStringLiteral("(%1, 'AUTONOMO %2 DA SILVA', '52998224725', 'RUA %1', 'CIDADE', 'SERVICO', 100.5)")
                      .arg(i)
                      .arg(i, 6, 10, QLatin1Char('0'));
        if (i % 1000 == 0 || i == rows) {
            db.exec(QStringLiteral("INSERT INTO autonomos (Codigo, Nome, CPF, Endereco, Localidade, Servico, Valor) VALUES ")
                    + values);
            values.clear();
        } else {
            values += u',';
        }
    }
    out << rows << " workers inserted in " << t.elapsed() << " ms" << Qt::endl;

    for (int run = 0; run < 3; ++run) {
        t.restart();
        auto *w = new TTelaAutonomos;
        w->show();
        app.processEvents();
        const qint64 shown = t.elapsed();
        out << "open " << run + 1 << ": " << w->Autonomos->recordCount() << " rows, window shown in " << shown
            << " ms" << Qt::endl;
        t.restart();
        w->Autonomos->close();
        w->Autonomos->setCondition(QStringLiteral("NOME LIKE :x ESCAPE '!'"), {{QStringLiteral("x"), QStringLiteral("%0042%")}});
        w->Autonomos->open();
        out << "  filter: " << w->Autonomos->recordCount() << " rows in " << t.elapsed() << " ms" << Qt::endl;
        delete w;
    }

    auto *w = new TTelaAutonomos;
    w->show();
    app.processEvents();
    const double before = peakMb();
    // The real preview, closed as soon as it shows its first page.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget *preview = QApplication::activeModalWidget()) {
            out << "list of every worker: preview shown after " << t.elapsed() << " ms" << Qt::endl;
            preview->close();
            closer.stop();
        }
    });
    closer.start(10);
    t.restart();
    w->BTImprime->click();
    out << "  peak memory " << before << " MB before the list, " << peakMb() << " MB after" << Qt::endl;
    delete w;
    return 0;
}
