#pragma once

#include "core/db/querymodel.h"

#include <QTableView>

class Query;

// The browse grid of a record screen: whole-row selection, the current row painted
// money green, alternating row colours. It follows the query's current row and
// moves it when the user picks a row; it never edits. Rows are read as it scrolls.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);
    void setQuery(Query *query);
    void setColumns(const QList<QueryModel::Column> &columns);
    QueryModel *queryModel() const { return m_model; }
    Query *query() const { return m_query; }

    static const QColor activeRowColor;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followQuery();
    Query *m_query = nullptr;
    QueryModel *m_model = nullptr;
    bool m_syncing = false;
};
