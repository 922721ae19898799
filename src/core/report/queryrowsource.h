#pragma once

#include "core/report/reportrowsource.h"

class Query;

// The visible rows of an open Query, in its order; field names without regard to
// case, as the Query reads them. The Query must outlive the source.
class QueryRowSource : public ReportRowSource
{
public:
    explicit QueryRowSource(const Query &query);

    int rowCount() const override;
    QVariant value(int row, const QString &field) const override;

private:
    const Query &m_query;
};
