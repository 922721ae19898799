/*
 * Works out the paper and printable sizes of a report definition and runs it into a document in
 * two passes over the same cursor. The first pass counts pages and gathers the outline; the second
 * writes every page into the document.
 */
#include "core/report/report.h"

#include "core/report/maprowsource.h"
#include "core/report/reportlayout.h"
#include "core/report/reportrowcursor.h"

QSizeF Report::paperSize() const
{
    return m_orientation == QPageLayout::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

QSizeF Report::printableSize() const
{
    const QSizeF paper = paperSize();
    // The printable size is the paper minus the margins: portrait A4 with the default 10 mm
    // margins gives 190 x 277 mm.
    return {paper.width() - m_margins.left() - m_margins.right(),
            paper.height() - m_margins.top() - m_margins.bottom()};
}

ReportGroup &Report::addGroup(const QString &field)
{
    return m_groups.emplace_back(field);
}

ReportDocument Report::run(const ReportRowSource &rows, const QDateTime &printedAt) const
{
    ReportLayout layout(*this, printedAt);
    SourceCursor cursor(rows);
    layout.paginate(cursor);
    // The frame copies the outline that paginate gathered, so it is taken after paginate and
    // before writing.
    ReportDocument doc = layout.frame();
    layout.write(cursor, [&doc](ReportLayout::Page &&page) {
        doc.appendPage(std::move(page.items), page.bands);
        // Returning true keeps the layout writing, so every page is appended.
        return true;
    });
    return doc;
}

ReportDocument Report::run(const QDateTime &printedAt) const
{
    return run(MapRowSource(), printedAt);
}
