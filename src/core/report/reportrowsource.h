#pragma once

#include <QString>
#include <QVariant>

// The rows a report runs over, in the order they print. Groups break wherever a
// grouped value changes from one row to the next, so the source must be sorted.
class ReportRowSource
{
public:
    virtual ~ReportRowSource();
    virtual int rowCount() const = 0;
    // An invalid QVariant when the row or the field does not exist.
    virtual QVariant value(int row, const QString &field) const = 0;
};
