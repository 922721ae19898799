#pragma once

#include "core/money/money.h"
#include "core/report/reportdocument.h"
#include "core/report/reportrowcursor.h"

#include <QDateTime>
#include <QFont>
#include <QHash>

#include <functional>
#include <optional>
#include <vector>

class Report;
class ReportBand;
class ReportContext;

// Turns a report definition and its rows into pages, one page at a time, so that a
// report of any length needs the memory of a page. The first pass decides where
// every band goes and so how many pages there are; the second, knowing the page
// count, writes the pages' texts and hands each finished page on. For each group
// only its running sums and where it started are kept.
//
//   ReportLayout layout(report, printedAt);
//   layout.paginate(rows);
//   layout.write(rows, [&](ReportLayout::Page &&page) { return pdf.add(page.items); });
class ReportLayout
{
public:
    struct Page
    {
        int index = 0; // 0-based
        QList<ReportDocument::Item> items;
        QList<ReportDocument::Band> bands; // the items' `band` indexes these
    };
    // Takes each finished page; false stops the layout.
    using Sink = std::function<bool(Page &&page)>;

    ReportLayout(const Report &report, const QDateTime &printedAt);

    // The first pass, over every row; the page count. With marks, where each page
    // starts is kept, so that write() can lay any page out again on its own.
    // Nothing when the rows stopped on a failure (the cursor's error()).
    std::optional<int> paginate(ReportRowCursor &rows, bool keepMarks = false);
    int pageCount() const { return m_pageCount; }
    const QList<ReportDocument::OutlineNode> &outline() const { return m_outline; }
    // The document without pages: paper, names, the outline.
    ReportDocument frame() const;

    // The second pass: pages first..last (-1: to the end), after paginate(). A first
    // page past the start needs the marks. False when the sink or the rows failed.
    bool write(ReportRowCursor &rows, const Sink &sink, int first = 0, int last = -1);

private:
    struct State
    {
        int page = -1;
        double y = 0; // mm from the top of the printable area
        double pageStart = 0;
        bool headerPending = false; // the page header waits for the page's first row
        std::vector<qint64> groupStart;
        std::vector<Money> sums; // per group level, then the whole report's
    };
    struct PageMark
    {
        State state;
        ReportRowCursor::Mark at;
        bool finishing = false;
    };
    struct Placement
    {
        ReportDocument::BandKind kind;
        const ReportBand *band;
        int group;
        bool previousRow; // the band reads the cursor's previous row
        qint64 firstRow;
        qint64 lastRow;
        const Money *sums; // null: the row's own values
    };
    struct ItemPlan
    {
        QFont font;
        int column = -1;
    };

    bool run(ReportRowCursor &rows, const PageMark *from);
    void begin();
    void step();
    void addToSums(int breakLevel);
    void closeGroups(int downTo, bool previousRow, qint64 lastRow);
    void finish();
    void newPage();
    void endPage();
    void put(const Placement &p, double keep);
    bool writing() const;
    void writeBand(const Placement &p, double y);
    void writePageHeader(bool previousRow, qint64 row);
    const Money *sumsOf(int level) const { return m_state.sums.data() + qsizetype(level) * m_sumFields.size(); }
    ReportDocument::Item item(const ReportItem &def, ReportContext &context, QPointF offset);
    // A text that must be printed whole, made to fit its box.
    void shrink(const ReportItem &def, ReportDocument::Item &out) const;
    QString text(const ReportItem &def, const ItemPlan &plan, ReportContext &context) const;
    const ItemPlan &plan(const ReportItem &def);

    const Report &m_report;
    QDateTime m_printedAt;
    QStringList m_sumFields;
    std::vector<int> m_sumColumns;
    std::vector<int> m_groupColumns;
    ReportRowCursor *m_rows = nullptr;
    State m_state;
    int m_pageCount = 0;
    QList<ReportDocument::OutlineNode> m_outline;
    // The first pass's marks, one per page after the first.
    bool m_keepMarks = false;
    QList<PageMark> m_marks;
    State m_stepState;
    ReportRowCursor::Mark m_stepAt;
    bool m_finishing = false;
    // The second pass.
    bool m_writing = false;
    int m_first = 0;
    int m_last = -1;
    bool m_stop = false;
    bool m_sinkFailed = false;
    const Sink *m_sink = nullptr;
    Page m_page;
    QHash<const ReportItem *, ItemPlan> m_plans;
};
