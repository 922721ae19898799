#pragma once

#include "core/money/money.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

class ReportRowSource;

// What an item's text hook sees while its band prints.
class ReportContext
{
public:
    ReportContext(const ReportRowSource &rows, int row, int firstRow, int lastRow, int page,
                  int pageCount, const QDateTime &printedAt);

    // The current row: the detail's row; the first row of the group in a group
    // header, its last in a group footer; the last row in the summary; the first row
    // printed on the page in the page header. -1 when there are no rows.
    int row() const { return m_row; }
    QVariant value(const QString &field) const;
    const ReportRowSource &rows() const { return m_rows; }
    // The rows the band covers (see ReportItem::sum); sum() adds a field over them.
    int firstRow() const { return m_first; }
    int lastRow() const { return m_last; }
    Money sum(const QString &field) const;

    int page() const { return m_page; } // 1-based
    int pageCount() const { return m_pageCount; }
    QDateTime printedAt() const { return m_printedAt; }

    // The text the item would print without its hook.
    QString itemText() const { return m_itemText; }
    void setItemText(const QString &text) { m_itemText = text; }

private:
    const ReportRowSource &m_rows;
    int m_row;
    int m_first;
    int m_last;
    int m_page;
    int m_pageCount;
    QDateTime m_printedAt;
    QString m_itemText;
};
