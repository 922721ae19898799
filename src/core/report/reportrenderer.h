#pragma once

#include "core/report/reportdocument.h"

#include <QImage>
#include <QString>

class QPagedPaintDevice;
class QPainter;

// Draws a laid-out report with QPainter: on a page image, into a PDF, or on any paged
// device (the printer half lives with the windows).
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

    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Pages first..last (0-based) on a device whose origin is the paper's corner.
    bool paintPages(QPagedPaintDevice &device, double dpi, int first, int last) const;

private:

    const ReportDocument &m_doc;
};
