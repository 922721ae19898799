#include "samplereceipts.h"
#include "core/reports/periodreport.h"

#include "core/text/format.h"
#include "core/report/maprowsource.h"
#include "core/report/report.h"
#include "core/report/reportcontext.h"
#include "core/report/reportlayout.h"
#include "core/report/reportmetrics.h"
#include "core/report/reporttextwriter.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using Band = ReportDocument::BandKind;

Q_DECLARE_METATYPE(ReportItem)

// Layout of banded reports and fixed layouts: groups, sums, pages, texts, search
// and the fixed-width text output.
class TestReport : public QObject
{
    Q_OBJECT
private slots:
    void groupsAndSums();
    void groupsFollowTheDataOrder();
    void nestedGroupsBreakTogether();
    void pagination_data();
    void pagination();
    void pageHeaderNumbersEveryPage();
    void pageLaidOutAloneFromItsMark();
    void fixedLayoutIsOnePage();
    void itemTexts_data();
    void itemTexts();
    void textIsCutAtTheBox_data();
    void textIsCutAtTheBox();
    void amountsAreNarrowedNotCut_data();
    void amountsAreNarrowedNotCut();
    void findWalksThroughPages();
    void textOutputColumns_data();
    void textOutputColumns();
    void textOutputOfReport();
};

namespace {

// Texts of the items of every band of a kind, band by band.
QList<QStringList> bandTexts(const ReportDocument &doc, Band kind)
{
    QList<QStringList> out;
    for (int b = 0; b < doc.bands.size(); ++b) {
        if (doc.bands.at(b).kind != kind)
            continue;
        QStringList texts;
        for (const ReportDocument::Item &item : doc.pages.at(doc.bands.at(b).page).items)
            if (item.band == b && item.kind == ReportItem::Kind::Text)
                texts << item.text;
        out << texts;
    }
    return out;
}

QList<int> bandPages(const ReportDocument &doc, Band kind)
{
    QList<int> pages;
    for (const ReportDocument::Band &b : doc.bands)
        if (b.kind == kind)
            pages << b.page;
    return pages;
}

// Amounts as the database gives them (decimal text) or as the program holds them.
QVariantMap receipt(const QString &name, const QVariant &bruto, const QVariant &iss)
{
    return {{u"Nome"_s, name}, {u"Bruto"_s, bruto}, {u"ISS"_s, iss}};
}

// Name heading, per-group sums of Bruto and ISS, grand sums: one line of texts per band.
Report totalsReport()
{
    Report r;
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    ReportGroup &g = r.addGroup(u"Nome"_s);
    g.header().setHeight(7.4).add(ReportItem::field({1.6, 1.1, 99.5, 4}, u"Nome"_s).size(9).bold());
    g.footer().setHeight(6.9)
        .add(ReportItem::text({141.6, 2.1, 22, 3.5}, u"Totais Autonomo"_s))
        .add(ReportItem::sum({165.1, 2.1, 17.2, 3.5}, u"Bruto"_s).align(Qt::AlignRight))
        .add(ReportItem::sum({185.2, 2.1, 14.3, 3.5}, u"ISS"_s).align(Qt::AlignRight));
    r.detail().setHeight(4.5)
        .add(ReportItem::field({165.1, 0.5, 17.2, 3.5}, u"Bruto"_s, ReportItem::Format::Money).align(Qt::AlignRight));
    r.summary().setHeight(8.7)
        .add(ReportItem::text({0, 2.1, 16.3, 3.5}, u"Totais Gerais"_s).align(Qt::AlignRight).fit())
        .add(ReportItem::sum({165.1, 1.9, 17.2, 3.5}, u"Bruto"_s).align(Qt::AlignRight))
        .add(ReportItem::sum({185.2, 1.9, 14.3, 3.5}, u"ISS"_s).align(Qt::AlignRight));
    return r;
}

} // namespace

void TestReport::groupsAndSums()
{
    const MapRowSource rows({receipt(u"ANA"_s, u"1000.00"_s, u"50.00"_s),
                             receipt(u"ANA"_s, u"234.56"_s, u"11.73"_s),
                             receipt(u"BRUNO"_s, u"1500.50"_s, u"75.03"_s),
                             receipt(u"CARLA"_s, u"99.99"_s, u"5.00"_s),
                             receipt(u"CARLA"_s, QVariant::fromValue(Money::fromCents(1)), QVariant()),
                             receipt(u"CARLA"_s, u"1000000.00"_s, u"0.07"_s)});
    const ReportDocument doc = totalsReport().run(rows);

    QCOMPARE(bandTexts(doc, Band::GroupHeader),
             (QList<QStringList>{{u"ANA"_s}, {u"BRUNO"_s}, {u"CARLA"_s}}));
    QCOMPARE(bandTexts(doc, Band::GroupFooter),
             (QList<QStringList>{{u"Totais Autonomo"_s, u"1.234,56"_s, u"61,73"_s},
                                 {u"Totais Autonomo"_s, u"1.500,50"_s, u"75,03"_s},
                                 {u"Totais Autonomo"_s, u"1.000.100,00"_s, u"5,07"_s}}));
    QCOMPARE(bandTexts(doc, Band::Summary),
             (QList<QStringList>{{u"Totais Gerais"_s, u"1.002.835,06"_s, u"141,83"_s}}));
    QCOMPARE(bandTexts(doc, Band::Detail).size(), 6);

    // Bands follow each other in print order: header, rows, footer, per group.
    QList<Band> order;
    for (const ReportDocument::Band &b : doc.bands)
        order << b.kind;
    QCOMPARE(order, (QList<Band>{Band::GroupHeader, Band::Detail, Band::Detail, Band::GroupFooter,
                                 Band::GroupHeader, Band::Detail, Band::GroupFooter,
                                 Band::GroupHeader, Band::Detail, Band::Detail, Band::Detail,
                                 Band::GroupFooter, Band::Summary}));

    QCOMPARE(doc.outline.size(), 3);
    QCOMPARE(doc.outline.at(1).text, u"BRUNO"_s);
    QCOMPARE(doc.outline.at(1).level, 0);
}

void TestReport::groupsFollowTheDataOrder()
{
    // The engine does not sort: a value that comes back later starts a new group.
    const MapRowSource rows({receipt(u"ANA"_s, 1, 0), receipt(u"BRUNO"_s, 2, 0), receipt(u"ANA"_s, 4, 0)});
    const ReportDocument doc = totalsReport().run(rows);
    QCOMPARE(bandTexts(doc, Band::GroupHeader), (QList<QStringList>{{u"ANA"_s}, {u"BRUNO"_s}, {u"ANA"_s}}));
    QCOMPARE(bandTexts(doc, Band::GroupFooter).at(2).at(1), u"4,00"_s);
}

void TestReport::nestedGroupsBreakTogether()
{
    Report r;
    ReportGroup &project = r.addGroup(u"Projeto"_s);
    ReportGroup &worker = r.addGroup(u"Nome"_s);
    project.header().setHeight(5).add(ReportItem::field({0, 0, 50, 4}, u"Projeto"_s));
    worker.header().setHeight(5).add(ReportItem::field({5, 0, 50, 4}, u"Nome"_s));
    worker.footer().setHeight(5).add(ReportItem::sum({5, 0, 50, 4}, u"Bruto"_s));
    project.footer().setHeight(5).add(ReportItem::sum({0, 0, 50, 4}, u"Bruto"_s));
    r.detail().setHeight(4.5);
    auto row = [](const QString &p, const QString &n, int v) {
        return QVariantMap{{u"Projeto"_s, p}, {u"Nome"_s, n}, {u"Bruto"_s, v}};
    };
    // ANA works in both projects: the project change must close her group too.
    const ReportDocument doc = r.run(MapRowSource({row(u"P1"_s, u"ANA"_s, 1), row(u"P1"_s, u"BIA"_s, 2),
                                                   row(u"P2"_s, u"BIA"_s, 4), row(u"P2"_s, u"BIA"_s, 8)}));
    QCOMPARE(bandTexts(doc, Band::GroupHeader),
             (QList<QStringList>{{u"P1"_s}, {u"ANA"_s}, {u"BIA"_s}, {u"P2"_s}, {u"BIA"_s}}));
    QCOMPARE(bandTexts(doc, Band::GroupFooter),
             (QList<QStringList>{{u"1,00"_s}, {u"2,00"_s}, {u"3,00"_s}, {u"12,00"_s}, {u"12,00"_s}}));
    QList<int> levels;
    for (const ReportDocument::OutlineNode &n : doc.outline)
        levels << n.level;
    QCOMPARE(levels, (QList<int>{0, 1, 1, 0, 1}));
}

void TestReport::pagination_data()
{
    // Landscape A4 with 6.35 mm margins leaves 197.3 mm; the 27.3 mm page header
    // leaves 170 mm for bands: group header 7.4, row 4.5, footer 6.9, summary 8.7.
    QTest::addColumn<QList<int>>("groups"); // rows per group
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<int>>("headerPages");
    QTest::addColumn<QList<int>>("footerPages");
    QTest::addColumn<int>("summaryPage");

    QTest::newRow("no rows") << QList<int>{} << 1 << QList<int>{} << QList<int>{} << 0;
    QTest::newRow("one short group") << QList<int>{10} << 1 << QList<int>{0} << QList<int>{0} << 0;
    // 7.4 + 32 * 4.5 + 6.9 + 8.7 = 167.0
    QTest::newRow("summary just fits") << QList<int>{32} << 1 << QList<int>{0} << QList<int>{0} << 0;
    // 7.4 + 33 * 4.5 + 6.9 = 162.8; with the summary 171.5
    QTest::newRow("summary moves") << QList<int>{33} << 2 << QList<int>{0} << QList<int>{0} << 1;
    // 7.4 + 35 * 4.5 = 164.9; with the footer 171.8
    QTest::newRow("footer moves") << QList<int>{35} << 2 << QList<int>{0} << QList<int>{1} << 1;
    // The first group ends at 158.3: the next heading alone would fit (165.7), not
    // with its first row (170.2), so both go to the next page.
    QTest::newRow("heading stays with its row") << QList<int>{32, 1} << 2 << QList<int>{0, 1}
                                                << QList<int>{0, 1} << 1;
    // Page 1: A (7.4 + 90 + 6.9), B's heading at 104.3 and 12 rows up to 165.7;
    // page 2: B's other 18 rows, its footer, C.
    QTest::newRow("three groups") << QList<int>{20, 30, 5} << 2 << QList<int>{0, 0, 1}
                                  << QList<int>{0, 1, 1} << 1;
    // 36 rows under the heading (169.4), 37 rows (166.5), the last 27 rows.
    QTest::newRow("one long group") << QList<int>{100} << 3 << QList<int>{0} << QList<int>{2} << 2;
}

void TestReport::pagination()
{
    QFETCH(QList<int>, groups);
    QFETCH(int, pages);
    QFETCH(QList<int>, headerPages);
    QFETCH(QList<int>, footerPages);
    QFETCH(int, summaryPage);

    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows(groups)));
    QCOMPARE(doc.pageCount(), pages);
    QCOMPARE(bandPages(doc, Band::PageHeader).size(), pages);
    QCOMPARE(bandPages(doc, Band::GroupHeader), headerPages);
    QCOMPARE(bandPages(doc, Band::GroupFooter), footerPages);
    QCOMPARE(bandPages(doc, Band::Summary), QList<int>{summaryPage});

    // Nothing crosses the bottom margin, and the rows of a page follow each other.
    const double bottom = 210 - 6.35;
    for (const ReportDocument::Band &b : doc.bands)
        QVERIFY2(b.top + b.height <= bottom + 1e-6, qPrintable(u"band at %1 mm"_s.arg(b.top)));
    int row = 0;
    for (const ReportDocument::Band &b : doc.bands)
        if (b.kind == Band::Detail)
            QCOMPARE(b.firstRow, row++);
}

void TestReport::pageLaidOutAloneFromItsMark()
{
    // Project and worker groups across many pages, amounts of every size: a page
    // laid out alone, from where the first pass left it, must carry the running
    // sums, the group it continues and its page header's row as the whole run does.
    Report r = totalsReport();
    r.pageHeader().setHeight(12).add(ReportItem::field({0, 0, 60, 4}, u"Nome"_s)).add(ReportItem::pageOfPages({200, 0, 40, 4}));
    ReportGroup &project = r.addGroup(u"Projeto"_s);
    project.header().setHeight(5).add(ReportItem::field({0, 0, 50, 4}, u"Projeto"_s));
    project.footer().setHeight(5).add(ReportItem::sum({165.1, 0, 17.2, 4}, u"Bruto"_s).align(Qt::AlignRight));
    QList<QVariantMap> rows;
    for (int i = 0; i < 400; ++i) {
        QVariantMap row = receipt(u"AUTONOMO %1"_s.arg(i / 37), u"%1.%2"_s.arg(i * 7919 % 100000).arg(i % 100, 2, 10, QChar(u'0')),
                                  u"0.%1"_s.arg(i % 10));
        row.insert(u"Projeto"_s, u"P%1"_s.arg(i / 9 % 3));
        rows << row;
    }
    const MapRowSource source(rows);
    const ReportDocument whole = r.run(source);
    QVERIFY(whole.pageCount() > 10);

    ReportLayout layout(r, QDateTime());
    SourceCursor cursor(source);
    QCOMPARE(layout.paginate(cursor, true), std::optional<int>(whole.pageCount()));
    for (int page : {whole.pageCount() - 1, 1, 7, 0, 12}) {
        QStringList alone, inWhole;
        QVERIFY(layout.write(cursor, [&](ReportLayout::Page &&p) {
            for (const ReportDocument::Item &item : std::as_const(p.items))
                alone << u"%1 %2 %3"_s.arg(item.text).arg(item.rect.top()).arg(int(p.bands.at(item.band).kind));
            return p.index == page;
        }, page, page));
        for (const ReportDocument::Item &item : whole.pages.at(page).items)
            inWhole << u"%1 %2 %3"_s.arg(item.text).arg(item.rect.top()).arg(int(whole.bands.at(item.band).kind));
        QCOMPARE(alone, inWhole);
    }
}

void TestReport::pageHeaderNumbersEveryPage()
{
    const QDateTime at(QDate(2013, 5, 31), QTime(17, 5, 59));
    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows({100})), at);
    QCOMPARE(doc.pageCount(), 3);
    const QList<QStringList> headers = bandTexts(doc, Band::PageHeader);
    for (int p = 0; p < 3; ++p) {
        QVERIFY(headers.at(p).contains(u"Página %1 de 3"_s.arg(p + 1)));
        QVERIFY(headers.at(p).contains(u"31/05/2013 - 17:05"_s));
        QVERIFY(headers.at(p).contains(u"Relação de Recibos Emitidos por Autonomo"_s));
    }
}

void TestReport::fixedLayoutIsOnePage()
{
    // A receipt: one header area of 269.3 mm, A4 portrait, top 10 and left 15 mm margins.
    Report r;
    r.setMargins(QMarginsF(15, 10, 10, 10));
    r.pageHeader().setHeight(269.3)
        .add(ReportItem::rectangle({140.2, 1.6, 42.6, 6.3}))
        .add(ReportItem::field({149.8, 2.1, 31.8, 5.3}, u"Numero"_s).size(12).bold().align(Qt::AlignRight))
        .add(ReportItem::computed({3.2, 119.3, 79.1, 4.0}, [](const ReportContext &c) -> QString {
            return c.value(u"Localidade"_s).toString().trimmed() + u", "_s
                   + Format::longDate(c.value(u"Data"_s).toDate()) + u"  "_s;
        }).align(Qt::AlignRight));
    const ReportDocument doc = r.run(MapRowSource({{{u"Numero"_s, 4321},
                                                    {u"Localidade"_s, u"  São Paulo "_s},
                                                    {u"Data"_s, QDate(2013, 5, 5)}}}));
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.bands.size(), 1);
    const QList<ReportDocument::Item> &items = doc.pages.at(0).items;
    QCOMPARE(items.size(), 3);
    QCOMPARE(items.at(0).rect, QRectF(155.2, 11.6, 42.6, 6.3));
    QCOMPARE(items.at(1).text, u"4321"_s);
    QCOMPARE(items.at(2).text, u"São Paulo, 05 de maio de 2013  "_s);
}

void TestReport::itemTexts_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");
    const QRectF box(0, 0, 150, 4);
    const QString f = u"V"_s;
    using F = ReportItem::Format;
    QTest::newRow("money") << ReportItem::field(box, f, F::Money) << QVariant(u"1234567.895"_s) << u"1.234.567,90"_s;
    QTest::newRow("money value") << ReportItem::field(box, f, F::Money) << QVariant::fromValue(Money::fromCents(-5)) << u"-0,05"_s;
    QTest::newRow("money value, plain") << ReportItem::field(box, f) << QVariant::fromValue(Money::fromCents(123456)) << u"1.234,56"_s;
    // A double is no money: shown as it is rather than as an amount.
    QTest::newRow("money, double") << ReportItem::field(box, f, F::Money) << QVariant(0.1) << u"0.1"_s;
    QTest::newRow("number, whole") << ReportItem::field(box, f, F::Number) << QVariant(u"2.00"_s) << u"2"_s;
    QTest::newRow("number, decimals") << ReportItem::field(box, f, F::Number) << QVariant(u"1.50"_s) << u"1,5"_s;
    QTest::newRow("money, null") << ReportItem::field(box, f, F::Money) << QVariant(QMetaType(QMetaType::Double)) << QString();
    QTest::newRow("money, missing field") << ReportItem::field(box, u"X"_s, F::Money) << QVariant(1.0) << QString();
    QTest::newRow("short date") << ReportItem::field(box, f, F::ShortDate) << QVariant(QDate(2013, 5, 1)) << u"01/05/2013"_s;
    QTest::newRow("plain date") << ReportItem::field(box, f) << QVariant(QDate(2013, 12, 31)) << u"31/12/2013"_s;
    QTest::newRow("long date") << ReportItem::field(box, f, F::LongDate) << QVariant(QDate(2013, 5, 5)) << u"05 de maio de 2013"_s;
    QTest::newRow("cpf") << ReportItem::masked(box, f, Format::cpfMask) << QVariant(u"12345678901"_s) << u"123.456.789-01"_s;
    QTest::newRow("cnpj") << ReportItem::masked(box, f, Format::cnpjMask) << QVariant(u"12345678000195"_s) << u"12.345.678/0001-95"_s;
    QTest::newRow("mask, empty") << ReportItem::masked(box, f, Format::cpfMask) << QVariant(QString()) << QString();
    QTest::newRow("whole number") << ReportItem::field(box, f) << QVariant(2.0) << u"2"_s;
    QTest::newRow("integer") << ReportItem::field(box, f) << QVariant(4321) << u"4321"_s;
    QTest::newRow("hook over format") << ReportItem::field(box, f, F::Money).withHook([](const ReportContext &c) -> QString {
        return u"R$ "_s + c.itemText();
    }) << QVariant(u"5.5"_s) << u"R$ 5,50"_s;
    QTest::newRow("hook reads the row") << ReportItem::computed(box, [](const ReportContext &c) {
        return c.value(u"V"_s).toString().left(3);
    }) << QVariant(u"abcdef"_s) << u"abc"_s;
    QTest::newRow("printed at") << ReportItem::printedAt(box) << QVariant() << u"05/05/2013 - 09:07"_s;
    QTest::newRow("page of pages") << ReportItem::pageOfPages(box) << QVariant() << u"Página 1 de 1"_s;
}

void TestReport::itemTexts()
{
    QFETCH(ReportItem, item);
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    Report r;
    r.pageHeader().setHeight(10).add(item);
    const ReportDocument doc = r.run(MapRowSource({{{u"V"_s, value}}}), QDateTime(QDate(2013, 5, 5), QTime(9, 7)));
    QCOMPARE(doc.pages.at(0).items.at(0).text, expected);
}

void TestReport::textIsCutAtTheBox_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QString>("expected"); // empty: the text is cut, checked by measure
    const QString longText = u"Serviço de consultoria em sistemas de informação para a organização"_s;
    QTest::newRow("short text stays") << ReportItem::text({0, 0, 40, 4}, u"Valor Bruto"_s) << u"Valor Bruto"_s;
    QTest::newRow("left keeps the start") << ReportItem::text({0, 0, 40, 4}, longText) << QString();
    QTest::newRow("right keeps the end") << ReportItem::text({0, 0, 40, 4}, longText).align(Qt::AlignRight) << QString();
    QTest::newRow("centred keeps the start") << ReportItem::text({0, 0, 40, 4}, longText).align(Qt::AlignHCenter) << QString();
    QTest::newRow("bold is wider") << ReportItem::text({0, 0, 40, 4}, longText).size(12).bold() << QString();
    QTest::newRow("fits label grows") << ReportItem::label({0, 0}, longText) << longText;
    QTest::newRow("right fits grows leftwards") << ReportItem::text({100, 0, 16.3, 4}, longText).align(Qt::AlignRight).fit() << longText;
    QTest::newRow("zero width") << ReportItem::text({0, 0, 0, 4}, u"x"_s) << QString();
}

void TestReport::textIsCutAtTheBox()
{
    QFETCH(ReportItem, item);
    QFETCH(QString, expected);
    Report r;
    r.pageHeader().setHeight(10).add(item);
    const ReportDocument::Item out = r.run().pages.at(0).items.at(0);
    const double width = ReportMetrics::width(out.font, out.text);
    QVERIFY2(width <= out.rect.width() + 1e-6, qPrintable(u"%1 mm in %2 mm"_s.arg(width).arg(out.rect.width())));
    if (!expected.isEmpty()) {
        QCOMPARE(out.text, expected);
        return;
    }
    // What is left is the largest part that fits, taken from the anchored side.
    QVERIFY(out.text.size() < out.fullText.size());
    const bool right = item.alignment & Qt::AlignRight;
    QVERIFY(right ? out.fullText.endsWith(out.text) : out.fullText.startsWith(out.text));
    const QString oneMore = right ? out.fullText.right(out.text.size() + 1) : out.fullText.left(out.text.size() + 1);
    QVERIFY(ReportMetrics::width(out.font, oneMore) > out.rect.width());
}

void TestReport::amountsAreNarrowedNotCut_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QString>("expected");
    const QRectF box{100, 0, 17.2, 3.5};
    QTest::newRow("grand total") << ReportItem::sum(box, u"V"_s).align(Qt::AlignRight) << u"2.749.875.000,00"_s;
    QTest::newRow("amount on the left") << ReportItem::field(box, u"V"_s, ReportItem::Format::Money) << u"2.749.875.000,00"_s;
    QTest::newRow("page of pages") << ReportItem::pageOfPages({100, 0, 10, 3.5}).align(Qt::AlignRight) << u"Página 1 de 1"_s;
    QTest::newRow("a fitting amount keeps its letters") << ReportItem::sum(box, u"V"_s).align(Qt::AlignRight).size(4)
                                                        << u"2.749.875.000,00"_s;
}

void TestReport::amountsAreNarrowedNotCut()
{
    // A total past the box's width once printed its last digits alone, as a
    // smaller amount: every digit stays, narrower.
    QFETCH(ReportItem, item);
    QFETCH(QString, expected);
    Report r;
    r.detail().setHeight(5).add(item);
    const ReportDocument doc = r.run(MapRowSource({{{u"V"_s, u"2749875000.00"_s}}}));
    const ReportDocument::Item out = doc.pages.at(0).items.at(0);
    QCOMPARE(out.text, expected);
    const bool fits = ReportMetrics::width(out.font, out.text) <= out.rect.width();
    QCOMPARE(out.hscale < 1, !fits);
    QVERIFY(ReportDocument::textWidth(out, out.text) <= out.rect.width() + 1e-6);
    QVERIFY(ReportDocument::textLeft(out) >= out.rect.left() - 1e-6);
}

void TestReport::findWalksThroughPages()
{
    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows({20, 30, 5})));
    QCOMPARE(doc.pageCount(), 2);

    // Only the last group's heading and the outline name AUTONOMO 03; it is on page 2.
    const ReportDocument::Match m = doc.find(u"autonomo 03"_s);
    QVERIFY(m.isValid());
    QCOMPARE(m.page, 1);
    const ReportDocument::Item &item = doc.pages.at(m.page).items.at(m.item);
    QCOMPARE(item.text.mid(m.start, m.length), u"AUTONOMO 03"_s);
    QVERIFY(!doc.find(u"autonomo 03"_s, m).isValid());

    // Every match once, in page order; the rectangle lies within its item's box.
    int count = 0, lastPage = 0;
    for (ReportDocument::Match at = doc.find(u"Página"_s); at.isValid(); at = doc.find(u"Página"_s, at)) {
        QVERIFY(at.page >= lastPage);
        lastPage = at.page;
        const QRectF where = doc.matchRect(at);
        const QRectF box = doc.pages.at(at.page).items.at(at.item).rect;
        QVERIFY(where.width() > 0);
        QVERIFY(where.left() >= box.left() - 1e-6 && where.right() <= box.right() + 1e-6);
        ++count;
    }
    QCOMPARE(count, 2);

    // Two matches inside one text.
    const ReportDocument::Match first = doc.find(u"o"_s);
    const ReportDocument::Match second = doc.find(u"o"_s, first);
    QCOMPARE(second.item, first.item);
    QVERIFY(second.start > first.start);

    QVERIFY(!doc.find(u"não existe"_s).isValid());
    QVERIFY(!doc.find(QString()).isValid());
}

void TestReport::textOutputColumns_data()
{
    // One band, items given left to right out of order; 1.5 mm per column, margins 0.
    QTest::addColumn<QList<ReportItem>>("items");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("columns in order")
        << QList<ReportItem>{ReportItem::text({30, 0.5, 20, 4}, u"B"_s),
                             ReportItem::text({3, 0.0, 20, 4}, u"A"_s),
                             ReportItem::text({60, 1.0, 30, 4}, u"1.234,56"_s).align(Qt::AlignRight)}
        // A at 3 mm: column 2; B at 30 mm: column 20; the amount ends at 90 mm: column 60.
        << QStringList{u"  A"_s + QString(17, u' ') + u"B"_s + QString(31, u' ') + u"1.234,56"_s};
    QTest::newRow("two lines of a band")
        << QList<ReportItem>{ReportItem::text({0, 4.5, 20, 4}, u"under"_s), ReportItem::text({0, 0, 20, 4}, u"over"_s),
                             ReportItem::text({30, 4.0, 20, 4}, u"right"_s)}
        << QStringList{u"over"_s, u"under" + QString(15, u' ') + u"right"_s};
    QTest::newRow("overlap moves right")
        << QList<ReportItem>{ReportItem::text({0, 0, 50, 4}, u"R$ 1.234.567,89"_s), ReportItem::text({3, 0, 20, 4}, u"X"_s)}
        << QStringList{u"R$ 1.234.567,89 X"_s};
    QTest::newRow("centred")
        << QList<ReportItem>{ReportItem::text({0, 0, 30, 4}, u"abcd"_s).align(Qt::AlignHCenter)}
        << QStringList{QString(8, u' ') + u"abcd"_s};
    QTest::newRow("check box and blank texts")
        << QList<ReportItem>{ReportItem::checkBox({15, 0, 4.2, 4.2}, u"V"_s), ReportItem::text({0, 0, 10, 4}, u"  "_s),
                             ReportItem::rectangle({0, 0, 100, 5}), ReportItem::text({0, 0, 10, 4}, u"S?"_s)}
        << QStringList{u"S?"_s + QString(8, u' ') + u"[X]"_s};
}

void TestReport::textOutputColumns()
{
    QFETCH(QList<ReportItem>, items);
    QFETCH(QStringList, lines);
    Report r;
    r.setMargins(QMarginsF(0, 0, 0, 0));
    for (const ReportItem &i : items)
        r.pageHeader().add(i);
    r.pageHeader().setHeight(20);
    const QString text = ReportTextWriter::text(r.run(MapRowSource({{{u"V"_s, u"S"_s}}})));
    QCOMPARE(text, lines.join(u'\n') + u'\n');
}

void TestReport::textOutputOfReport()
{
    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows({20, 30, 5})),
                                                            QDateTime(QDate(2013, 6, 1), QTime(8, 0)));
    const QStringList pages = ReportTextWriter::text(doc).split(u'\f');
    QCOMPARE(pages.size(), 2);
    const QStringList lines = pages.at(0).split(u'\n');
    // Header lines: product, title, printing time (1.9 mm below the title's top:
    // a line of its own), period with the page number at its right.
    QCOMPARE(lines.at(0), u" TOLVERA - Sistema de Controle e Emissão de RPAs"_s);
    QCOMPARE(lines.at(1), u" Relação de Recibos Emitidos por Autonomo"_s);
    QCOMPARE(lines.at(2), QString(170, u' ') + u"01/06/2013 - 08:00"_s); // 255.1 mm: column 170
    QVERIFY(lines.at(3).startsWith(u" Período de 01/05/2013 A 31/05/2013 "_s));
    QVERIFY(lines.at(3).endsWith(u" Página 1 de 2"_s));
    QVERIFY2(lines.at(4).contains(QRegularExpression(u"^ Data +Prestação de Serviço +Projeto +Valor Bruto +I\\.S\\.S\\. +I\\.R\\.P\\.F +Valor Líquido +INSS A Rec\\. +INSS Empresa$"_s)),
             qPrintable(lines.at(4)));
    // A row: date, service, project, then the amounts, in column order.
    const qsizetype group = lines.indexOf(QRegularExpression(u"^ ?AUTONOMO 01 +123\\.456\\.789-00$"_s));
    QVERIFY(group > 0);
    const QString detail = lines.at(group + 1);
    QVERIFY2(detail.contains(QRegularExpression(u"01/05/2013 +Serviço de consultoria nº 1 +P1 +1\\.000,00 +50,00 +0,00 +950,00 +0,00 +200,00$"_s)),
             qPrintable(detail));
    QVERIFY(pages.at(1).contains(QRegularExpression(u"Totais Gerais +55\\.000,00 +2\\.750,00 +0,00 +52\\.250,00 +0,00 +11\\.000,00"_s)));
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
