/*
 * The base cursor's money, grouping and marking are built on value(). SourceCursor walks rows held
 * whole by their index and resolves field names to columns when they are first asked for.
 */
#include "core/report/reportrowcursor.h"

#include "core/report/reportrowsource.h"

ReportRowCursor::~ReportRowCursor() = default;

Money ReportRowCursor::money(int column) const
{
    return Money::fromVariant(value(column));
}

bool ReportRowCursor::same(int column) const
{
    // On the first row the previous value is invalid, so a valid current value compares unequal
    // and the first row never counts as the same group.
    return value(column) == value(column, true);
}

ReportRowCursor::Mark ReportRowCursor::mark() const
{
    // A SourceCursor position is just the row number, so both positions come from m_row: row 5
    // gives {5, 5, 4}.
    return {m_row, m_row, m_row - 1};
}

SourceCursor::SourceCursor(const ReportRowSource &rows)
    : m_rows(rows)
    , m_count(rows.rowCount())
{
}

SourceCursor::SourceCursor(std::shared_ptr<const ReportRowSource> rows)
    : m_kept(std::move(rows))
    , m_rows(*m_kept)
    , m_count(m_rows.rowCount())
{
}

// Any name gets a column, so this never returns -1. An unknown field gets a column of its own, and
// the source then gives invalid values for it.
int SourceCursor::column(const QString &field) const
{
    const qsizetype at = m_fields.indexOf(field);
    if (at >= 0)
        return int(at);
    m_fields.append(field);
    return int(m_fields.size()) - 1;
}

bool SourceCursor::next()
{
    // Past the end the cursor stays on the last row. With no rows m_row stays -1.
    if (m_row + 1 >= m_count)
        return false;
    ++m_row;
    return true;
}

QVariant SourceCursor::value(int column, bool previous) const
{
    // On the first row the previous row is -1, so asking for it gives an invalid value.
    const qint64 row = previous ? m_row - 1 : m_row;
    if (row < 0 || column < 0 || column >= m_fields.size())
        return {};
    return m_rows.value(int(row), m_fields.at(column));
}

bool SourceCursor::restore(const Mark &mark)
{
    // The row is clamped, so a mark beyond the rows lands on the last one. With 3 rows, a mark of
    // row 7 becomes row 2.
    m_row = qBound<qint64>(-1, mark.row, m_count - 1);
    return true;
}
