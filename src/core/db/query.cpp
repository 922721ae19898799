#include "core/db/query.h"

#include "core/db/servererror.h"
#include "core/db/sqltext.h"
#include "core/db/transaction.h"
#include "core/money/money.h"
#include "core/money/rate.h"

#include <QDate>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

namespace {

QString driverText(const QSqlError &error)
{
    return Transaction::textOf(error);
}

const QString oldPrefix = QStringLiteral("old_");

// Money, rates and decimals go to the server as exact decimal text.
QVariant bindable(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toDecimalText();
    if (v.metaType() == QMetaType::fromType<Rate>())
        return v.value<Rate>().toDecimalText();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toText();
    return v;
}

const QString changedElsewhere = QStringLiteral(
    "Outra estação alterou ou excluiu este registro depois que ele foi lido. ");
const QString lostNotSaved = QStringLiteral(
    "A conexão com o servidor caiu e o registro não foi gravado. Grave novamente.");
const QString lostNotRemoved = QStringLiteral(
    "A conexão com o servidor caiu e o registro não foi excluído.");
const QString lostUnknown = QStringLiteral(
    "A conexão com o servidor caiu e não foi possível saber se a gravação foi feita. "
    "Verifique a conexão e grave novamente: o registro não será gravado duas vezes.");

// How long a write that lost its link waits for the server to come back.
constexpr int reconnectWaitMs = 15000;

QString quoted(const QString &name)
{
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

QString unquoted(QString name)
{
    if (name.size() >= 2 && name.startsWith(u'`') && name.endsWith(u'`'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

// Whether a value read back is the one written: numbers to the cent (the column
// may round), text without the blanks a fixed column pads with.
bool sameValue(const QVariant &stored, const QVariant &written)
{
    if (stored.isNull() || written.isNull())
        return stored.isNull() == written.isNull();
    if (stored.typeId() == QMetaType::QDate || written.typeId() == QMetaType::QDate)
        return stored.toDate() == written.toDate();
    // Numbers exactly, to the cent the column keeps; text as text.
    const bool textual = stored.typeId() == QMetaType::QString && written.typeId() == QMetaType::QString;
    if (!textual) {
        const std::optional<Decimal> x = Decimal::fromVariant(stored);
        const std::optional<Decimal> y = Decimal::fromVariant(written);
        if (x && y)
            return x->rounded(2) == y->rounded(2);
    }
    auto trimmedEnd = [](QString s) {
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        return s;
    };
    return trimmedEnd(stored.toString()) == trimmedEnd(written.toString());
}

} // namespace

Query::Query(const QString &connectionName, QObject *parent)
    : QObject(parent), m_connection(connectionName)
{
}

Query::~Query() = default;

QSqlDatabase Query::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void Query::setSql(const QString &select)
{
    m_select = select;
}

void Query::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
}

QVariant Query::param(const QString &name) const
{
    return m_params.value(name.toLower());
}

void Query::setCondition(const QString &condition, const QVariantMap &params)
{
    m_condition = condition.trimmed();
    m_conditionParams.clear();
    for (auto it = params.begin(); it != params.end(); ++it)
        m_conditionParams.insert(it.key().toLower(), it.value());
}

QString Query::effectiveSql() const
{
    return SqlText::withCondition(m_select, m_condition);
}

void Query::setFilter(Filter filter)
{
    if (isEditing())
        cancel();
    m_filter = std::move(filter);
    // The rows read so far were kept by the old filter: read them again.
    if (isOpen())
        refresh();
}

bool Query::fail(const QString &error, int code)
{
    m_error = error;
    m_errorCode = code;
    return false;
}

void Query::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

int Query::fieldIndex(const QString &field) const
{
    return m_fieldIndex.value(field.toLower(), -1);
}

bool Query::run(const QString &sql, const QVariantMap &extra, const Row *values, const Row *old,
                QSqlQuery *query, const QHash<QString, int> &sizes)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return fail(QStringLiteral("Não há conexão com o banco de dados."));
    const SqlText::Prepared prepared = SqlText::prepare(sql);
    query->setForwardOnly(true);
    // DECIMAL columns come back as their exact decimal text, never through a double.
    query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    bool ok;
    if (prepared.parameters.isEmpty()) {
        ok = query->exec(prepared.sql);
    } else {
        if (!query->prepare(prepared.sql))
            return fail(driverText(query->lastError()), Transaction::codeOf(query->lastError()));
        for (const QString &name : prepared.parameters) {
            const QString key = name.toLower();
            QVariant v;
            if (extra.contains(key)) {
                v = extra.value(key);
            } else if (key.startsWith(oldPrefix) && old) {
                const int col = fieldIndex(key.mid(oldPrefix.size()));
                v = col >= 0 && col < old->size() ? old->at(col) : QVariant();
            } else if (values && fieldIndex(key) >= 0) {
                v = values->at(fieldIndex(key));
            } else if (m_params.contains(key)) {
                v = m_params.value(key);
            } else if (key.startsWith(oldPrefix) && !old) {
                v = QVariant(); // a new row has no previous key
            } else {
                return fail(QStringLiteral("Parâmetro '%1' sem valor.").arg(name));
            }
            // The server's strict mode refuses text longer than its column: cut it here.
            if (v.typeId() == QMetaType::QString && !key.startsWith(oldPrefix)) {
                const int size = sizes.value(key, -1);
                if (size >= 0 && v.toString().size() > size)
                    v = v.toString().left(size);
            }
            query->addBindValue(bindable(v));
        }
        ok = query->exec();
    }
    if (!ok)
        return fail(driverText(query->lastError()), Transaction::codeOf(query->lastError()));
    return true;
}

bool Query::runSelect(const QString &sql, const QVariantMap &params, QSqlQuery *query)
{
    // MariaDB otherwise sorts a whole join to give its first rows: ask it to walk the
    // ordering index instead. Servers without the setting run the select as it is.
    if (m_hint >= 0) {
        const QString hinted = QStringLiteral("SET STATEMENT optimizer_join_limit_pref_ratio=100 FOR ") + sql;
        if (run(hinted, params, nullptr, nullptr, query)) {
            m_hint = 1;
            return true;
        }
        if (Transaction::isConnectionLost(m_errorCode))
            return false;
        *query = QSqlQuery(database());
        if (!run(sql, params, nullptr, nullptr, query))
            return false;
        m_hint = -1;
        return true;
    }
    return run(sql, params, nullptr, nullptr, query);
}

bool Query::readLayout(const QSqlRecord &rec)
{
    m_fieldNames.clear();
    m_fieldIndex.clear();
    m_columnSql.clear();
    m_columnTable.clear();
    for (int i = 0; i < rec.count(); ++i) {
        // A joined column whose name repeats an earlier one gets _1, _2, ...
        QString name = rec.fieldName(i);
        for (int k = 1; m_fieldIndex.contains(name.toLower()); ++k)
            name = rec.fieldName(i) + u'_' + QString::number(k);
        m_fieldNames << name;
        m_fieldIndex.insert(name.toLower(), i);
        const QString table = rec.field(i).tableName();
        m_columnTable << table;
        m_columnSql << (table.isEmpty() ? quoted(rec.fieldName(i)) : quoted(table) + u'.' + quoted(rec.fieldName(i)));
    }
    for (const QString &field : std::as_const(m_declared)) {
        if (!m_fieldIndex.contains(field.toLower()))
            return fail(QStringLiteral("Campo '%1' não encontrado.").arg(field));
    }
    return true;
}

void Query::readAll(QSqlQuery &query, QVector<Row> *rows) const
{
    const int n = int(m_fieldNames.size());
    while (query.next()) {
        Row row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        rows->append(std::move(row));
    }
}

bool Query::accepts(const Row &row) const
{
    if (!m_filter)
        return true;
    // The filter reads the row through the usual accessors.
    auto *self = const_cast<Query *>(this);
    self->m_probe = &row;
    const bool keep = m_filter(*this);
    self->m_probe = nullptr;
    return keep;
}

bool Query::setUpPaging(const QString &sql)
{
    QString head;
    QList<SqlText::OrderTerm> order;
    if (m_pageSize <= 0 || m_keyFields.isEmpty() || !SqlText::splitOrderBy(sql, &head, &order))
        return false;
    // The columns first, from a select that reads no row.
    QSqlQuery q(database());
    if (!run(head + QStringLiteral("\nLIMIT 0"), m_conditionParams, nullptr, nullptr, &q))
        return false;
    if (!readLayout(q.record()))
        return false;
    QVector<Term> terms;
    for (const SqlText::OrderTerm &t : std::as_const(order)) {
        const int dot = t.expression.indexOf(u'.');
        int col = -1;
        if (dot < 0) {
            col = fieldIndex(unquoted(t.expression));
        } else {
            // The first column of that name that comes from that table.
            const QString table = unquoted(t.expression.left(dot));
            const QString name = unquoted(t.expression.mid(dot + 1));
            const QSqlRecord rec = q.record();
            for (int i = 0; i < rec.count() && col < 0; ++i)
                if (rec.fieldName(i).compare(name, Qt::CaseInsensitive) == 0
                    && m_columnTable.at(i).compare(table, Qt::CaseInsensitive) == 0)
                    col = i;
        }
        if (col < 0)
            return false;
        terms.append({dot < 0 ? m_columnSql.at(col) : t.expression, col, t.descending});
    }
    // The key ends every tie, so a page boundary never falls between equal rows.
    for (const QString &k : std::as_const(m_keyFields)) {
        const int col = fieldIndex(k);
        if (col < 0)
            return false;
        bool present = false;
        for (const Term &t : std::as_const(terms))
            present = present || t.column == col;
        if (!present)
            terms.append({m_columnSql.at(col), col, false});
    }
    m_pagedHead = head;
    m_terms = terms;
    return true;
}

QString Query::pageSql(bool forward, const Row *anchor, int limit, QVariantMap *params) const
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
    QStringList order;
    for (const Term &t : m_terms)
        order << (forward != t.descending ? t.sql : t.sql + QStringLiteral(" DESC"));
    return SqlText::withCondition(m_pagedHead, condition) + QStringLiteral("\nORDER BY ")
           + order.join(QStringLiteral(", ")) + QStringLiteral("\nLIMIT ") + QString::number(limit);
}

bool Query::fetchPage(bool forward, const Row *anchor, int limit, QVector<Row> *rows)
{
    QVariantMap params = m_conditionParams;
    const QString sql = pageSql(forward, anchor, limit, &params);
    QSqlQuery q(database());
    if (!runSelect(sql, params, &q))
        return false;
    readAll(q, rows);
    return true;
}

bool Query::open()
{
    if (isOpen())
        return true;
    m_error.clear();
    m_errorCode = 0;
    m_rows.clear();
    m_gapBefore = m_gapAfter = false;
    m_firstRead.clear();
    m_lastRead.clear();
    const QString sql = effectiveSql();
    m_paged = setUpPaging(sql);
    QVector<Row> rows;
    if (m_paged && !fetchPage(true, nullptr, m_pageSize, &rows)) {
        if (Transaction::isConnectionLost(m_errorCode))
            return false;
        m_paged = false; // a select paging cannot rewrite is read whole
        rows.clear();
    }
    if (!m_paged) {
        QSqlQuery q(database());
        if (!run(sql, m_conditionParams, nullptr, nullptr, &q))
            return false;
        if (!q.isSelect())
            return fail(QStringLiteral("A instrução não devolve registros."));
        if (!readLayout(q.record())) {
            m_fieldNames.clear();
            m_fieldIndex.clear();
            return false;
        }
        readAll(q, &rows);
    } else {
        m_gapAfter = rows.size() == m_pageSize;
        if (!rows.isEmpty()) {
            m_firstRead = rows.first();
            m_lastRead = rows.last();
        }
    }
    for (const Row &r : std::as_const(rows))
        if (accepts(r))
            m_rows.append(r);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_current);
    // A filter that dropped the whole first page: look further.
    if (m_rows.isEmpty() && m_gapAfter)
        fetchMore();
    return true;
}

void Query::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    m_gapBefore = m_gapAfter = false;
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged(m_current);
}

bool Query::fetchMore()
{
    if (!isOpen() || !m_gapAfter)
        return false;
    const int before = int(m_rows.size());
    while (m_gapAfter && int(m_rows.size()) == before) {
        QVector<Row> page;
        if (!fetchPage(true, m_lastRead.isEmpty() ? nullptr : &m_lastRead, m_pageSize, &page))
            return false;
        m_gapAfter = page.size() == m_pageSize;
        if (page.isEmpty())
            break;
        m_lastRead = page.last();
        if (m_firstRead.isEmpty())
            m_firstRead = page.first();
        QVector<Row> kept;
        for (const Row &r : std::as_const(page))
            if (accepts(r))
                kept.append(r);
        if (kept.isEmpty())
            continue;
        const int first = int(m_rows.size());
        emit rowsAboutToBeInserted(first, first + int(kept.size()) - 1);
        m_rows += kept;
        emit rowsInserted(first, first + int(kept.size()) - 1);
    }
    return int(m_rows.size()) > before;
}

bool Query::fetchBefore()
{
    if (!isOpen() || !m_gapBefore)
        return false;
    const int before = int(m_rows.size());
    while (m_gapBefore && int(m_rows.size()) == before) {
        QVector<Row> page; // nearest first
        if (!fetchPage(false, m_firstRead.isEmpty() ? nullptr : &m_firstRead, m_pageSize, &page))
            return false;
        m_gapBefore = page.size() == m_pageSize;
        if (page.isEmpty())
            break;
        m_firstRead = page.last();
        QVector<Row> kept;
        for (auto it = page.crbegin(); it != page.crend(); ++it)
            if (accepts(*it))
                kept.append(*it);
        if (kept.isEmpty())
            continue;
        const int count = int(kept.size());
        emit rowsAboutToBeInserted(0, count - 1);
        kept += m_rows;
        m_rows = std::move(kept);
        if (m_current >= 0)
            m_current += count;
        if (m_insertAt >= 0)
            m_insertAt += count;
        emit rowsInserted(0, count - 1);
        if (m_current >= 0)
            emit currentChanged(m_current);
    }
    return int(m_rows.size()) > before;
}

bool Query::fetchAll()
{
    while (m_gapAfter)
        if (!fetchMore() && !m_error.isEmpty() && m_gapAfter)
            return false;
    while (m_gapBefore)
        if (!fetchBefore() && !m_error.isEmpty() && m_gapBefore)
            return false;
    return isOpen();
}

void Query::replaceRows(QVector<Row> rows, int current)
{
    m_rows = std::move(rows);
    m_current = current;
    m_eof = m_rows.isEmpty();
    emit rowsReset();
    emit currentChanged(m_current);
}

bool Query::readWindowAround(const Row &row)
{
    const int half = qMax(1, m_pageSize / 2);
    QVector<Row> before, after;
    if (!fetchPage(false, &row, half, &before) || !fetchPage(true, &row, half, &after))
        return false;
    QVector<Row> rows;
    for (auto it = before.crbegin(); it != before.crend(); ++it)
        if (accepts(*it))
            rows.append(*it);
    const int current = int(rows.size());
    rows.append(row);
    for (const Row &r : std::as_const(after))
        if (accepts(r))
            rows.append(r);
    m_gapBefore = before.size() == half;
    m_gapAfter = after.size() == half;
    m_firstRead = before.isEmpty() ? row : before.last();
    m_lastRead = after.isEmpty() ? row : after.last();
    replaceRows(std::move(rows), current);
    return true;
}

bool Query::findOnServer(const QString &condition, const QVariantMap &params, Row *row)
{
    QVariantMap all = m_conditionParams;
    all.insert(params);
    const QString sql = SqlText::withCondition(m_pagedHead, condition) + QStringLiteral("\nORDER BY ")
                        + [this] {
                              QStringList order;
                              for (const Term &t : m_terms)
                                  order << (t.descending ? t.sql + QStringLiteral(" DESC") : t.sql);
                              return order.join(QStringLiteral(", "));
                          }()
                        + QStringLiteral("\nLIMIT 1");
    QSqlQuery q(database());
    if (!runSelect(sql, all, &q))
        return false;
    QVector<Row> rows;
    readAll(q, &rows);
    if (rows.isEmpty())
        return false;
    *row = rows.first();
    return true;
}

QString Query::keyCondition(const Row &row, QVariantMap *params) const
{
    QStringList parts;
    for (int i = 0; i < m_keyFields.size(); ++i) {
        const int col = fieldIndex(m_keyFields.at(i));
        if (col < 0 || col >= row.size())
            return {};
        parts << QStringLiteral("%1 <=> :_r%2").arg(m_columnSql.at(col)).arg(i);
        params->insert(QStringLiteral("_r%1").arg(i), row.at(col));
    }
    return parts.join(QStringLiteral(" AND "));
}

bool Query::refresh()
{
    if (!isOpen())
        return open();
    if (isEditing())
        cancel();
    Row key;
    const int previous = m_current;
    if (const Row *cur = currentData())
        key = *cur;
    m_state = State::Inactive; // reopen without passing through a closed state
    if (!open()) {
        m_rows.clear();
        m_current = -1;
        m_gapBefore = m_gapAfter = false;
        emit stateChanged(m_state);
        emit rowsReset();
        return false;
    }
    if (!key.isEmpty() && !m_keyFields.isEmpty()) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (rowMatchesKey(m_rows.at(i), key)) {
                seek(i);
                return true;
            }
        }
        // Not among the first rows: read around it where it now stands.
        QVariantMap params;
        const QString condition = m_paged && m_gapAfter ? keyCondition(key, &params) : QString();
        Row row;
        if (!condition.isEmpty() && findOnServer(condition, params, &row) && accepts(row))
            return readWindowAround(row);
    }
    if (previous >= 0 && !m_rows.isEmpty())
        seek(qMin(previous, int(m_rows.size()) - 1));
    return true;
}

bool Query::rowMatchesKey(const Row &row, const Row &key) const
{
    for (const QString &f : m_keyFields) {
        const int col = fieldIndex(f);
        if (col < 0 || col >= key.size() || col >= row.size() || row.at(col) != key.at(col))
            return false;
    }
    return true;
}

const Query::Row *Query::currentData() const
{
    if (m_probe)
        return m_probe;
    if (m_current < 0 || m_current >= m_rows.size())
        return nullptr;
    return &m_rows.at(m_current);
}

bool Query::seek(int row)
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (isEditing())
        return fail(QStringLiteral("Há um registro em edição."));
    if (row < 0 || row >= m_rows.size())
        return false;
    m_eof = false;
    if (m_current != row) {
        m_current = row;
        emit currentChanged(row);
    }
    return true;
}

bool Query::first()
{
    if (m_gapBefore && isOpen() && !isEditing()) {
        // The start is not among the rows read: read it again from the top.
        m_state = State::Inactive;
        if (!open()) {
            emit stateChanged(m_state);
            return false;
        }
    }
    m_eof = m_rows.isEmpty();
    return seek(0);
}

bool Query::last()
{
    if (m_gapAfter && isOpen() && !isEditing()) {
        QVector<Row> page; // nearest the end first
        if (!fetchPage(false, nullptr, m_pageSize, &page))
            return false;
        QVector<Row> rows;
        for (auto it = page.crbegin(); it != page.crend(); ++it)
            if (accepts(*it))
                rows.append(*it);
        m_gapAfter = false;
        m_gapBefore = page.size() == m_pageSize;
        m_firstRead = page.isEmpty() ? Row() : page.last();
        m_lastRead = page.isEmpty() ? Row() : page.first();
        replaceRows(std::move(rows), -1);
        if (m_rows.isEmpty())
            fetchBefore();
    }
    m_eof = m_rows.isEmpty();
    return seek(int(m_rows.size()) - 1);
}

bool Query::next()
{
    if (m_current + 1 >= m_rows.size() && !(m_gapAfter && !isEditing() && fetchMore())) {
        m_eof = true;
        return false;
    }
    return seek(m_current + 1);
}

bool Query::prior()
{
    if (m_current == 0 && m_gapBefore && !isEditing())
        fetchBefore();
    return m_current > 0 && seek(m_current - 1);
}

bool Query::locate(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0 || !isOpen())
        return false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant &v = m_rows.at(i).at(col);
        if (v == value || (v.isValid() && value.isValid() && v.toString() == value.toString()))
            return seek(i);
    }
    if (!m_paged || (!m_gapBefore && !m_gapAfter) || isEditing())
        return false;
    Row row;
    if (!findOnServer(m_columnSql.at(col) + QStringLiteral(" <=> :_loc"), {{QStringLiteral("_loc"), value}}, &row)
        || !accepts(row))
        return false;
    return readWindowAround(row);
}

QVariant Query::value(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return {};
    if (isEditing() && !m_probe)
        return m_buffer.value(col);
    const Row *row = currentData();
    return row ? row->value(col) : QVariant();
}

QVariant Query::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QVariant Query::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0)
        return {};
    const Row &r = m_rows.at(row);
    return column < r.size() ? r.at(column) : QVariant();
}

QVariant Query::oldValue(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0 || m_state == State::Insert)
        return {};
    const Row *row = currentData();
    return row ? row->at(col) : QVariant();
}

QString Query::asString(const QString &field) const
{
    return value(field).toString();
}

int Query::asInt(const QString &field) const
{
    const QVariant v = value(field);
    return v.isNull() ? 0 : v.toInt();
}

bool Query::setValue(const QString &field, const QVariant &value)
{
    if (!isEditing())
        return fail(QStringLiteral("O registro não está em edição."));
    const int col = fieldIndex(field);
    if (col < 0)
        return fail(QStringLiteral("Campo '%1' não encontrado.").arg(field));
    if (m_buffer.at(col) == value && m_buffer.at(col).isNull() == value.isNull())
        return true;
    m_buffer[col] = value;
    emit valueChanged(m_fieldNames.at(col));
    return true;
}

bool Query::append()
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (isEditing())
        return fail(QStringLiteral("Há um registro pendente; grave-o ou cancele-o antes."));
    m_buffer = Row(m_fieldNames.size());
    m_insertAt = int(m_rows.size());
    m_unverified = false;
    setState(State::Insert);
    emit currentChanged(m_current);
    return true;
}

bool Query::edit()
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (isEditing())
        return true;
    const Row *row = currentData();
    if (!row)
        return append();
    m_buffer = *row;
    m_unverified = false;
    setState(State::Edit);
    return true;
}

void Query::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_unverified = false;
    setState(State::Browse);
    emit currentChanged(m_current);
}

bool Query::tableInfo(const QString &table, TableInfo *info)
{
    if (table.isEmpty())
        return true;
    const QString key = table.toLower();
    if (!m_tables.contains(key)) {
        TableInfo t;
        QString error;
        int code = 0;
        if (!TableInfo::read(database(), table, &t, &error, &code))
            return fail(error, code);
        m_tables.insert(key, t);
    }
    *info = m_tables.value(key);
    return true;
}

QString Query::matchCondition(const QString &table) const
{
    // Every column of the written table that the row carries, as it was read.
    const TableInfo info = m_tables.value(table.toLower());
    QStringList parts;
    for (auto it = info.types.cbegin(); it != info.types.cend(); ++it) {
        const int col = fieldIndex(it.key());
        if (col < 0)
            continue;
        const QString name = quoted(m_fieldNames.at(col));
        const QString param = u':' + oldPrefix + m_fieldNames.at(col);
        if (info.isFloating(it.key()))
            parts << QStringLiteral("(%1 <=> %2 OR ABS(%1 - %2) <= 0.000001 * GREATEST(1, ABS(%1)))").arg(name, param);
        else
            parts << QStringLiteral("%1 <=> %2").arg(name, param);
    }
    parts.sort(); // one text per table and statement, whatever the hash order
    return parts.join(QStringLiteral(" AND "));
}

bool Query::readRowByKey(const Row &source, Row *row, bool *found)
{
    *found = false;
    QSqlQuery q(database());
    if (!m_refresh.trimmed().isEmpty()) {
        if (!run(m_refresh, {}, &source, &source, &q))
            return false;
        if (!q.next())
            return true;
        *row = source;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const int col = fieldIndex(rec.fieldName(i));
            if (col >= 0)
                (*row)[col] = q.value(i);
        }
        *found = true;
        return true;
    }
    // No refresh statement: the select itself, without the window's condition.
    QVariantMap params;
    const QString condition = keyCondition(source, &params);
    if (condition.isEmpty())
        return fail(QStringLiteral("A consulta não sabe ler o registro novamente."));
    QString head;
    QList<SqlText::OrderTerm> order;
    if (!SqlText::splitOrderBy(m_select, &head, &order))
        head = m_select;
    if (!run(SqlText::withCondition(head, condition), params, nullptr, nullptr, &q))
        return false;
    if (!q.next())
        return true;
    *row = Row(m_fieldNames.size());
    for (int i = 0; i < row->size() && i < q.record().count(); ++i)
        (*row)[i] = q.value(i);
    *found = true;
    return true;
}

bool Query::sameStored(const Row &stored, const Row &written, const QString &table) const
{
    const TableInfo info = m_tables.value(table.toLower());
    for (auto it = info.types.cbegin(); it != info.types.cend(); ++it) {
        const int col = fieldIndex(it.key());
        if (col >= 0 && !sameValue(stored.value(col), written.value(col)))
            return false;
    }
    return true;
}

Query::ReadBack Query::readBack(bool deleting, const Row &written)
{
    QSqlDatabase db = database();
    if (!Transaction::reconnect(db, reconnectWaitMs))
        return ReadBack::Unknown;
    const QString statement = deleting ? m_delete : (m_state == State::Insert ? m_insert : m_update);
    const QString table = SqlText::targetTable(statement);
    Row stored;
    bool found = false;
    if (!readRowByKey(written, &stored, &found))
        return ReadBack::Unknown;
    if (deleting)
        return found ? ReadBack::NotStored : ReadBack::Stored;
    return found && sameStored(stored, written, table) ? ReadBack::Stored : ReadBack::NotStored;
}

void Query::afterConflict(const Row &old)
{
    // Nothing of ours was written: show the row as it is now, or drop it if gone.
    Row fresh;
    bool found = false;
    const bool read = readRowByKey(old, &fresh, &found);
    m_buffer.clear();
    m_state = State::Browse;
    if (m_current >= 0 && m_current < m_rows.size()) {
        if (read && found) {
            m_rows[m_current] = fresh;
            emit rowChanged(m_current);
        } else if (read) {
            dropCurrentRow();
        }
    }
    m_eof = m_rows.isEmpty();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
}

void Query::dropCurrentRow()
{
    const int removed = m_current;
    m_rows.removeAt(removed);
    emit rowRemoved(removed);
    m_current = m_rows.isEmpty() ? -1 : qMin(removed, int(m_rows.size()) - 1);
}

bool Query::post()
{
    if (!isEditing())
        return fail(QStringLiteral("Não há registro em inclusão ou alteração."));
    m_error.clear();
    m_errorCode = 0;
    m_conflict = false;
    if (m_beforePost && !m_beforePost(*this)) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("A gravação foi interrompida.");
        return false;
    }
    const bool inserting = m_state == State::Insert;
    const QString statement = inserting ? m_insert : m_update;
    if (statement.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe gravar este registro."));
    const QString table = SqlText::targetTable(statement);
    TableInfo info;
    if (!tableInfo(table, &info))
        return false;
    // What is sent is what the row holds: text cut to its column.
    for (auto it = info.sizes.cbegin(); it != info.sizes.cend(); ++it) {
        const int col = fieldIndex(it.key());
        if (col >= 0 && m_buffer.at(col).typeId() == QMetaType::QString && m_buffer.at(col).toString().size() > it.value())
            m_buffer[col] = m_buffer.at(col).toString().left(it.value());
    }

    const Row typed = m_buffer;
    const Row old = inserting ? Row() : (currentData() ? *currentData() : Row());
    bool stored = false;
    if (m_unverified) {
        // An earlier attempt lost its link before anyone knew: look before writing again.
        if (readBack(false, m_buffer) == ReadBack::Stored)
            stored = true;
        else if (!database().isOpen())
            return fail(lostUnknown, ServerError::GoneAway);
        m_unverified = false;
    }
    const QString match = inserting ? QString() : matchCondition(table);
    const QString sql = match.isEmpty() ? statement : SqlText::withCondition(statement, match);
    Transaction::Result result;
    result.outcome = Transaction::Outcome::Committed;
    bool conflict = false;
    for (int attempt = 1; !stored; ++attempt) {
        bool assigned = false;
        conflict = false;
        m_buffer = typed;
        result = Transaction::run(database(), [&](Transaction &t) {
            if (inserting && m_keyAssigner) {
                const Row before = m_buffer;
                if (!m_keyAssigner(*this))
                    return t.fail(m_error.isEmpty() ? QStringLiteral("A gravação foi interrompida.") : m_error,
                                  m_errorCode);
                assigned = m_buffer != before;
            }
            QSqlQuery q(database());
            if (!run(sql, {}, &m_buffer, inserting ? nullptr : &old, &q, info.sizes))
                return t.fail(m_error, m_errorCode);
            // Connections count matched rows: none means the row is not as it was read.
            if (!inserting && q.numRowsAffected() == 0) {
                conflict = true;
                return t.fail(changedElsewhere + QStringLiteral("Nada foi gravado; o registro foi lido novamente."));
            }
            return true;
        });
        // Another station took the number just read: read the next one.
        if (!result.ok() && result.code == ServerError::DuplicateKey && assigned && attempt < 5)
            continue;
        break;
    }
    if (!stored && result.outcome == Transaction::Outcome::ConnectionLost) {
        switch (readBack(false, m_buffer)) {
        case ReadBack::Stored:
            stored = true;
            break;
        case ReadBack::NotStored:
            m_buffer = typed;
            return fail(lostNotSaved, result.code);
        case ReadBack::Unknown:
            // The number stays with the row, so the next attempt can look for it.
            m_unverified = true;
            return fail(lostUnknown, result.code);
        }
    } else if (!stored && !result.ok()) {
        if (conflict) {
            m_conflict = true;
            afterConflict(old);
            return fail(result.error);
        }
        m_buffer = typed;
        return fail(result.error, result.code);
    }

    Row row = m_buffer;
    Row fresh;
    bool found = false;
    if (readRowByKey(row, &fresh, &found) && found)
        row = fresh;
    else
        m_error = QStringLiteral("O registro foi gravado, mas não pôde ser lido novamente.");
    int position;
    if (inserting) {
        position = qBound(0, m_insertAt, int(m_rows.size()));
        m_rows.insert(position, row);
    } else {
        position = m_current;
        m_rows[position] = row;
    }
    m_buffer.clear();
    m_state = State::Browse;
    if (!accepts(row)) {
        // The filter decides whether the stored row stays in view.
        m_rows.removeAt(position);
        m_current = m_rows.isEmpty() ? -1 : qMin(position, int(m_rows.size()) - 1);
        emit rowsReset();
    } else {
        m_current = position;
        if (inserting)
            emit rowInserted(position);
        else
            emit rowChanged(position);
    }
    m_eof = m_rows.isEmpty();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
    return true;
}

bool Query::remove()
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    m_conflict = false;
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    const Row *current = currentData();
    if (!current)
        return fail(QStringLiteral("Não há registro para excluir."));
    if (m_delete.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe excluir este registro."));
    const Row old = *current;
    const QString table = SqlText::targetTable(m_delete);
    TableInfo info;
    if (!tableInfo(table, &info))
        return false;
    const QString match = matchCondition(table);
    const QString sql = match.isEmpty() ? m_delete : SqlText::withCondition(m_delete, match);
    bool conflict = false;
    const Transaction::Result result = Transaction::run(database(), [&](Transaction &t) {
        QSqlQuery q(database());
        if (!run(sql, {}, nullptr, &old, &q))
            return t.fail(m_error, m_errorCode);
        if (q.numRowsAffected() == 0) {
            conflict = true;
            return t.fail(changedElsewhere + QStringLiteral("Nada foi excluído; o registro foi lido novamente."));
        }
        return true;
    });
    if (result.outcome == Transaction::Outcome::ConnectionLost) {
        const ReadBack back = readBack(true, old);
        if (back == ReadBack::NotStored)
            return fail(lostNotRemoved, result.code);
        if (back == ReadBack::Unknown)
            return fail(lostUnknown, result.code);
    } else if (!result.ok()) {
        if (conflict) {
            m_conflict = true;
            afterConflict(old);
        }
        return fail(result.error, result.code);
    }
    dropCurrentRow();
    m_eof = m_rows.isEmpty();
    emit currentChanged(m_current);
    return true;
}
