#include "core/db/query.h"

#include "core/db/sqltext.h"
#include "core/db/transaction.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

namespace {

QString unreadAfterWrite()
{
    return QStringLiteral("O registro foi gravado, mas não pôde ser lido novamente.");
}

} // namespace

Query::Query(const QString &connectionName, QObject *parent)
    : QObject(parent), m_runner(connectionName, m_layout), m_pager(m_runner, m_layout), m_writer(m_runner, m_layout)
{
}

Query::~Query() = default;

QSqlDatabase Query::database() const
{
    return m_runner.database();
}

void Query::setSql(const QString &select)
{
    m_select = select;
    m_writer.setSelect(select);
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

bool Query::failedStatement()
{
    return fail(m_runner.error(), m_runner.errorCode());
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
    return m_layout.indexOf(field);
}

bool Query::hasDeclaredFields()
{
    for (const QString &field : std::as_const(m_declared)) {
        if (m_layout.indexOf(field) < 0)
            return fail(QStringLiteral("Campo '%1' não encontrado.").arg(field));
    }
    return true;
}

bool Query::readWhole(const QString &sql, QVector<Row> *rows)
{
    QSqlQuery q(database());
    if (!m_runner.run(sql, m_conditionParams, &q))
        return failedStatement();
    if (!q.isSelect())
        return fail(QStringLiteral("A instrução não devolve registros."));
    m_layout.read(q.record());
    if (!hasDeclaredFields()) {
        m_layout.clear();
        return false;
    }
    m_runner.readRows(q, rows);
    return true;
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

QVector<Query::Row> Query::accepted(const QVector<Row> &rows) const
{
    QVector<Row> kept;
    for (const Row &r : rows)
        if (accepts(r))
            kept.append(r);
    return kept;
}

bool Query::open()
{
    if (isOpen())
        return true;
    m_error.clear();
    m_errorCode = 0;
    ++m_generation;
    m_settling = false;
    m_rows.clear();
    m_held.reset();
    m_pager.reset();
    const QString sql = effectiveSql();
    m_paged = m_pager.setUp(sql, m_conditionParams) && hasDeclaredFields();
    QVector<Row> rows;
    if (m_paged && !m_pager.first(&rows)) {
        if (Transaction::isConnectionLost(m_runner.errorCode()))
            return failedStatement();
        m_paged = false; // a select paging cannot rewrite is read whole
        rows.clear();
    }
    if (!m_paged && !readWhole(sql, &rows))
        return false;
    m_rows = accepted(rows);
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_eof = m_rows.isEmpty();
    m_stale = false;
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_current);
    // A filter that dropped the whole first page: look further.
    if (m_rows.isEmpty() && canFetchMore())
        fetchMore();
    return true;
}

void Query::close()
{
    if (!isOpen())
        return;
    ++m_generation;
    m_settling = false;
    m_rows.clear();
    m_buffer.clear();
    m_held.reset();
    m_current = -1;
    m_eof = true;
    m_pager.reset();
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged(m_current);
}

bool Query::fetchMore()
{
    if (!isOpen() || !canFetchMore())
        return false;
    const int before = int(m_rows.size());
    while (canFetchMore() && int(m_rows.size()) == before) {
        QVector<Row> page;
        if (!m_pager.next(&page))
            return failedStatement();
        const QVector<Row> kept = accepted(page);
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
    if (!isOpen() || !hasRowsBefore())
        return false;
    const int before = int(m_rows.size());
    while (hasRowsBefore() && int(m_rows.size()) == before) {
        QVector<Row> page;
        if (!m_pager.previous(&page))
            return failedStatement();
        QVector<Row> kept = accepted(page);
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
    while (canFetchMore())
        if (!fetchMore() && !m_error.isEmpty() && canFetchMore())
            return false;
    while (hasRowsBefore())
        if (!fetchBefore() && !m_error.isEmpty() && hasRowsBefore())
            return false;
    return isOpen();
}

void Query::replaceRows(QVector<Row> rows, int current, bool settling)
{
    ++m_generation;
    // Known before the views hear of the rows: a view asks for more at once when
    // the current row is the last one.
    m_settling = settling;
    m_rows = std::move(rows);
    m_current = current;
    m_eof = m_rows.isEmpty();
    emit rowsReset();
    emit currentChanged(m_current);
}

bool Query::readWindowAround(const Row &row)
{
    QVector<Row> before, after;
    if (!m_pager.around(row, &before, &after))
        return failedStatement();
    QVector<Row> rows = accepted(before);
    const int current = int(rows.size());
    rows.append(row);
    rows += accepted(after);
    replaceRows(std::move(rows), current);
    return true;
}

void Query::standAlone(const Row &row)
{
    m_pager.standOn(row);
    replaceRows({row}, 0, true);
    QTimer::singleShot(0, this, [this, generation = m_generation] { settle(generation); });
}

void Query::settle(quint64 generation)
{
    // Rows read or replaced meanwhile, or a row being written: the list reads on as
    // it scrolls, from the row alone.
    if (!m_settling || generation != m_generation || m_rows.size() != 1 || isEditing()) {
        if (generation == m_generation)
            m_settling = false;
        return;
    }
    const Row row = m_rows.first();
    if (!readWindowAround(row))
        m_settling = false; // said by lastError(); the row stays, its neighbours read as the list scrolls
}

// What refresh() puts back when the rows cannot be read again.
struct Query::Snapshot
{
    QVector<Row> rows;
    int current;
    bool eof;
    bool paged;
    RowLayout layout;
    KeysetPager pager;
};

void Query::restore(const Snapshot &snapshot)
{
    ++m_generation;
    m_settling = false;
    m_rows = snapshot.rows;
    m_current = snapshot.current;
    m_eof = snapshot.eof;
    m_paged = snapshot.paged;
    m_layout = snapshot.layout;
    m_pager = snapshot.pager;
    m_stale = true;
    m_state = State::Browse;
    emit rowsReset();
    emit currentChanged(m_current);
}

bool Query::refresh()
{
    if (!isOpen())
        return open();
    if (isEditing())
        cancel();
    const Snapshot before{m_rows, m_current, m_eof, m_paged, m_layout, m_pager};
    Row key;
    if (const Row *cur = currentData())
        key = *cur;
    m_state = State::Inactive; // reopen without passing through a closed state
    // A lost link keeps the rows as they were read and the same row current: a
    // list never jumps to another row, nor empties, because it could not be read.
    if (!open()) {
        const QString error = m_error;
        const int code = m_errorCode;
        restore(before);
        return fail(error, code);
    }
    m_stale = false;
    if (!key.isEmpty() && !m_layout.keyFields().isEmpty()) {
        for (int i = 0; i < m_rows.size(); ++i) {
            if (m_layout.sameKey(m_rows.at(i), key)) {
                seek(i);
                return true;
            }
        }
        // Not among the first rows: read around it where it now stands.
        QVariantMap params;
        const QString condition = m_paged && canFetchMore() ? m_layout.keyCondition(key, &params) : QString();
        Row row;
        bool found = false;
        if (!condition.isEmpty()) {
            const bool read = m_pager.find(condition, params, &row, &found, true)
                              && (!found || !accepts(row) || readWindowAround(row));
            if (!read) {
                failedStatement();
                const QString error = m_error;
                const int code = m_errorCode;
                restore(before);
                return fail(error, code);
            }
            if (found && accepts(row))
                return true;
        }
    }
    if (before.current >= 0 && !m_rows.isEmpty())
        seek(qMin(before.current, int(m_rows.size()) - 1));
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
    if (hasRowsBefore() && isOpen() && !isEditing()) {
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
    if (canFetchMore() && isOpen() && !isEditing()) {
        QVector<Row> page;
        if (!m_pager.last(&page))
            return failedStatement();
        replaceRows(accepted(page), -1);
        if (m_rows.isEmpty())
            fetchBefore();
    }
    m_eof = m_rows.isEmpty();
    return seek(int(m_rows.size()) - 1);
}

bool Query::next()
{
    if (m_current + 1 >= m_rows.size() && !(canFetchMore() && !isEditing() && fetchMore())) {
        m_eof = true;
        return false;
    }
    return seek(m_current + 1);
}

bool Query::prior()
{
    if (m_current == 0 && hasRowsBefore() && !isEditing())
        fetchBefore();
    return m_current > 0 && seek(m_current - 1);
}

bool Query::locate(const QString &field, const QVariant &value, Around around)
{
    const int col = fieldIndex(field);
    if (col < 0 || !isOpen())
        return false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const QVariant &v = m_rows.at(i).at(col);
        if (v == value || (v.isValid() && value.isValid() && v.toString() == value.toString()))
            return seek(i);
    }
    if (!m_paged || (!hasRowsBefore() && !canFetchMore()) || isEditing())
        return false;
    Row row;
    bool found = false;
    const bool byKey = m_layout.keyFields().size() == 1
                       && m_layout.keyFields().first().compare(m_layout.name(col), Qt::CaseInsensitive) == 0;
    if (!m_pager.find(m_layout.columnSql(col) + QStringLiteral(" <=> :_loc"), {{QStringLiteral("_loc"), value}}, &row,
                      &found, byKey))
        return failedStatement();
    if (!found || !accepts(row))
        return false;
    if (around == Around::Later) {
        standAlone(row);
        return true;
    }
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
    emit valueChanged(m_layout.name(col));
    return true;
}

bool Query::append()
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (isEditing())
        return fail(QStringLiteral("Há um registro pendente; grave-o ou cancele-o antes."));
    m_buffer = Row(m_layout.count());
    m_insertAt = int(m_rows.size());
    m_writer.forgetLostWrite();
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
    m_writer.forgetLostWrite();
    setState(State::Edit);
    return true;
}

void Query::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    m_writer.forgetLostWrite();
    setState(State::Browse);
    emit currentChanged(m_current);
}

RowWriter::KeyAssigner Query::keyAssigner()
{
    if (!m_keyAssigner)
        return {};
    return [this](QString *error, int *code) {
        if (m_keyAssigner(*this))
            return true;
        *error = m_error.isEmpty() ? QStringLiteral("A gravação foi interrompida.") : m_error;
        *code = m_errorCode;
        return false;
    };
}

bool Query::write(bool *inserting)
{
    if (!isEditing())
        return fail(QStringLiteral("Não há registro em inclusão ou alteração."));
    m_error.clear();
    m_errorCode = 0;
    m_conflict = false;
    m_held.reset();
    if (m_beforePost && !m_beforePost(*this)) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("A gravação foi interrompida.");
        return false;
    }
    *inserting = m_state == State::Insert;
    const Row old = *inserting ? Row() : (currentData() ? *currentData() : Row());
    const bool written = *inserting ? m_writer.insert(&m_buffer, keyAssigner()) : m_writer.update(old, &m_buffer);
    if (!written)
        return writeFailed(old);
    return true;
}

bool Query::post()
{
    bool inserting = false;
    if (!write(&inserting))
        return false;
    placeWrittenRow(inserting);
    return true;
}

bool Query::postHeld()
{
    bool inserting = false;
    if (!write(&inserting))
        return false;
    // Browsing again, quietly: the views hear of it when the row is placed.
    m_held = m_buffer;
    m_heldInserting = inserting;
    m_buffer.clear();
    m_state = State::Browse;
    return true;
}

QVariant Query::heldValue(const QString &field) const
{
    const int col = fieldIndex(field);
    return m_held && col >= 0 ? m_held->value(col) : QVariant();
}

void Query::placeHeld(Place place)
{
    if (!m_held)
        return;
    Row row = *m_held;
    const bool inserting = m_heldInserting;
    m_held.reset();
    const bool beyond = inserting && m_paged && m_pager.positionOf(row, m_rows) < 0;
    if (beyond && place == Place::InOrder) {
        // Beyond the rows read: its page brings it when the list gets there.
        emit stateChanged(m_state);
        emit currentChanged(m_current);
        return;
    }
    Row fresh;
    bool found = false;
    // Read through the list's own select: a row its condition leaves out is not shown.
    QVariantMap params;
    const QString key = m_paged ? m_layout.keyCondition(row, &params) : QString();
    const bool read = key.isEmpty() ? m_writer.readRow(row, &fresh, &found) : m_pager.find(key, params, &fresh, &found, true);
    if (!read) {
        // Shown as written (or not at all); the list is read again when the link is back.
        m_error = unreadAfterWrite();
        m_errorCode = key.isEmpty() ? m_writer.errorCode() : m_runner.errorCode();
        m_stale = true;
    }
    if (beyond) {
        if (read && found && accepts(fresh))
            standAlone(fresh);
        else
            emit currentChanged(m_current);
        emit stateChanged(m_state);
        return;
    }
    if (read && found)
        row = fresh;
    const bool inList = key.isEmpty() || !read || found;
    // A new row stands where the order puts it among the rows read; one that sorts
    // beyond them is read with its page when the list gets there.
    int position = -1;
    if (inList && inserting)
        position = m_paged ? m_pager.positionOf(row, m_rows) : int(m_rows.size());
    else if (inList)
        position = m_current;
    else if (!inserting && m_current >= 0)
        dropCurrentRow(); // altered out of the list
    if (position < 0) {
        m_eof = m_rows.isEmpty();
        emit stateChanged(m_state);
        emit currentChanged(m_current);
        return;
    }
    placeRow(std::move(row), inserting, position);
}

bool Query::writeFailed(const Row &old)
{
    const QString error = m_writer.error();
    const int code = m_writer.errorCode();
    if (m_writer.conflicted()) {
        m_conflict = true;
        afterConflict(old);
    }
    return fail(error, code);
}

// The row as the server stored it takes the written one's place.
void Query::placeWrittenRow(bool inserting)
{
    Row row = m_buffer;
    Row fresh;
    bool found = false;
    if (m_writer.readRow(row, &fresh, &found) && found)
        row = fresh;
    else
        m_error = unreadAfterWrite();
    placeRow(std::move(row), inserting, inserting ? qBound(0, m_insertAt, int(m_rows.size())) : m_current);
}

void Query::placeRow(Row row, bool inserting, int position)
{
    if (inserting)
        m_rows.insert(position, row);
    else
        m_rows[position] = row;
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
}

void Query::afterConflict(const Row &old)
{
    // Nothing of ours was written: show the row as it is now, or drop it if gone.
    Row fresh;
    bool found = false;
    const bool read = m_writer.readRow(old, &fresh, &found);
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
    const Row old = *current;
    if (!m_writer.remove(old))
        return writeFailed(old);
    dropCurrentRow();
    m_eof = m_rows.isEmpty();
    emit currentChanged(m_current);
    return true;
}
