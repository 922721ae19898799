#pragma once

#include "core/report/reportrowsource.h"

#include <QList>
#include <QVariantMap>

// Rows held in memory, one map per row; field names are matched exactly.
class MapRowSource : public ReportRowSource
{
public:
    MapRowSource() = default;
    explicit MapRowSource(QList<QVariantMap> rows);

    void append(const QVariantMap &row) { m_rows.append(row); }
    int rowCount() const override { return int(m_rows.size()); }
    QVariant value(int row, const QString &field) const override;

private:
    QList<QVariantMap> m_rows;
};
