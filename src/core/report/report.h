#pragma once

#include "core/report/reportband.h"
#include "core/report/reportcontext.h"
#include "core/report/reportdocument.h"
#include "core/report/reportgroup.h"

#include <QDateTime>
#include <QMarginsF>
#include <QPageLayout>

#include <deque>

class ReportRowSource;

// A report definition on A4 paper, in millimetres: a page header on every page,
// group headers and footers where grouped values change, a detail per row and a
// summary after the last row. A fixed one-page layout uses the page header alone.
//
//   Report r;
//   r.setOrientation(QPageLayout::Landscape);
//   r.setMargins({6.35, 6.35, 6.35, 6.35});
//   r.pageHeader().setHeight(27.3).add(ReportItem::pageOfPages({254, 13.8, 26.2, 3.7}));
//   ReportGroup &g = r.addGroup(u"Nome"_s);
//   g.header().setHeight(7.4).add(ReportItem::field({1.6, 1.1, 99.5, 4}, u"Nome"_s).size(9).bold());
//   g.footer().setHeight(6.9).add(ReportItem::sum({165.1, 2.1, 17.2, 3.7}, u"Bruto"_s));
//   r.detail().setHeight(4.5).add(ReportItem::field({2.1, 0.5, 17.2, 3.5}, u"Data"_s));
//   ReportDocument doc = r.run(MapRowSource(rows));
class Report
{
public:
    void setDocName(const QString &name) { m_docName = name; } // the print job's title
    QString docName() const { return m_docName; }
    // The report's own title: the preview's window and the PDF carry it; empty: the job's.
    void setTitle(const QString &title) { m_title = title; }
    QString title() const { return m_title; }
    // The name a saved copy is offered under, without extension; empty: the job title.
    void setFileName(const QString &name) { m_fileName = name; }
    QString fileName() const { return m_fileName; }
    void setOrientation(QPageLayout::Orientation o) { m_orientation = o; }
    QPageLayout::Orientation orientation() const { return m_orientation; }
    void setMargins(const QMarginsF &mm) { m_margins = mm; }
    QMarginsF margins() const { return m_margins; }
    QSizeF paperSize() const; // mm, as the paper lies
    QSizeF printableSize() const;

    // What the preview offers besides pages: text search and the outline of groups.
    void setTextSearch(bool on) { m_textSearch = on; }
    bool textSearch() const { return m_textSearch; }
    void setOutline(bool on) { m_outline = on; }
    bool outline() const { return m_outline; }

    ReportBand &pageHeader() { return m_pageHeader; }
    const ReportBand &pageHeader() const { return m_pageHeader; }
    ReportBand &detail() { return m_detail; }
    const ReportBand &detail() const { return m_detail; }
    ReportBand &summary() { return m_summary; }
    const ReportBand &summary() const { return m_summary; }
    // Groups nest in the order they are added, the first outermost. References stay valid.
    ReportGroup &addGroup(const QString &field);
    const std::deque<ReportGroup> &groups() const { return m_groups; }

    // Lays the rows out into a whole document, for documents of a few pages; long
    // ones go page by page through ReportLayout.
    ReportDocument run(const ReportRowSource &rows,
                       const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    // A layout without rows: the page header on one page.
    ReportDocument run(const QDateTime &printedAt = QDateTime::currentDateTime()) const;

private:
    QString m_docName;
    QString m_title;
    QString m_fileName;
    QPageLayout::Orientation m_orientation = QPageLayout::Portrait;
    QMarginsF m_margins{10, 10, 10, 10};
    bool m_textSearch = false;
    bool m_outline = false;
    ReportBand m_pageHeader;
    ReportBand m_detail;
    ReportBand m_summary;
    std::deque<ReportGroup> m_groups;
};
