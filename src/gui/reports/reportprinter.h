#pragma once

class QPrinter;
class QWidget;
class ReportDocument;
class ReportPages;

// Printing through Qt's print dialog (printer, copies, page range, print to file).
// The only place that drives a QPrinter.
class ReportPrinter
{
public:
    // Shows the print dialog, then prints; false when cancelled or when printing failed
    // (the failure is reported through the message boxes).
    static bool print(const ReportDocument &document, QWidget *parent = nullptr);

    // Job title, A4 in the report's orientation, coordinates from the paper's corner.
    static void setUp(QPrinter &printer, const ReportDocument &document);
    // Prints the printer's page range (all pages when it has none).
    static bool print(QPrinter &printer, const ReportDocument &document);
    // The same for pages laid out as they are printed.
    static bool print(ReportPages &pages, QWidget *parent = nullptr);
    static bool print(QPrinter &printer, ReportPages &pages);
};
