#include "core/db/querymodel.h"

#include "core/db/query.h"

QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    // The query changes its rows only in these few ways; a reset is cheap for a grid.
    auto reset = [this] {
        beginResetModel();
        mapFields();
        endResetModel();
    };
    connect(query, &Query::rowsReset, this, reset);
    connect(query, &Query::rowInserted, this, reset);
    connect(query, &Query::rowRemoved, this, reset);
    connect(query, &Query::rowChanged, this, [this](int row) {
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    // Pages read as the grid scrolls arrive as insertions, so the view keeps its place.
    connect(query, &Query::rowsAboutToBeInserted, this, [this](int first, int last) {
        beginInsertRows({}, first, last);
    });
    connect(query, &Query::rowsInserted, this, [this] { endInsertRows(); });
}

void QueryModel::setColumns(const QList<Column> &columns)
{
    beginResetModel();
    m_columns = columns;
    mapFields();
    endResetModel();
}

void QueryModel::mapFields()
{
    m_fieldIndex.clear();
    for (const Column &c : std::as_const(m_columns))
        m_fieldIndex << m_query->fieldIndex(c.field);
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_query->recordCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    // A row standing alone gets its neighbours around it, not a page below it.
    return !parent.isValid() && m_query->canFetchMore() && !m_query->isSettling();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (!parent.isValid())
        m_query->fetchMore();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const Column &c = m_columns.at(index.column());
    if (role == Qt::DisplayRole) {
        const QVariant v = m_query->value(index.row(), m_fieldIndex.value(index.column(), -1));
        return c.format ? c.format(v) : v.toString();
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment);
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).titleAlignment);
    return {};
}
