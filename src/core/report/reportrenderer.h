#pragma once

#include "core/report/reportdocument.h"

#include <QImage>
#include <QString>

#include <memory>

class QPainter;
class ReportPages;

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
    static QImage pageImage(const QList<ReportDocument::Item> &items, QSizeF paper, double dpi);

    bool writePdf(const QString &path, QString *error = nullptr) const;
    // Pages laid out as they are written.
    static bool writePdf(ReportPages &pages, const QString &path, QString *error = nullptr);
    // The items of one page, as paintPage() draws them.
    static void paintItems(QPainter &painter, const QList<ReportDocument::Item> &items, double dpi);

private:

    const ReportDocument &m_doc;
};

// A PDF written a page at a time, as a long report is laid out: nothing of a page
// is kept once it is drawn. The file takes its place only when finished whole.
//
//   ReportPdfWriter pdf(path, layout.frame());
//   ok = pdf.open() && layout.write(rows, [&](ReportLayout::Page &&p) { return pdf.add(p.items); });
//   ok = pdf.finish(ok, &error);
class ReportPdfWriter
{
public:
    // document: the paper and the title; its pages are not read.
    ReportPdfWriter(const QString &path, const ReportDocument &document);
    ~ReportPdfWriter();
    bool open();
    bool add(const QList<ReportDocument::Item> &items);
    // Puts the file in place when everything was drawn; false with *error otherwise.
    bool finish(bool drawn, QString *error = nullptr);

private:
    struct Parts;
    std::unique_ptr<Parts> m;
};
