#include "ui/reportprinter.h"

#include "ui/messages.h"
#include "ui/reportdocument.h"
#include "ui/reportrenderer.h"

#include <QPrintDialog>
#include <QPrinter>

using namespace Qt::StringLiterals;

bool ReportPrinter::print(const ReportDocument &document, QWidget *parent)
{
    const ReportRenderer renderer(document);
    QPrinter printer(QPrinter::HighResolution);
    renderer.setUpPrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"Imprimir"_s);
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintPageRange
                      | QAbstractPrintDialog::PrintShowPageSize);
    dialog.setMinMax(1, document.pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (!renderer.print(printer)) {
        messages().error(u"Não foi possível imprimir \"%1\"."_s.arg(document.docName));
        return false;
    }
    return true;
}
