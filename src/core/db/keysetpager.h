#pragma once

#include "core/db/rowlayout.h"

#include <QString>
#include <QVariant>
#include <QVector>

class QSqlQuery;
class QSqlRecord;
class StatementRunner;
namespace SqlText {
struct OrderTerm;
}

// Reads a select a page at a time by its sort values (keyset paging): a page
// continues after the last row read, not at an offset, so rows that other
// stations insert meanwhile neither repeat nor hide one. It works on a select
// whose ORDER BY names plain columns; the key fields end every tie. Every page
// comes in the select's order. On failure the runner says why.
class KeysetPager
{
public:
    using Row = RowLayout::Row;

    KeysetPager(StatementRunner &runner, RowLayout &layout);

    void setPageSize(int rows) { m_pageSize = rows; }
    int pageSize() const { return m_pageSize; }
    // How many rows the list shows at once: around() reads that many on each side.
    void setScreenRows(int rows) { m_screenRows = rows; }

    // Reads the select's columns into the layout and takes its ORDER BY apart.
    // False when the select cannot be read by pages: it is then read whole.
    bool setUp(const QString &select, const QVariantMap &params);
    void reset(); // nothing read yet

    bool hasRowsBefore() const { return m_gapBefore; } // before the first row read
    bool hasRowsAfter() const { return m_gapAfter; }   // after the last row read

    bool first(QVector<Row> *rows);
    bool next(QVector<Row> *rows);     // the page after the last row read
    bool previous(QVector<Row> *rows); // the page before the first row read
    bool last(QVector<Row> *rows);
    // Up to half a page on each side of a row (a screenful at most), which then
    // stands between the two.
    bool around(const Row &row, QVector<Row> *before, QVector<Row> *after);
    // The row alone is read, with unread rows on both sides of it.
    void standOn(const Row &row);
    // Where a row stands in the select's order among rows read in that order; -1
    // when it sorts before or after them and unread rows lie on that side.
    int positionOf(const Row &row, const QVector<Row> &rows) const;
    // The first row, in the select's order, that meets a condition. A condition on
    // the key fields picks its row by their index, not by walking the order.
    bool find(const QString &condition, const QVariantMap &params, Row *row, bool *found, bool byKey = false);

private:
    struct Term
    {
        QString sql; // how a condition names the column
        int column;
        bool descending;
    };

    int compare(const Row &a, const Row &b) const;
    bool readTerms(const QList<SqlText::OrderTerm> &order, const QSqlRecord &record);
    QString orderBy(bool forward) const;
    QString pageSql(bool forward, const Row *anchor, int limit, QVariantMap *params) const;
    bool fetch(bool forward, const Row *anchor, int limit, QVector<Row> *rows);
    bool select(const QString &sql, const QVariantMap &params, QSqlQuery *query);

    // Pointers, so that a query can keep a copy of where its pages stand.
    StatementRunner *m_runner;
    RowLayout *m_layout;
    int m_pageSize = 200;
    int m_screenRows = 25;
    QString m_head;        // the select without its ORDER BY
    QVariantMap m_params;  // those of the select's condition
    QVector<Term> m_terms; // the order, with the key fields added
    bool m_gapBefore = false;
    bool m_gapAfter = false;
    Row m_firstRead, m_lastRead;
    int m_hint = 0; // per-statement optimizer setting: 0 untried, 1 taken, -1 refused
};
