/*
 * Answers an item hook's field and sum reads from the row cursor and from the band's running sums.
 */
#include "core/report/reportcontext.h"

#include "core/report/reportrowcursor.h"

ReportContext::ReportContext(const ReportRowCursor *rows, bool previousRow, qint64 row, int page, int pageCount,
                             const QDateTime &printedAt, Sums sums)
    : m_rows(rows)
    , m_previous(previousRow)
    , m_row(row)
    , m_page(page)
    , m_pageCount(pageCount)
    , m_printedAt(printedAt)
    , m_sums(sums)
{
}

QVariant ReportContext::value(const QString &field) const
{
    if (m_row < 0 || !m_rows)
        return {};
    // The field is looked up as a cursor column, and then the current or the previous row is read,
    // as the band asks.
    return m_rows->value(m_rows->column(field), m_previous);
}

Money ReportContext::sum(const QString &field) const
{
    // Without sums the band's own row is the total, so a detail's sum equals its field's money
    // value.
    if (!m_sums.values)
        return Money::fromVariant(value(field));
    const qsizetype at = m_sums.fields->indexOf(field);
    // A field the report keeps no sum for reads as an empty Money.
    return at < 0 ? Money() : m_sums.values[at];
}
