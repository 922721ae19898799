// How long a period report of 1,000 receipts takes to lay out and to write as PDF.
// Prints figures; asserts nothing. Run: QT_QPA_PLATFORM=offscreen build/bench/bench_report

#include "ui/artwork.h"
#include "ui/maprowsource.h"
#include "ui/report.h"
#include "ui/reportrenderer.h"
#include "ui/reporttextwriter.h"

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

Report periodReport(int groupLevels)
{
    Report r;
    r.setDocName(u"Report"_s);
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.setTextSearch(true);
    r.setOutline(true);
    ReportBand &header = r.pageHeader();
    header.setHeight(27.3);
    header.add(ReportItem::picture({269.9, 0.3, 9.8, 7.9}, Artwork::logo()));
    header.add(ReportItem::text({1.3, 1.1, 85.2, 4.2}, u"TOLVERA - Sistema de Controle e Emissão de RPAs"_s).size(10).bold().fit());
    header.add(ReportItem::text({1.3, 7.4, 85.2, 4.2}, u"Relação de Recibos Emitidos por Projetos"_s).size(10).bold());
    header.add(ReportItem::printedAt({255.1, 9.3, 25.1, 3.7}));
    header.add(ReportItem::pageOfPages({254.0, 13.8, 26.2, 3.7}).align(Qt::AlignRight));
    header.add(ReportItem::horizontalLine(20.4, 0, 279.9));
    header.add(ReportItem::horizontalLine(24.9, 0, 279.9));

    const QStringList money{u"Bruto"_s, u"ISS"_s, u"IRPF"_s, u"Liquido"_s, u"INSS"_s, u"INSSEmpresa"_s};
    const QStringList groupFields{u"Projeto"_s, u"Nome"_s, u"Mes"_s};
    for (int level = 0; level < groupLevels; ++level) {
        ReportGroup &g = r.addGroup(groupFields.at(level));
        g.header().setHeight(7.4)
            .add(ReportItem::field({1.6 + level * 4, 1.1, 99.5, 4}, groupFields.at(level)).size(9).bold())
            .add(ReportItem::horizontalLine(6.1, 0, 279.9));
        g.footer().setHeight(6.9)
            .add(ReportItem::horizontalLine(1.1, 0, 279.9))
            .add(ReportItem::text({141.6, 2.1, 20, 3.5}, u"Totais Projeto"_s));
        for (int i = 0; i < money.size(); ++i)
            g.footer().add(ReportItem::sum({161.7 + i * 19.4, 2.1, 17.2, 3.5}, money.at(i)).align(Qt::AlignRight));
    }
    ReportBand &detail = r.detail();
    detail.setHeight(4.5);
    detail.add(ReportItem::field({2.1, 0.5, 17.2, 3.5}, u"Data"_s));
    detail.add(ReportItem::computed({22.5, 0.5, 136.5, 3.5}, [](const ReportContext &c) -> QString {
        return c.value(u"Nome"_s).toString() + u" / "_s + c.value(u"Servico"_s).toString();
    }));
    for (int i = 0; i < money.size(); ++i)
        detail.add(ReportItem::field({161.7 + i * 19.4, 0.5, 17.2, 3.5}, money.at(i), ReportItem::Format::Money)
                       .align(Qt::AlignRight));
    ReportBand &summary = r.summary();
    summary.setHeight(8.7);
    summary.add(ReportItem::text({0, 2.1, 16.3, 3.5}, u"Totais Gerais"_s).align(Qt::AlignRight).fit());
    for (int i = 0; i < money.size(); ++i)
        summary.add(ReportItem::sum({161.9 + i * 19.4, 1.9, 17.2, 3.5}, money.at(i)).align(Qt::AlignRight));
    return r;
}

// 1,000 receipts in three projects, each with a few workers and months.
QList<QVariantMap> receipts(int count)
{
    QList<QVariantMap> rows;
    for (int i = 0; i < count; ++i) {
        const double bruto = 500 + (i * 37) % 4000 + 0.25 * (i % 4);
        rows.append({{u"Projeto"_s, u"PROJ-%1"_s.arg(i * 3 / count + 1)},
                     {u"Nome"_s, u"AUTONOMO %1"_s.arg(i * 30 / count + 1, 2, 10, QLatin1Char('0'))},
                     {u"Mes"_s, u"%1/2013"_s.arg(i * 90 / count % 12 + 1)},
                     {u"Data"_s, QDate(2013, 1, 1).addDays(i % 365)},
                     {u"Servico"_s, u"Serviço de manutenção predial, item %1"_s.arg(i)},
                     {u"Bruto"_s, bruto}, {u"ISS"_s, bruto * 0.05}, {u"IRPF"_s, bruto * 0.075},
                     {u"INSS"_s, bruto * 0.11}, {u"INSSEmpresa"_s, bruto * 0.2},
                     {u"Liquido"_s, bruto * 0.765}});
    }
    return rows;
}

template<typename F>
double bestOf(int runs, F &&f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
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

    for (int levels : {1, 3}) {
        const Report report = periodReport(levels);
        QElapsedTimer cold;
        cold.start();
        ReportDocument doc = report.run(rows);
        const double first = cold.nsecsElapsed() / 1e6;
        const double layout = bestOf(runs, [&] { doc = report.run(rows); });
        const QString pdf = dir.filePath(u"bench-%1.pdf"_s.arg(levels));
        const double writing = bestOf(runs, [&] { ReportRenderer(doc).writePdf(pdf); });
        const double text = bestOf(runs, [&] { (void)ReportTextWriter::text(doc); });
        const double image = bestOf(runs, [&] { (void)ReportRenderer(doc).pageImage(0, 96); });
        std::printf("1000 rows, %d group level(s), %d groups, %d pages\n", levels, int(doc.outline.size()),
                    doc.pageCount());
        std::printf("  layout (two passes): %8.1f ms (first run %.1f ms)\n", layout, first);
        std::printf("  PDF writing:         %8.1f ms (%lld bytes)\n", writing,
                    static_cast<long long>(QFileInfo(pdf).size()));
        std::printf("  text output:         %8.1f ms\n", text);
        std::printf("  one page at 96 dpi:  %8.1f ms\n", image);
    }
    return 0;
}
