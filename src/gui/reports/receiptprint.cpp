#include "gui/reports/receiptprint.h"

#include "core/messages.h"
#include "core/reports/receiptdocument.h"
#include "gui/reports/reportpreview.h"
#include "gui/reports/reportprinter.h"

bool ReceiptPrint::print(int numero, Output output, QWidget *parent, const QString &connectionName)
{
    ReceiptDocument receipt(connectionName);
    switch (receipt.build(numero)) {
    case ReceiptDocument::Status::Ready:
        break;
    case ReceiptDocument::Status::NoLayout:
        return false;
    case ReceiptDocument::Status::NotFound:
    case ReceiptDocument::Status::Failed:
        messages().error(receipt.error());
        return false;
    }
    if (output == Output::Printer)
        return ReportPrinter::print(receipt.document(), parent);
    ReportPreview::run(receipt.document(), parent);
    return true;
}
