#pragma once

#include <QAbstractTableModel>

#include <functional>

class Query;

// A grid's view of a Query: reaches rows by index, so nothing is copied. The rows
// are those the query has read; the view asks for more as it scrolls down.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString field;
        QString title;
        int width = 64;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        Qt::Alignment titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        std::function<QString(const QVariant &)> format; // empty: the text as stored
    };

    explicit QueryModel(Query *query, QObject *parent = nullptr);

    void setColumns(const QList<Column> &columns);
    const QList<Column> &columns() const { return m_columns; }
    Query *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    Query *m_query;
    QList<Column> m_columns;
    QList<int> m_fieldIndex; // per column, in the query's current field list
    void mapFields();
};
