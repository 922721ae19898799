#pragma once

#include "core/money/money.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class ReportRowSource;

// The rows a report runs over, read forward one at a time, so that a report of any
// length needs the memory of a few rows. Besides the current row the cursor keeps
// the one before it (a group's last row, read when the next row breaks the group).
// Groups break wherever a grouped value changes, so the rows must come sorted.
class ReportRowCursor
{
public:
    // Where a row stands, to come back to it: a page of a long report is laid out
    // again from the row its first band came from.
    struct Mark
    {
        qint64 row = -1; // -1: before the first row
        qint64 at = 0;   // the cursor's own position of the row
        qint64 previousAt = 0;
    };

    virtual ~ReportRowCursor();

    // The column a field is read from; -1 when the rows have no such field.
    virtual int column(const QString &field) const = 0;
    // To the next row; false after the last one, the last row still current.
    virtual bool next() = 0;
    // A value of the current row, or of the row before it; invalid when there is none.
    virtual QVariant value(int column, bool previous = false) const = 0;
    // An amount of the current row, as Money::fromVariant reads it.
    virtual Money money(int column) const;
    // Whether the current row holds the same value as the previous one.
    virtual bool same(int column) const;
    // The current row, 0-based; -1 before the first.
    qint64 row() const { return m_row; }
    virtual Mark mark() const;
    // The marked row becomes the current one again; a mark of no row starts over.
    virtual bool restore(const Mark &mark) = 0;
    // Why the rows stopped before their end; empty when they did not.
    virtual QString error() const { return {}; }

protected:
    qint64 m_row = -1;
};

// A cursor over rows held whole (ReportRowSource).
class SourceCursor : public ReportRowCursor
{
public:
    explicit SourceCursor(const ReportRowSource &rows);
    // Keeps the rows as long as the cursor lives.
    explicit SourceCursor(std::shared_ptr<const ReportRowSource> rows);

    int column(const QString &field) const override;
    bool next() override;
    QVariant value(int column, bool previous = false) const override;
    bool restore(const Mark &mark) override;

private:
    std::shared_ptr<const ReportRowSource> m_kept;
    const ReportRowSource &m_rows;
    qint64 m_count;
    mutable QList<QString> m_fields; // named as they are asked for
};
