// How long one receipt takes to lay out and to write as PDF, in each of the three
// layouts. Prints figures; asserts nothing. Run: build/bench/bench_receipt [folder]

#include "bestof.h"
#include "core/report/maprowsource.h"
#include "core/report/reportrenderer.h"
#include "core/reports/receiptlayout.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// One receipt's fields, keyed by column name: Numero is an integer, Data a date, and every amount
// a string such as "4500.00".
QVariantMap receipt()
{
    return {{u"Numero"_s, 1235}, {u"Data"_s, QDate(2013, 5, 5)},
            {u"Servico"_s, u"CÁLCULO ESTRUTURAL DAS FUNDAÇÕES E DAS LAJES DO BLOCO B"_s},
            {u"Projeto"_s, u"OBRA-12"_s}, {u"Localidade"_s, u"Campinas"_s}, {u"Bruto"_s, u"4500.00"_s},
            {u"ISS"_s, u"225.00"_s}, {u"INSS"_s, u"495.00"_s}, {u"IRPF"_s, u"351.65"_s}, {u"INSS_Rec"_s, u"0.00"_s},
            {u"Adiantamentos"_s, u"150.00"_s}, {u"Liquido"_s, u"3428.35"_s}, {u"Empresa_1"_s, u"CONSTRUTORA PEDRA FORTE LTDA"_s},
            {u"CNPJ"_s, u"86987973000181"_s}, {u"Nome"_s, u"CARLOS EDUARDO PRADO"_s}, {u"CPF"_s, u"15188447231"_s},
            {u"INSS_1"_s, u"10987654321"_s}, {u"Identidade"_s, u"31789456"_s}, {u"OrgaoEmissor"_s, u"SSP/SP"_s},
            {u"ISSNumero"_s, u"4455667"_s}, {u"DESCDependentes"_s, u"2.00"_s},
            {u"Endereco"_s, u"AV. BRASIL, 900 AP 52 - CENTRO"_s}, {u"Localidade_1"_s, u"13010-000 CAMPINAS SP"_s}};
}

} // namespace

int main(int argc, char **argv)
{
    // Chooses the offscreen platform so the benchmark runs without a display, unless the
    // environment already names a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir temporary;
    // With no folder given, the PDFs go into a temporary directory, which is removed with it when
    // main returns.
    const QDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path());
    // This single-row source feeds every layout and every run.
    const MapRowSource rows({receipt()});
    constexpr int runs = 20;

    using Kind = ReceiptLayout::Kind;
    const QList<std::pair<Kind, const char *>> kinds{
        {Kind::OneCopy, "rbRec1Via"}, {Kind::TwoCopies, "rbRec2Vias"}, {Kind::Declaration, "rbRecDec"}};
    for (const auto &[kind, label] : kinds) {
        const Report report = ReceiptLayout::build(kind);
        // The first layout and write of each kind are timed once on their own, before the repeated
        // runs.
        QElapsedTimer cold;
        cold.start();
        ReportDocument doc = report.run(rows);
        const QString pdf = dir.filePath(u"%1.pdf"_s.arg(QLatin1StringView(label)));
        ReportRenderer(doc).writePdf(pdf);
        const double first = cold.nsecsElapsed() / 1e6;
        // doc is reassigned on each run, so the PDF timing below writes the last document laid
        // out.
        const double layout = bestOf(runs, [&] { doc = report.run(rows); });
        // Every run overwrites the same file, so the size printed is that of the last write.
        const double writing = bestOf(runs, [&] { ReportRenderer(doc).writePdf(pdf); });
        std::printf("%-10s layout %6.2f ms, PDF %6.2f ms (%lld bytes); first receipt of the run %.1f ms\n", label,
                    layout, writing, static_cast<long long>(QFileInfo(pdf).size()), first);
    }
    return 0;
}
