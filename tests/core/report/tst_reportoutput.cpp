#include "pdfwords.h"
#include "samplereceipts.h"
#include "core/reports/periodreport.h"

#include "core/report/maprowsource.h"
#include "core/report/report.h"
#include "core/report/reportmetrics.h"
#include "core/report/reportrenderer.h"

#include <QFontInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(ReportItem)

// What reaches the paper: PDF pages and texts read back with poppler's tools,
// positions measured on a 300 dpi rendering and on the PDF's word boxes.
class TestReportOutput : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportPdf();
    void fontsAreArialOrItsMetricTwin();
    void boxesAndLines_data();
    void boxesAndLines();
    void texts_data();
    void texts();
    void searchMarkCoversTheText_data();
    void searchMarkCoversTheText();

private:
    QString tool(const QString &program, const QStringList &args);
    QString writeFixed(const ReportItem &item);

    QTemporaryDir m_dir;
    int m_files = 0;
};

namespace {

// The receipts' page: A4 portrait, 15 mm left and 10 mm top margins.
constexpr double left = 15, top = 10;
constexpr double tolerance = 0.2; // mm

using Word = PdfWords::Word;

// Ink centres (mm) of the dark runs along one row or column of a grey page, each
// run's centre weighted by its darkness.
QList<double> inkAlong(const QImage &img, bool horizontal, double atMm, double dpi)
{
    const double px = dpi / 25.4;
    const int fixed = qRound(atMm * px);
    const int length = horizontal ? img.width() : img.height();
    QList<double> centres;
    double weight = 0, moment = 0;
    for (int i = 0; i <= length; ++i) {
        const int v = i == length ? 255 : (horizontal ? qGray(img.pixel(i, fixed)) : qGray(img.pixel(fixed, i)));
        const double ink = 255 - v;
        if (ink > 40) {
            weight += ink;
            moment += ink * (i + 0.5);
        } else if (weight > 0) {
            centres << moment / weight / px;
            weight = moment = 0;
        }
    }
    return centres;
}

// The first and last inked pixel (mm edges) along a row or column.
QPair<double, double> inkExtent(const QImage &img, bool horizontal, double atMm, double dpi)
{
    const double px = dpi / 25.4;
    const int fixed = qRound(atMm * px);
    const int length = horizontal ? img.width() : img.height();
    int first = -1, last = -1;
    for (int i = 0; i < length; ++i) {
        const int v = horizontal ? qGray(img.pixel(i, fixed)) : qGray(img.pixel(fixed, i));
        if (v < 128) {
            if (first < 0)
                first = i;
            last = i + 1;
        }
    }
    return {first / px, last / px};
}

} // namespace

void TestReportOutput::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

QString TestReportOutput::tool(const QString &program, const QStringList &args)
{
    QString error;
    const QString out = PdfWords::tool(program, args, &error);
    if (!error.isEmpty())
        qWarning().noquote() << error;
    return out;
}

QString TestReportOutput::writeFixed(const ReportItem &item)
{
    Report r;
    r.setMargins(QMarginsF(left, top, 10, 10));
    r.pageHeader().setHeight(269.3).add(item);
    const QString path = m_dir.filePath(u"fixed%1.pdf"_s.arg(++m_files));
    QString error;
    if (!ReportRenderer(r.run()).writePdf(path, &error))
        qWarning().noquote() << error;
    return path;
}

void TestReportOutput::reportPdf()
{
    // Page 1: group 1 and 12 rows of group 2; page 2: the rest of group 2 and
    // 16 rows of group 3; page 3: the other 24 rows, the totals.
    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period()).run(MapRowSource(SampleReceipts::rows({20, 30, 40})));
    const QString path = m_dir.filePath(u"report.pdf"_s);
    QVERIFY(ReportRenderer(doc).writePdf(path));

    const QString info = tool(u"pdfinfo"_s, {path});
    QVERIFY(info.contains(QRegularExpression(u"Pages: +3\\n"_s)));
    // The PDF carries the report's own title, not a generic "Report".
    QVERIFY2(info.contains(QRegularExpression(u"Title: +Relação de Recibos Emitidos por Autonomo\\n"_s)), qPrintable(info));
    const auto size = QRegularExpression(u"Page size: +([\\d.]+) x ([\\d.]+) pts \\(A4\\)"_s).match(info);
    QVERIFY2(size.hasMatch() && size.captured(1).toDouble() > size.captured(2).toDouble(), qPrintable(info));

    QStringList pages = tool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s}).split(u'\f');
    QCOMPARE(pages.size(), 4); // pdftotext ends every page with a form feed
    for (int p = 0; p < 3; ++p) {
        const QString &text = pages.at(p);
        QVERIFY(text.contains(u"TOLVERA - Sistema de Controle e Emissão de RPAs"_s));
        QVERIFY(text.contains(u"Relação de Recibos Emitidos por Autonomo"_s));
        QVERIFY(text.contains(u"Página %1 de 3"_s.arg(p + 1)));
    }
    QVERIFY(pages.at(0).contains(u"AUTONOMO 01"_s));
    QVERIFY(pages.at(0).contains(u"AUTONOMO 02"_s));
    QVERIFY(pages.at(0).contains(QRegularExpression(u"Totais Autonomo +20\\.000,00 +1\\.000,00 +0,00 +19\\.000,00 +0,00 +4\\.000,00"_s)));
    QVERIFY(pages.at(1).contains(QRegularExpression(u"Totais Autonomo +30\\.000,00 +1\\.500,00 +0,00 +28\\.500,00 +0,00 +6\\.000,00"_s)));
    QVERIFY(pages.at(1).contains(u"AUTONOMO 03"_s));
    QVERIFY(pages.at(2).contains(QRegularExpression(u"Totais Autonomo +40\\.000,00 +2\\.000,00 +0,00 +38\\.000,00 +0,00 +8\\.000,00"_s)));
    QVERIFY(pages.at(2).contains(QRegularExpression(u"Totais Gerais +90\\.000,00 +4\\.500,00 +0,00 +85\\.500,00 +0,00 +18\\.000,00"_s)));
    QCOMPARE(pages.join(QString()).count(u"Serviço de consultoria nº"_s), 90);
}

void TestReportOutput::fontsAreArialOrItsMetricTwin()
{
    const QStringList allowed{u"Arial"_s, u"Liberation Sans"_s};
    QVERIFY2(allowed.contains(QFontInfo(ReportMetrics::font(u"Arial"_s, 9, false, false)).family()),
             "Arial and Liberation Sans are missing; fonts-liberation provides the latter");
    const QString path = writeFixed(ReportItem::text({0, 0, 100, 5}, u"Arial"_s).bold());
    const QStringList fonts = tool(u"pdffonts"_s, {path}).split(u'\n').mid(2, 1);
    QCOMPARE(fonts.size(), 1);
    QVERIFY2(fonts.first().contains(QRegularExpression(u"^(\\w+\\+)?(LiberationSans|Arial)"_s)), qPrintable(fonts.first()));
}

void TestReportOutput::boxesAndLines_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::newRow("number box") << ReportItem::rectangle({140.2, 1.6, 42.6, 6.3});
    QTest::newRow("acknowledgement box") << ReportItem::rectangle({1.9, 104.0, 181.5, 25.0});
    QTest::newRow("signature rule") << ReportItem::horizontalLine(123.0, 83.3, 97.6);
    QTest::newRow("amounts rule") << ReportItem::horizontalLine(79.1, 140.0, 43.1);
    QTest::newRow("vertical rule") << ReportItem::verticalLine(139.7, 11.6, 11.6);
    QTest::newRow("low vertical rule") << ReportItem::verticalLine(88.9, 239.4, 15.6);
}

void TestReportOutput::boxesAndLines()
{
    QFETCH(ReportItem, item);
    const QString pdf = writeFixed(item);
    const QString png = m_dir.filePath(u"page%1"_s.arg(m_files));
    tool(u"pdftoppm"_s, {u"-r"_s, u"300"_s, u"-gray"_s, u"-png"_s, u"-singlefile"_s, pdf, png});
    const QImage img(png + u".png"_s);
    QVERIFY(!img.isNull());
    QCOMPARE(img.width(), 2480); // A4 at 300 dpi

    const QRectF expected = item.box.translated(left, top);
    auto near = [](double got, double want) {
        return qAbs(got - want) <= tolerance ? QString()
                                             : u"%1 mm instead of %2 mm"_s.arg(got, 0, 'f', 3).arg(want, 0, 'f', 3);
    };
#define QCOMPARE_MM(got, want) do { const QString why = near(got, want); QVERIFY2(why.isEmpty(), qPrintable(why)); } while (0)
    if (item.kind == ReportItem::Kind::Rectangle) {
        const QList<double> across = inkAlong(img, true, expected.center().y(), 300);
        const QList<double> down = inkAlong(img, false, expected.center().x(), 300);
        QCOMPARE(across.size(), 2);
        QCOMPARE(down.size(), 2);
        QCOMPARE_MM(across.first(), expected.left());
        QCOMPARE_MM(across.last(), expected.right());
        QCOMPARE_MM(down.first(), expected.top());
        QCOMPARE_MM(down.last(), expected.bottom());
        return;
    }
    const bool horizontal = item.segment.dy() == 0;
    // The rule's centre line, then its ends (flat caps end where the rule ends).
    const QList<double> centre = inkAlong(img, !horizontal, horizontal ? expected.center().x() : expected.center().y(), 300);
    QCOMPARE(centre.size(), 1);
    QCOMPARE_MM(centre.first(), horizontal ? expected.top() : expected.left());
    const auto [from, to] = inkExtent(img, horizontal, centre.first(), 300);
    QCOMPARE_MM(from, horizontal ? expected.left() : expected.top());
    QCOMPARE_MM(to, horizontal ? expected.right() : expected.bottom());
    // 0.75 pt thick (0.26 mm), give or take a pixel of smoothing on each side.
    const auto [side1, side2] = inkExtent(img, !horizontal, horizontal ? expected.center().x() : expected.center().y(), 300);
    QVERIFY(side2 - side1 <= 0.26 + 2 * 25.4 / 300);
#undef QCOMPARE_MM
}

void TestReportOutput::texts_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QString>("word"); // the word to find in the PDF
    QTest::newRow("left, 14 bold") << ReportItem::text({2.1, 1.9, 137.1, 5.8}, u"RECIBO"_s).size(14).bold()
                                   << u"RECIBO"_s;
    QTest::newRow("right, 12 bold") << ReportItem::text({149.8, 2.1, 31.8, 5.3}, u"4321"_s).size(12).bold().align(Qt::AlignRight)
                                    << u"4321"_s;
    QTest::newRow("right, red") << ReportItem::text({47.6, 87.0, 16.1, 3.7}, u"123,45"_s).size(9).color(Qt::red).align(Qt::AlignRight)
                                << u"123,45"_s;
    QTest::newRow("centre") << ReportItem::text({44.5, 42.6, 31.8, 3.7}, u"SSP/SP"_s).size(9).align(Qt::AlignHCenter)
                            << u"SSP/SP"_s;
    QTest::newRow("italic, low on the page")
        << ReportItem::text({2.9, 218.3, 137.6, 3.7}, u"devidamente"_s).size(9).italic() << u"devidamente"_s;
    QTest::newRow("cut at the box") << ReportItem::text({2.9, 105.6, 40.0, 3.8},
                                                        u"Declaro ter recebido da empresa acima identificada"_s).size(9).italic()
                                    << u"Declaro"_s;
}

void TestReportOutput::texts()
{
    QFETCH(ReportItem, item);
    QFETCH(QString, word);
    const QString pdf = writeFixed(item);
    const QList<Word> all = PdfWords::read(pdf);
    QVERIFY(!all.isEmpty());
    const auto found = std::find_if(all.begin(), all.end(), [&](const Word &w) { return w.text == word; });
    QVERIFY(found != all.end());
    const QRectF box = item.box.translated(left, top);
    const QRectF at = found->mm;

    // The text's top is the box's top: the ascent starts there.
    QVERIFY2(qAbs(at.top() - box.top()) <= tolerance, qPrintable(u"top %1 mm, box %2 mm"_s.arg(at.top()).arg(box.top())));
    if (item.alignment & Qt::AlignRight)
        QVERIFY2(qAbs(at.right() - box.right()) <= tolerance, qPrintable(u"right %1, box %2"_s.arg(at.right()).arg(box.right())));
    else if (item.alignment & Qt::AlignHCenter)
        QVERIFY2(qAbs(at.center().x() - box.center().x()) <= tolerance, qPrintable(u"centre %1"_s.arg(at.center().x())));
    else
        QVERIFY2(qAbs(at.left() - box.left()) <= tolerance, qPrintable(u"left %1, box %2"_s.arg(at.left()).arg(box.left())));

    // Nothing is printed past the box's edges, and what is printed reads as the start of the text.
    QString printed;
    for (const Word &w : all) {
        QVERIFY2(w.mm.right() <= box.right() + 0.05, qPrintable(w.text));
        printed += (printed.isEmpty() ? QString() : u" "_s) + w.text;
    }
    QVERIFY(item.content.startsWith(printed));
    if (qstrcmp(QTest::currentDataTag(), "cut at the box") == 0)
        QVERIFY(printed.size() < item.content.size());
    else
        QCOMPARE(printed, item.content);
}

void TestReportOutput::searchMarkCoversTheText_data()
{
    QTest::addColumn<ReportItem>("item");
    QTest::addColumn<QString>("needle"); // the text's start or its end
    QTest::addColumn<double>("dpi");     // the preview's zoom on a 96 dpi screen
    const QString line = u"TOTAL DO PROJETO 0042 RECIBOS EMITIDOS NO PERIODO DE MAIO DE 2013 NUMERO 1259"_s;
    const QRectF box(2.0, 20.0, 180.0, 4.0);
    for (const double dpi : {72.0, 96.0, 120.0, 192.0}) {
        const QByteArray at = " at " + QByteArray::number(dpi);
        QTest::newRow(QByteArray("left, the end" + at).constData()) << ReportItem::text(box, line).size(9) << u"1259"_s << dpi;
        QTest::newRow(QByteArray("right, the start" + at).constData())
            << ReportItem::text(box, line).size(9).align(Qt::AlignRight) << u"TOTAL"_s << dpi;
        QTest::newRow(QByteArray("centre, the end" + at).constData())
            << ReportItem::text(box, line).size(10).bold().align(Qt::AlignHCenter) << u"1259"_s << dpi;
        QTest::newRow(QByteArray("centre, the start" + at).constData())
            << ReportItem::text(box, line).size(8).align(Qt::AlignHCenter) << u"TOTAL"_s << dpi;
    }
}

// The preview marks a found text where the page shows it, at any zoom: the mark's
// edge meets the ink of the text's first or last letter.
void TestReportOutput::searchMarkCoversTheText()
{
    QFETCH(ReportItem, item);
    QFETCH(QString, needle);
    QFETCH(double, dpi);
    Report r;
    r.setMargins(QMarginsF(left, top, 10, 10));
    r.pageHeader().setHeight(50).add(item);
    const ReportDocument doc = r.run();
    const ReportDocument::Match found = doc.find(needle);
    QVERIFY(found.isValid());
    const QRectF mark = doc.matchRect(found);
    const QImage page = ReportRenderer(doc).pageImage(0, dpi);
    const double px = dpi / 25.4;
    int first = page.width(), last = -1;
    for (int y = qRound(mark.top() * px); y < qRound(mark.bottom() * px); ++y) {
        for (int x = 0; x < page.width(); ++x) {
            if (qGray(page.pixel(x, y)) < 170) {
                first = std::min(first, x);
                last = std::max(last, x + 1);
            }
        }
    }
    QVERIFY(last > first);
    const bool atStart = doc.pages.at(0).items.at(found.item).text.startsWith(needle);
    const double markEdge = (atStart ? mark.left() : mark.right()) * px;
    const int inkEdge = atStart ? first : last;
    QVERIFY2(qAbs(markEdge - inkEdge) <= 1.5,
             qPrintable(u"the mark's edge at %1 px, the ink's at %2 px"_s.arg(markEdge, 0, 'f', 1).arg(inkEdge)));
}

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
