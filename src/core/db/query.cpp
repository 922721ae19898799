#include "core/db/query.h"

#include "core/db/sqltext.h"
#include "core/money/money.h"
#include "core/money/rate.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <numeric>

namespace {

QString driverText(const QSqlError &error)
{
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.driverText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    return text;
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
    if (isOpen()) {
        applyFilter();
        m_current = m_visible.isEmpty() ? -1 : 0;
        m_eof = m_visible.isEmpty();
        emit rowsReset();
        emit currentChanged(m_current);
    }
}

bool Query::fail(const QString &error)
{
    m_error = error;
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
            return fail(driverText(query->lastError()));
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
        return fail(driverText(query->lastError()));
    return true;
}

bool Query::readRows(QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    m_fieldNames.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < rec.count(); ++i) {
        // A joined column whose name repeats an earlier one gets _1, _2, ...
        QString name = rec.fieldName(i);
        for (int k = 1; m_fieldIndex.contains(name.toLower()); ++k)
            name = rec.fieldName(i) + u'_' + QString::number(k);
        m_fieldNames << name;
        m_fieldIndex.insert(name.toLower(), i);
    }
    for (const QString &field : std::as_const(m_declared)) {
        if (!m_fieldIndex.contains(field.toLower()))
            return fail(QStringLiteral("Campo '%1' não encontrado.").arg(field));
    }
    const int n = rec.count();
    m_rows.clear();
    while (query.next()) {
        Row row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        m_rows.append(std::move(row));
    }
    return true;
}

bool Query::open()
{
    if (isOpen())
        return true;
    m_error.clear();
    QSqlQuery q(database());
    if (!run(effectiveSql(), m_conditionParams, nullptr, nullptr, &q))
        return false;
    if (!q.isSelect())
        return fail(QStringLiteral("A instrução não devolve registros."));
    if (!readRows(q)) {
        m_rows.clear();
        m_fieldNames.clear();
        m_fieldIndex.clear();
        return false;
    }
    applyFilter();
    m_current = m_visible.isEmpty() ? -1 : 0;
    m_eof = m_visible.isEmpty();
    setState(State::Browse);
    emit rowsReset();
    emit currentChanged(m_current);
    return true;
}

void Query::close()
{
    if (!isOpen())
        return;
    m_rows.clear();
    m_visible.clear();
    m_buffer.clear();
    m_current = -1;
    m_eof = true;
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged(m_current);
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
        m_visible.clear();
        m_current = -1;
        emit stateChanged(m_state);
        emit rowsReset();
        return false;
    }
    if (!key.isEmpty() && !m_keyFields.isEmpty()) {
        for (int i = 0; i < m_visible.size(); ++i) {
            if (rowMatchesKey(m_rows.at(m_visible.at(i)), key)) {
                seek(i);
                return true;
            }
        }
    }
    if (previous >= 0 && !m_visible.isEmpty())
        seek(qMin(previous, int(m_visible.size()) - 1));
    return true;
}

bool Query::rowMatchesKey(const Row &row, const Row &key) const
{
    for (const QString &f : m_keyFields) {
        const int col = fieldIndex(f);
        if (col < 0 || col >= key.size() || row.at(col) != key.at(col))
            return false;
    }
    return true;
}

void Query::applyFilter()
{
    QVector<int> all(m_rows.size());
    std::iota(all.begin(), all.end(), 0);
    if (!m_filter) {
        m_visible = all;
        return;
    }
    // The filter reads the row through the usual accessors, so each row is made current in turn.
    const int savedCurrent = m_current;
    const State savedState = m_state;
    m_state = State::Browse;
    m_visible = all;
    QVector<int> accepted;
    for (int i = 0; i < all.size(); ++i) {
        m_current = i;
        if (m_filter(*this))
            accepted.append(all.at(i));
    }
    m_visible = accepted;
    m_state = savedState;
    m_current = savedCurrent;
}

const Query::Row *Query::currentData() const
{
    if (m_current < 0 || m_current >= m_visible.size())
        return nullptr;
    return &m_rows.at(m_visible.at(m_current));
}

bool Query::seek(int row)
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (isEditing())
        return fail(QStringLiteral("Há um registro em edição."));
    if (row < 0 || row >= m_visible.size())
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
    m_eof = m_visible.isEmpty();
    return seek(0);
}

bool Query::last()
{
    m_eof = m_visible.isEmpty();
    return seek(int(m_visible.size()) - 1);
}

bool Query::next()
{
    if (m_current + 1 >= m_visible.size()) {
        m_eof = true;
        return false;
    }
    return seek(m_current + 1);
}

bool Query::prior()
{
    return m_current > 0 && seek(m_current - 1);
}

bool Query::locate(const QString &field, const QVariant &value)
{
    const int col = fieldIndex(field);
    if (col < 0 || !isOpen())
        return false;
    for (int i = 0; i < m_visible.size(); ++i) {
        const QVariant &v = m_rows.at(m_visible.at(i)).at(col);
        if (v == value || (v.isValid() && value.isValid() && v.toString() == value.toString()))
            return seek(i);
    }
    return false;
}

QVariant Query::value(const QString &field) const
{
    const int col = fieldIndex(field);
    if (col < 0)
        return {};
    if (isEditing())
        return m_buffer.value(col);
    const Row *row = currentData();
    return row ? row->at(col) : QVariant();
}

QVariant Query::value(int row, const QString &field) const
{
    return value(row, fieldIndex(field));
}

QVariant Query::value(int row, int column) const
{
    if (row < 0 || row >= m_visible.size() || column < 0)
        return {};
    const Row &r = m_rows.at(m_visible.at(row));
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
    m_insertAt = int(m_visible.size());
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
    setState(State::Edit);
    return true;
}

void Query::cancel()
{
    if (!isEditing())
        return;
    m_buffer.clear();
    setState(State::Browse);
    emit currentChanged(m_current);
}

bool Query::post()
{
    if (!isEditing())
        return fail(QStringLiteral("Não há registro em inclusão ou alteração."));
    m_error.clear();
    if (m_beforePost && !m_beforePost(*this)) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("A gravação foi interrompida.");
        return false;
    }
    const bool inserting = m_state == State::Insert;
    const QString statement = inserting ? m_insert : m_update;
    if (statement.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe gravar este registro."));
    const QString table = SqlText::targetTable(statement).toLower();
    if (!table.isEmpty() && !m_sizes.contains(table)) {
        QString error;
        const auto sizes = textColumnSizes(database(), table, &error);
        if (!error.isEmpty())
            return fail(error);
        m_sizes.insert(table, sizes);
    }
    const Row *old = inserting ? nullptr : currentData();
    QSqlQuery q(database());
    if (!run(statement, {}, &m_buffer, old, &q, m_sizes.value(table)))
        return false;
    // Connections count matched rows, so 0 means the row is gone or its key changed.
    if (!inserting && q.numRowsAffected() == 0)
        return fail(QStringLiteral("O registro não foi encontrado; outro usuário pode tê-lo alterado ou excluído."));

    Row stored = m_buffer;
    refreshRow(stored);
    int visibleRow;
    if (inserting) {
        m_rows.append(stored);
        m_visible.insert(m_insertAt, int(m_rows.size()) - 1);
        visibleRow = m_insertAt;
    } else {
        m_rows[m_visible.at(m_current)] = stored;
        visibleRow = m_current;
    }
    m_buffer.clear();
    m_state = State::Browse;
    // The filter decides whether the stored row stays in view.
    if (m_filter) {
        const int rowIndex = m_visible.at(visibleRow);
        applyFilter();
        const int pos = int(m_visible.indexOf(rowIndex));
        m_current = pos >= 0 ? pos : qMin(visibleRow, int(m_visible.size()) - 1);
        emit rowsReset();
    } else {
        m_current = visibleRow;
        if (inserting)
            emit rowInserted(visibleRow);
        else
            emit rowChanged(visibleRow);
    }
    m_eof = m_visible.isEmpty();
    emit stateChanged(m_state);
    emit currentChanged(m_current);
    return true;
}

bool Query::refreshRow(Row &row)
{
    if (m_refresh.trimmed().isEmpty())
        return true;
    QSqlQuery q(database());
    if (!run(m_refresh, {}, &row, &row, &q))
        return false;
    if (!q.next())
        return false;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) {
        const int col = fieldIndex(rec.fieldName(i));
        if (col >= 0)
            row[col] = q.value(i);
    }
    return true;
}

bool Query::remove()
{
    if (!isOpen())
        return fail(QStringLiteral("A consulta está fechada."));
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    const Row *row = currentData();
    if (!row)
        return fail(QStringLiteral("Não há registro para excluir."));
    if (m_delete.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe excluir este registro."));
    QSqlQuery q(database());
    if (!run(m_delete, {}, nullptr, row, &q))
        return false;
    if (q.numRowsAffected() == 0)
        return fail(QStringLiteral("O registro não foi encontrado; outro usuário pode tê-lo excluído."));
    const int removed = m_current;
    const int rowIndex = m_visible.at(removed);
    m_rows.removeAt(rowIndex);
    m_visible.removeAt(removed);
    for (int &idx : m_visible)
        if (idx > rowIndex)
            --idx;
    emit rowRemoved(removed);
    m_current = m_visible.isEmpty() ? -1 : qMin(removed, int(m_visible.size()) - 1);
    m_eof = m_visible.isEmpty();
    emit currentChanged(m_current);
    return true;
}

QHash<QString, int> Query::textColumnSizes(const QSqlDatabase &db, const QString &table, QString *error)
{
    QHash<QString, int> sizes;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS "
        "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?) "
        "AND CHARACTER_MAXIMUM_LENGTH IS NOT NULL"));
    q.addBindValue(table);
    if (!q.exec()) {
        if (error)
            *error = driverText(q.lastError());
        return sizes;
    }
    while (q.next())
        sizes.insert(q.value(0).toString().toLower(), q.value(1).toInt());
    return sizes;
}
