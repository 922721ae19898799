/*
 * Serves report rows from an in-memory list of maps; a row index out of range reads as an invalid
 * QVariant.
 */
#include "core/report/maprowsource.h"

MapRowSource::MapRowSource(QList<QVariantMap> rows)
    : m_rows(std::move(rows))
{
}

QVariant MapRowSource::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(field);
}
