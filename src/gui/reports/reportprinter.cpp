#include "gui/reports/reportprinter.h"

#include "core/messages.h"
#include "core/report/reportdocument.h"
#include "core/report/reportrenderer.h"

#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

bool ReportPrinter::print(const ReportDocument &document, QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    setUp(printer, document);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Imprimir"_s);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!print(printer, document)) {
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
    int first = 0;
    int last = document.pageCount() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = printer.fromPage() - 1;
        last = std::min(last, printer.toPage() - 1);
    }
    return ReportRenderer(document).paintPages(printer, printer.resolution(), first, last);
}
