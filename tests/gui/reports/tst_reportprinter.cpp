#include "core/report/maprowsource.h"
#include "core/reports/periodreport.h"
#include "gui/reports/reportprinter.h"
#include "pdfwords.h"
#include "samplereceipts.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The printer half of the report output, printed to a PDF file through QPrinter.
class TestReportPrinter : public QObject
{
    Q_OBJECT
private slots:
    void printerPrintsItsPageRange();
};

void TestReportPrinter::printerPrintsItsPageRange()
{
    QTemporaryDir dir;
    const ReportDocument doc = PeriodReport::build(PeriodReport::Kind::Worker, SampleReceipts::period())
                                   .run(MapRowSource(SampleReceipts::rows({20, 30, 40})));
    const QString path = dir.filePath(u"printed.pdf"_s);
    QPrinter printer(QPrinter::HighResolution);
    ReportPrinter::setUp(printer, doc);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPrintRange(QPrinter::PageRange);
    printer.setFromTo(2, 3);
    QVERIFY(ReportPrinter::print(printer, doc));

    QString error;
    const QString info = PdfWords::tool(u"pdfinfo"_s, {path}, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(info.contains(QRegularExpression(u"Pages: +2\\n"_s)));
    QVERIFY(info.contains(QRegularExpression(u"Title: +Report\\n"_s)));
    const QString text = PdfWords::tool(u"pdftotext"_s, {path, u"-"_s});
    QVERIFY(!text.contains(u"Página 1 de 3"_s));
    QVERIFY(text.contains(u"Página 2 de 3"_s));
    QVERIFY(text.contains(u"Página 3 de 3"_s));
}

QTEST_MAIN(TestReportPrinter)
#include "tst_reportprinter.moc"
