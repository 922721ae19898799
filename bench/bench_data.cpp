// The data layer at an office's size: 1,000,000 receipts over 2,000 workers and 200
// organizations, and a register of 100,000 workers, made on the server. Prints how
// long a grid over the receipts takes to open, to reach its last row and to find a
// receipt by number, how long the self-employed register takes to open and to
// filter, and the program's resident memory. Needs a server, as the tests do
// (TOLVERA_TEST_* variables); run it by hand.
#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "gui/controls/datagrid.h"
#include "gui/registers/telaautonomos.h"
#include "testdatabase.h"

#include "bestof.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

struct Figure
{
    QString target;
    QList<qint64> ms;
};
QList<QPair<QString, Figure>> figures;

void figure(const QString &what, qint64 ms, const QString &target)
{
    out << qSetFieldWidth(62) << Qt::left << what << qSetFieldWidth(0) << ms << " ms  (target " << target << ")"
        << Qt::endl;
    for (auto &f : figures)
        if (f.first == what) {
            f.second.ms << ms;
            return;
        }
    figures.append({what, {target, {ms}}});
}

bool makeData(TestDatabase &db, int receipts, int workers)
{
    QElapsedTimer t;
    t.start();
    const bool made = db.exec(QStringLiteral(
        "INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS) "
        "SELECT seq, CONCAT('ORGANIZACAO ', LPAD(seq, 4, '0'), ' LTDA'), LPAD(seq, 14, '0'), 'RECIFE', 'CONSULTORIA', "
        "1000, IF(MOD(seq, 5) = 0, 'S', 'F') FROM seq_1_to_200;"
        "INSERT INTO autonomos (Codigo, Nome, CPF, INSS, Endereco, Localidade, Servico, Valor, Transportador, Aposentado) "
        "SELECT seq, CONCAT('AUTONOMO ', LPAD(seq, 6, '0'), ' DA SILVA'), LPAD(seq, 11, '0'), LPAD(seq, 11, '0'), "
        "CONCAT('RUA ', seq), 'RECIFE - PE', 'SERVICO', 100.5, 'F', 'F' FROM seq_1_to_%1;"
        "INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, IRPF, ISS, "
        "INSS_Rec, INSS, PensaoPaga, Descontos, Adiantamentos, Liquido, INSSEmpresa) "
        "SELECT seq, 1 + MOD(seq, 2000), 1 + MOD(seq, 200), DATE '2010-01-01' + INTERVAL (seq DIV 200) DAY, "
        "'SERVICO PRESTADO', CONCAT('P', MOD(seq, 50)), 'RECIFE', 1000 + MOD(seq, 1000), 0, 50, 0, 110, 0, 0, 0, "
        "840, 200 FROM seq_1_to_%2;"
        "ANALYZE TABLE movimento, empresas, autonomos")
                                  .arg(workers)
                                  .arg(receipts));
    if (!made) {
        out << "data: " << db.error() << Qt::endl;
        return false;
    }
    out << receipts << " receipts and " << workers << " workers made on the server in " << t.elapsed() << " ms"
        << Qt::endl;
    return true;
}

bool measureOnce(QApplication &app, int run)
{
    out << "run " << run << Qt::endl;
    const double before = residentMb();
    QElapsedTimer t;
    t.restart();
    auto *grid = new DataGrid;
    auto *movimento = new Query(TDM::myDbName, grid);
    movimento->setSql(QStringLiteral("Select A.*, B.Empresa as Nome from movimento as A, empresas as B\n"
                                     "where B.Codigo=A.Empresa\norder by data desc, numero desc"));
    movimento->setKeyFields({QStringLiteral("Numero")});
    grid->setQuery(movimento);
    QList<QueryModel::Column> columns;
    for (const auto &[field, title] : {std::pair{"Numero", "Número"}, {"Data", "Data"}, {"Nome", "Organização"},
                                      {"Bruto", "Valor Bruto"}}) {
        QueryModel::Column c;
        c.field = QString::fromUtf8(field);
        c.title = QString::fromUtf8(title);
        c.width = 120;
        columns << c;
    }
    grid->setColumns(columns);
    grid->resize(683, 400);
    if (!movimento->open()) {
        out << "open: " << movimento->lastError() << Qt::endl;
        return 1;
    }
    grid->show();
    app.processEvents();
    figure(QStringLiteral("  open the receipts grid (1,000,000 joined, date desc)"), t.elapsed(), QStringLiteral("< 300 ms"));
    out << "    resident memory " << residentMb() << " MB (" << residentMb() - before << " MB for the grid; target < 150 MB)"
        << Qt::endl;

    t.restart();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
    QApplication::sendEvent(grid, &end);
    app.processEvents();
    figure(QStringLiteral("  scroll to the last row (Ctrl+End)"), t.elapsed(), QStringLiteral("< 300 ms"));
    out << "    last row: receipt " << movimento->asInt(QStringLiteral("Numero")) << Qt::endl;

    t.restart();
    const bool found = movimento->locate(QStringLiteral("Numero"), 500000 + run);
    app.processEvents();
    figure(QStringLiteral("  locate a receipt by number"), t.elapsed(), QStringLiteral("< 300 ms"));
    out << "    found " << (found ? movimento->asInt(QStringLiteral("Numero")) : -1) << Qt::endl;

    t.restart();
    for (int i = 0; i < 10; ++i)
        movimento->fetchMore();
    app.processEvents();
    figure(QStringLiteral("  read 10 more pages while scrolling"), t.elapsed(), QStringLiteral("-"));
    delete grid;

    t.restart();
    auto *w = new TTelaAutonomos;
    w->show();
    app.processEvents();
    figure(QStringLiteral("  open the self-employed register (100,000 workers)"), t.elapsed(), QStringLiteral("< 300 ms"));

    t.restart();
    w->controller()->applyFilter(QStringLiteral("0042"));
    app.processEvents();
    figure(QStringLiteral("  filter the register by a name fragment"), t.elapsed(), QStringLiteral("< 500 ms"));
    out << "    " << w->Autonomos->recordCount() << " rows shown" << Qt::endl;
    delete w;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int receipts = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    const int workers = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 100000;

    TestDatabase db(TDM::myDbName);
    if (!db.isReady()) {
        out << "database: " << db.error() << Qt::endl;
        return 1;
    }
    if (!makeData(db, receipts, workers))
        return 1;
    for (int run = 1; run <= 3; ++run) {
        if (!measureOnce(app, run))
            return 1;
    }
    // The best of the runs is the figure least disturbed by the rest of the machine.
    out << "best of 3 (first run):" << Qt::endl;
    for (const auto &f : std::as_const(figures))
        out << qSetFieldWidth(62) << Qt::left << f.first << qSetFieldWidth(0)
            << *std::min_element(f.second.ms.begin(), f.second.ms.end()) << " ms (" << f.second.ms.first()
            << " ms)  target " << f.second.target << Qt::endl;
    return 0;
}
