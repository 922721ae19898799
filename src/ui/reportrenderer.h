#pragma once

#include "ui/reportdocument.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// Draws a laid-out report with QPainter: on a page image, on a printer, into a PDF.
// Millimetres become device pixels at the device's resolution; the paper's corner
// is the origin, so pages look the same on every device.
class ReportRenderer
{
public:
    explicit ReportRenderer(const ReportDocument &document);

    // Paints one page (0-based). The painter's origin is the paper's top-left corner
    // and one inch spans `dpi` of its units, with no scaling of its own.
    void paintPage(QPainter &painter, int page, double dpi) const;
    // A white page with the page painted on it.
    QImage pageImage(int page, double dpi) const;

    // Job title, A4 in the report's orientation, coordinates from the paper's corner.
    void setUpPrinter(QPrinter &printer) const;
    // Prints the printer's page range (all pages when it has none).
    bool print(QPrinter &printer) const;
    bool writePdf(const QString &path, QString *error = nullptr) const;

private:
    bool paintPages(QPagedPaintDevice &device, double dpi, int first, int last) const;

    const ReportDocument &m_doc;
};
