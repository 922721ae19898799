#pragma once

#include "core/money/money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class ReportRowCursor;

// What an item's text hook sees while its band prints.
class ReportContext
{
public:
    // The running sums of a band: the values of `fields`, in their order.
    struct Sums
    {
        const QStringList *fields = nullptr;
        const Money *values = nullptr;
    };

    // previousRow: the band reads the cursor's previous row (a group's last row).
    // No sums: a sum is the row's own value.
    ReportContext(const ReportRowCursor *rows, bool previousRow, qint64 row, int page, int pageCount,
                  const QDateTime &printedAt, Sums sums);

    // The current row: the detail's row; the first row of the group in a group
    // header, its last in a group footer; the last row in the summary; the first row
    // printed on the page in the page header. -1 when there are no rows.
    qint64 row() const { return m_row; }
    bool readsPreviousRow() const { return m_previous; }
    QVariant value(const QString &field) const;
    // A money field added over the rows the band covers (see ReportItem::sum); the
    // report keeps the sums of its sum items' fields.
    Money sum(const QString &field) const;

    int page() const { return m_page; } // 1-based
    int pageCount() const { return m_pageCount; }
    QDateTime printedAt() const { return m_printedAt; }

    // The text the item would print without its hook.
    QString itemText() const { return m_itemText; }
    void setItemText(const QString &text) { m_itemText = text; }

private:
    const ReportRowCursor *m_rows;
    bool m_previous;
    qint64 m_row;
    int m_page;
    int m_pageCount;
    QDateTime m_printedAt;
    Sums m_sums;
    QString m_itemText;
};
