#pragma once

class QWidget;
class ReportDocument;

// Printing through Qt's print dialog (printer, copies, page range, print to file).
class ReportPrinter
{
public:
    // Shows the print dialog, then prints; false when cancelled or when printing failed
    // (the failure is reported through the message boxes).
    static bool print(const ReportDocument &document, QWidget *parent = nullptr);
};
