#include "core/report/reportcontext.h"

#include "core/report/reportrowsource.h"

ReportContext::ReportContext(const ReportRowSource &rows, int row, int firstRow, int lastRow,
                             int page, int pageCount, const QDateTime &printedAt)
    : m_rows(rows)
    , m_row(row)
    , m_first(firstRow)
    , m_last(lastRow)
    , m_page(page)
    , m_pageCount(pageCount)
    , m_printedAt(printedAt)
{
}

QVariant ReportContext::value(const QString &field) const
{
    return m_row < 0 ? QVariant() : m_rows.value(m_row, field);
}

Money ReportContext::sum(const QString &field) const
{
    Money total;
    for (int r = m_first; r >= 0 && r <= m_last; ++r)
        total += Money::fromVariant(m_rows.value(r, field));
    return total;
}
