#include "gui/reports/reportprinter.h"

#include "core/messages.h"
#include "core/report/reportdocument.h"
#include "core/report/reportpages.h"
#include "core/report/reportrenderer.h"

#include <QPainter>

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

bool ReportPrinter::print(const ReportDocument &document, QWidget *parent)
{
    WholePages pages(document);
    return print(pages, parent);
}

bool ReportPrinter::print(ReportPages &pages, QWidget *parent)
{
    const ReportDocument &document = pages.frame();
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Imprimir"_s);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, pages.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!print(printer, pages)) {
        messages().error(u"Não foi possível imprimir \"%1\"."_s.arg(document.docName));
        return false;
    }
    return true;
}

void ReportPrinter::setUp(QPrinter &printer, const ReportDocument &document)
{
    printer.setDocName(document.docName);
    printer.setFullPage(true);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(document.orientation);
}

bool ReportPrinter::print(QPrinter &printer, const ReportDocument &document)
{
    WholePages pages(document);
    return print(printer, pages);
}

bool ReportPrinter::print(QPrinter &printer, ReportPages &pages)
{
    int first = 0;
    int last = pages.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, printer.toPage() - 1);
    }
    // A page at a time: a long report is laid out as it goes to the printer.
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    for (int page = first; page <= last; ++page) {
        const QList<ReportDocument::Item> items = pages.page(page);
        if ((items.isEmpty() && !pages.error().isEmpty()) || (page > first && !printer.newPage()))
            return false;
        ReportRenderer::paintItems(painter, items, printer.resolution());
    }
    return painter.end();
}
