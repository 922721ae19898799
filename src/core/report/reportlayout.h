#pragma once

#include "core/report/reportdocument.h"

#include <QDateTime>
#include <QFont>
#include <QHash>

class Report;
class ReportBand;
class ReportContext;
class ReportRowSource;

// Turns a report definition and its rows into pages. The first pass decides where
// every band goes; the second, knowing the page count, writes the items' texts.
class ReportLayout
{
public:
    ReportLayout(const Report &report, const ReportRowSource &rows, const QDateTime &printedAt);
    const ReportDocument &document() const { return m_doc; }

private:
    struct Placement
    {
        ReportDocument::BandKind kind;
        const ReportBand *band;
        int group;
        int row;
        int firstRow;
        int lastRow;
        int page;
        double y; // mm from the top of the printable area
    };

    void paginate();
    int put(ReportDocument::BandKind kind, const ReportBand &band, int group, int row, int first,
            int last, double keep);
    void newPage();
    void write();
    ReportDocument::Item item(const ReportItem &def, ReportContext &context, QPointF offset) const;
    // A text that must be printed whole, made to fit its box.
    void shrink(const ReportItem &def, ReportDocument::Item &out) const;
    QString text(const ReportItem &def, ReportContext &context) const;

    const Report &m_report;
    const ReportRowSource &m_rows;
    QDateTime m_printedAt;
    QList<Placement> m_placements;
    int m_page = -1;
    double m_y = 0;
    double m_pageStart = 0;
    ReportDocument m_doc;
    mutable QHash<const ReportItem *, QFont> m_fonts;
};
