/*
 * Forwards the row count and each field read straight to the referenced Query, keeping no copy of
 * its rows.
 */
#include "core/report/queryrowsource.h"

#include "core/db/query.h"

QueryRowSource::QueryRowSource(const Query &query)
    : m_query(query)
{
}

int QueryRowSource::rowCount() const
{
    return m_query.recordCount();
}

QVariant QueryRowSource::value(int row, const QString &field) const
{
    return m_query.value(row, field);
}
