#include "core/db/keysetpager.h"

#include "core/db/sqltext.h"
#include "core/db/statementrunner.h"
#include "core/db/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

QVector<RowLayout::Row> reversed(QVector<RowLayout::Row> rows)
{
    std::reverse(rows.begin(), rows.end());
    return rows;
}

} // namespace

KeysetPager::KeysetPager(StatementRunner &runner, RowLayout &layout) : m_runner(&runner), m_layout(&layout)
{
}

bool KeysetPager::setUp(const QString &select, const QVariantMap &params)
{
    QString head;
    QList<SqlText::OrderTerm> order;
    if (m_pageSize <= 0 || m_layout->keyFields().isEmpty() || !SqlText::splitOrderBy(select, &head, &order))
        return false;
    // The columns first, from a select that reads no row.
    QSqlQuery q(m_runner->database());
    if (!m_runner->run(head + QStringLiteral("\nLIMIT 0"), params, &q))
        return false;
    m_layout->read(q.record());
    if (!readTerms(order, q.record()))
        return false;
    m_head = head;
    m_params = params;
    return true;
}

// As the server orders them, but for text, compared here without its collation.
int KeysetPager::compare(const Row &a, const Row &b) const
{
    for (const Term &t : m_terms) {
        const QVariant x = a.value(t.column), y = b.value(t.column);
        int c = 0;
        if (x.isNull() || y.isNull()) {
            c = int(!x.isNull()) - int(!y.isNull()); // NULL comes first
        } else {
            const QPartialOrdering o = QVariant::compare(x, y);
            c = o == QPartialOrdering::Less ? -1 : o == QPartialOrdering::Greater ? 1 : 0;
        }
        if (c != 0)
            return t.descending ? -c : c;
    }
    return 0;
}

int KeysetPager::positionOf(const Row &row, const QVector<Row> &rows) const
{
    if (rows.isEmpty())
        return m_gapBefore || m_gapAfter ? -1 : 0;
    if (m_gapBefore && compare(row, rows.first()) < 0)
        return -1;
    if (m_gapAfter && compare(row, rows.last()) > 0)
        return -1;
    const auto at = std::upper_bound(rows.begin(), rows.end(), row,
                                     [this](const Row &r, const Row &other) { return compare(r, other) < 0; });
    return int(at - rows.begin());
}

bool KeysetPager::readTerms(const QList<SqlText::OrderTerm> &order, const QSqlRecord &rec)
{
    QVector<Term> terms;
    for (const SqlText::OrderTerm &t : order) {
        const int dot = t.expression.indexOf(u'.');
        int col = -1;
        if (dot < 0) {
            col = m_layout->indexOf(SqlText::unquoteName(t.expression));
        } else {
            // The first column of that name that comes from that table.
            const QString table = SqlText::unquoteName(t.expression.left(dot));
            const QString name = SqlText::unquoteName(t.expression.mid(dot + 1));
            for (int i = 0; i < rec.count() && col < 0; ++i)
                if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0
                    && m_layout->table(i).compare(table, Qt::CaseInsensitive) == 0)
                    col = i;
        }
        if (col < 0)
            return false;
        terms.append({dot < 0 ? m_layout->columnSql(col) : t.expression, col, t.descending});
    }
    // The key ends every tie, so a page boundary never falls between equal rows.
    for (const QString &k : m_layout->keyFields()) {
        const int col = m_layout->indexOf(k);
        if (col < 0)
            return false;
        bool present = false;
        for (const Term &t : std::as_const(terms))
            present = present || t.column == col;
        if (!present)
            terms.append({m_layout->columnSql(col), col, false});
    }
    m_terms = terms;
    return true;
}

void KeysetPager::reset()
{
    m_gapBefore = m_gapAfter = false;
    m_firstRead.clear();
    m_lastRead.clear();
}

QString KeysetPager::orderBy(bool forward) const
{
    QStringList order;
    for (const Term &t : m_terms)
        order << (forward != t.descending ? t.sql : t.sql + QStringLiteral(" DESC"));
    return order.join(QStringLiteral(", "));
}

QString KeysetPager::pageSql(bool forward, const Row *anchor, int limit, QVariantMap *params) const
{
    QString condition;
    if (anchor) {
        // Rows after the anchor in the direction of reading. NULL sorts first.
        QStringList alternatives;
        for (int i = 0; i < m_terms.size(); ++i) {
            QStringList parts;
            for (int j = 0; j < i; ++j)
                parts << QStringLiteral("%1 <=> :_k%2").arg(m_terms.at(j).sql).arg(j);
            const Term &t = m_terms.at(i);
            const bool rising = forward != t.descending;
            const bool null = anchor->at(t.column).isNull();
            if (rising)
                parts << (null ? t.sql + QStringLiteral(" IS NOT NULL") : QStringLiteral("%1 > :_k%2").arg(t.sql).arg(i));
            else
                parts << (null ? QStringLiteral("1 = 0")
                               : QStringLiteral("(%1 < :_k%2 OR %1 IS NULL)").arg(t.sql).arg(i));
            alternatives << u'(' + parts.join(QStringLiteral(" AND ")) + u')';
            params->insert(QStringLiteral("_k%1").arg(i), anchor->at(t.column));
        }
        condition = alternatives.join(QStringLiteral(" OR "));
    }
    return SqlText::withCondition(m_head, condition) + QStringLiteral("\nORDER BY ") + orderBy(forward)
           + QStringLiteral("\nLIMIT ") + QString::number(limit);
}

bool KeysetPager::select(const QString &sql, const QVariantMap &params, QSqlQuery *query)
{
    // MariaDB otherwise sorts a whole join to give its first rows: ask it to walk the
    // ordering index instead. Servers without the setting run the select as it is.
    if (m_hint < 0)
        return m_runner->run(sql, params, query);
    if (m_runner->run(QStringLiteral("SET STATEMENT optimizer_join_limit_pref_ratio=100 FOR ") + sql, params, query)) {
        m_hint = 1;
        return true;
    }
    if (Transaction::isConnectionLost(m_runner->errorCode()))
        return false;
    *query = QSqlQuery(m_runner->database());
    if (!m_runner->run(sql, params, query))
        return false;
    m_hint = -1;
    return true;
}

// Nearest the anchor first.
bool KeysetPager::fetch(bool forward, const Row *anchor, int limit, QVector<Row> *rows)
{
    QVariantMap params = m_params;
    const QString sql = pageSql(forward, anchor, limit, &params);
    QSqlQuery q(m_runner->database());
    if (!select(sql, params, &q))
        return false;
    m_runner->readRows(q, rows);
    return true;
}

bool KeysetPager::first(QVector<Row> *rows)
{
    QVector<Row> page;
    if (!fetch(true, nullptr, m_pageSize, &page))
        return false;
    m_gapBefore = false;
    m_gapAfter = page.size() == m_pageSize;
    m_firstRead = page.isEmpty() ? Row() : page.first();
    m_lastRead = page.isEmpty() ? Row() : page.last();
    *rows = page;
    return true;
}

bool KeysetPager::next(QVector<Row> *rows)
{
    QVector<Row> page;
    if (!fetch(true, m_lastRead.isEmpty() ? nullptr : &m_lastRead, m_pageSize, &page))
        return false;
    m_gapAfter = page.size() == m_pageSize;
    if (!page.isEmpty()) {
        m_lastRead = page.last();
        if (m_firstRead.isEmpty())
            m_firstRead = page.first();
    }
    *rows = page;
    return true;
}

bool KeysetPager::previous(QVector<Row> *rows)
{
    QVector<Row> page;
    if (!fetch(false, m_firstRead.isEmpty() ? nullptr : &m_firstRead, m_pageSize, &page))
        return false;
    m_gapBefore = page.size() == m_pageSize;
    if (!page.isEmpty())
        m_firstRead = page.last();
    *rows = reversed(page);
    return true;
}

bool KeysetPager::last(QVector<Row> *rows)
{
    QVector<Row> page;
    if (!fetch(false, nullptr, m_pageSize, &page))
        return false;
    m_gapAfter = false;
    m_gapBefore = page.size() == m_pageSize;
    m_firstRead = page.isEmpty() ? Row() : page.last();
    m_lastRead = page.isEmpty() ? Row() : page.first();
    *rows = reversed(page);
    return true;
}

bool KeysetPager::around(const Row &row, QVector<Row> *before, QVector<Row> *after)
{
    // A screenful on each side: scrolling on reads the pages beyond as it goes.
    const int half = qMax(1, qMin(m_pageSize / 2, m_screenRows));
    QVector<Row> b, a;
    if (!fetch(false, &row, half, &b) || !fetch(true, &row, half, &a))
        return false;
    m_gapBefore = b.size() == half;
    m_gapAfter = a.size() == half;
    m_firstRead = b.isEmpty() ? row : b.last();
    m_lastRead = a.isEmpty() ? row : a.last();
    *before = reversed(b);
    *after = a;
    return true;
}

void KeysetPager::standOn(const Row &row)
{
    m_gapBefore = m_gapAfter = true;
    m_firstRead = m_lastRead = row;
}

bool KeysetPager::find(const QString &condition, const QVariantMap &params, Row *row, bool *found, bool byKey)
{
    *found = false;
    QVariantMap all = m_params;
    all.insert(params);
    const QString sql = SqlText::withCondition(m_head, condition) + QStringLiteral("\nORDER BY ") + orderBy(true)
                        + QStringLiteral("\nLIMIT 1");
    QSqlQuery q(m_runner->database());
    if (!(byKey ? m_runner->run(sql, all, &q) : select(sql, all, &q)))
        return false;
    QVector<Row> rows;
    m_runner->readRows(q, &rows);
    if (!rows.isEmpty()) {
        *row = rows.first();
        *found = true;
    }
    return true;
}
