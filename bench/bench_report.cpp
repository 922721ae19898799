// How long a period report of 1,000 receipts takes to lay out and to write as PDF.
// Prints figures; asserts nothing. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_report

#include "bestof.h"
#include "core/report/maprowsource.h"
#include "core/reports/periodreport.h"
#include "core/report/reportrenderer.h"
#include "core/report/reporttextwriter.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// 1,000 receipts in three projects, each with a few workers and months.
QList<QVariantMap> receipts(int count)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        const double bruto = 500 + (i * 37) % 4000 + 0.25 * (i % 4);
        rows.append({{u"Projeto"_s, u"PROJ-%1"_s.arg(i * 3 / count + 1)},
                     {u"Autonomo"_s, i * 30 / count + 1},
                     {u"Nome"_s, u"AUTONOMO %1"_s.arg(i * 30 / count + 1, 2, 10, QLatin1Char('0'))},
                     {u"Empresa"_s, i * 7 / count + 1},
                     {u"Empresa_1"_s, u"ORGANIZACAO %1"_s.arg(i * 7 / count + 1)},
                     {u"CPF"_s, u"12345678901"_s}, {u"CNPJ"_s, u"11222333000181"_s},
                     {u"Data"_s, QDate(2013, 1, 1).addDays(i % 365)},
                     {u"Servico"_s, u"Serviço de manutenção predial, item %1"_s.arg(i)},
                     {u"Bruto"_s, bruto}, {u"ISS"_s, bruto * 0.05}, {u"IRPF"_s, bruto * 0.075},
                     {u"INSS"_s, bruto * 0.11}, {u"INSSEmpresa"_s, bruto * 0.2},
                     {u"Liquido"_s, bruto * 0.765}});
    }
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // An optional folder keeps the PDFs, to look at them.
    QTemporaryDir temporary;
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    const MapRowSource rows(receipts(1000));
    constexpr int runs = 5;

    const QList<std::pair<PeriodReport::Kind, const char *>> kinds{
        {PeriodReport::Kind::Worker, "worker"},
        {PeriodReport::Kind::Organization, "organization"},
        {PeriodReport::Kind::Project, "project"}};
    for (const auto &[kind, label] : kinds) {
        const Report report = PeriodReport::build(kind, u"Período de 01/01/2013 A 31/12/2013"_s);
        QElapsedTimer cold;
        cold.start();
        ReportDocument doc = report.run(rows);
        const double first = cold.nsecsElapsed() / 1e6;
        const double layout = bestOf(runs, [&] { doc = report.run(rows); });
        const QString pdf = dir.filePath(u"bench-%1.pdf"_s.arg(QLatin1StringView(label)));
        const double writing = bestOf(runs, [&] { ReportRenderer(doc).writePdf(pdf); });
        const double text = bestOf(runs, [&] { (void)ReportTextWriter::text(doc); });
        const double image = bestOf(runs, [&] { (void)ReportRenderer(doc).pageImage(0, 96); });
        std::printf("1000 rows by %s, %d groups, %d pages\n", label, int(doc.outline.size()), doc.pageCount());
        std::printf("  layout (two passes): %8.1f ms (first run %.1f ms)\n", layout, first);
        std::printf("  PDF writing:         %8.1f ms (%lld bytes)\n", writing,
                    static_cast<long long>(QFileInfo(pdf).size()));
        std::printf("  text output:         %8.1f ms\n", text);
        std::printf("  one page at 96 dpi:  %8.1f ms\n", image);
    }
    return 0;
}
