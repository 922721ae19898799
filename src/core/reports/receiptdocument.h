#pragma once

#include "core/report/reportdocument.h"
#include "core/reports/receiptlayout.h"

#include <QString>

// The printed page of one receipt, read over a database connection: the receipt
// (movimento), the organization and the worker it names, and the layout that
// parametros.ImpressaoRPA chooses. Reading changes no data.
//
//   ReceiptDocument receipt(TDM::myDbName);
//   if (receipt.build(numero) == ReceiptDocument::Status::Ready)
//       ReportRenderer(receipt.document()).writePdf(path);
class ReceiptDocument
{
public:
    enum class Status {
        Ready,    // document() holds the page
        NoLayout, // the layout setting prints nothing: nothing to show, no error
        NotFound, // no receipt with that number
        Failed,   // the database could not be read; error() says why
    };

    explicit ReceiptDocument(const QString &connectionName);

    // With the layout of parametros.ImpressaoRPA.
    Status build(int numero);
    Status build(int numero, ReceiptLayout::Kind kind);

    const ReportDocument &document() const { return m_document; }
    // The reason in Portuguese, for every status but Ready.
    QString error() const { return m_error; }
    // ImpressaoRPA as read by the last build(numero).
    QString layoutSetting() const { return m_setting; }

private:
    Status fail(Status status, const QString &error);

    QString m_connection;
    ReportDocument m_document;
    QString m_error;
    QString m_setting;
};
