#include "core/report/reportpages.h"

#include "core/report/reportrowcursor.h"
#include "core/report/spooledrows.h"

ReportPages::~ReportPages() = default;

ReportDocument::Match ReportPages::find(const QString &text, const ReportDocument::Match &after)
{
    return ReportDocument::find(text, after, pageCount(), [this](int index) { return page(index); });
}

QRectF ReportPages::matchRect(const ReportDocument::Match &match)
{
    if (!match.isValid() || match.page >= pageCount())
        return {};
    return ReportDocument::matchRect(match, page(match.page));
}

QList<ReportDocument::Item> WholePages::page(int index)
{
    return index >= 0 && index < m_doc.pageCount() ? m_doc.pages.at(index).items : QList<ReportDocument::Item>();
}

LaidOutPages::LaidOutPages(const Report &report, std::unique_ptr<ReportRowCursor> rows, const QDateTime &printedAt)
    : m_report(report)
    , m_rows(std::move(rows))
    , m_layout(m_report, printedAt)
{
}

LaidOutPages::~LaidOutPages() = default;

ReportDocument LaidOutPages::whole()
{
    ReportDocument doc = m_frame;
    m_layout.write(*m_rows, [&doc](ReportLayout::Page &&page) {
        doc.appendPage(std::move(page.items), page.bands);
        return true;
    });
    return doc;
}

bool LaidOutPages::paginate()
{
    const std::optional<int> pages = m_layout.paginate(*m_rows, true);
    m_frame = m_layout.frame();
    if (!pages) {
        m_error = m_rows->error();
        return false;
    }
    m_pageCount = *pages;
    return true;
}

std::shared_ptr<LaidOutPages> LaidOutPages::paginated(const Report &report, std::unique_ptr<SpooledRows> rows,
                                                      const QString &unread, QString *error)
{
    const SpooledRows *read = rows.get();
    auto pages = std::make_shared<LaidOutPages>(report, std::move(rows));
    if (pages->paginate())
        return pages;
    *error = read->streamFailed() ? unread.arg(pages->error()) : pages->error();
    return nullptr;
}

QList<ReportDocument::Item> LaidOutPages::page(int index)
{
    for (const auto &[at, items] : std::as_const(m_recent)) {
        if (at == index)
            return items;
    }
    QList<ReportDocument::Item> made;
    const bool laid = m_layout.write(
        *m_rows,
        [&made](ReportLayout::Page &&page) {
            made = std::move(page.items);
            return true;
        },
        index, index);
    if (!laid) {
        m_error = m_rows->error();
        return {};
    }
    // A page on the screen is painted again and again, and a search walks on.
    constexpr int kept = 4;
    if (m_recent.size() >= kept)
        m_recent.removeFirst();
    m_recent.append({index, made});
    return made;
}
