#include "gui/controls/datagrid.h"

#include "core/db/query.h"
#include "gui/controls/rowindicator.h"

#include <QHeaderView>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>

const QColor DataGrid::activeRowColor(192, 220, 192);

namespace {

// The column titles' header. Qt measures every title again after each reset of the
// rows, though rows change neither the titles nor their font: here the measure is
// kept until one of those changes.
class ColumnHeader : public QHeaderView
{
public:
    explicit ColumnHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
    {
        setSectionsClickable(true); // as the table's own header
        connect(this, &QHeaderView::sectionCountChanged, this, &ColumnHeader::forget);
    }
    QSize sizeHint() const override
    {
        if (!m_hint.isValid())
            m_hint = QHeaderView::sizeHint();
        return m_hint;
    }
    void setModel(QAbstractItemModel *model) override
    {
        if (this->model())
            disconnect(this->model(), &QAbstractItemModel::headerDataChanged, this, &ColumnHeader::forget);
        QHeaderView::setModel(model);
        if (model)
            connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnHeader::forget);
        forget();
    }
    void forget() { m_hint = QSize(); }

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            forget();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize m_hint;
};

} // namespace

DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAlternatingRowColors(true);
    setShowGrid(true);
    setWordWrap(false);
    // The arrows move between rows; Tab goes on to the window's next control.
    setTabKeyNavigation(false);
    // The row indicator marks the current row; numbers would not fit it and say
    // nothing in a list kept in name order.
    setVerticalHeader(new RowIndicator(this));
    setHorizontalHeader(new ColumnHeader(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem); // the scroll value counts rows
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setHighlightSections(false);
    QPalette p = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Highlight, activeRowColor);
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    p.setColor(QPalette::AlternateBase, QColor(240, 246, 240));
    setPalette(p);
}

void DataGrid::setQuery(Query *query)
{
    m_query = query;
    m_model = new QueryModel(query, this);
    setModel(m_model);
    connect(query, &Query::currentChanged, this, &DataGrid::followQuery);
    connect(m_model, &QAbstractItemModel::modelReset, this, &DataGrid::followQuery);
    // At the top of rows read from the middle of a large list, read the page above
    // and keep showing the same rows.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // A row standing alone reads its neighbours itself, a screen on each side.
        if (value != verticalScrollBar()->minimum() || !m_query || !m_query->hasRowsBefore()
            || m_query->isEditing() || m_query->isSettling())
            return;
        const int before = m_query->recordCount();
        if (m_query->fetchBefore())
            verticalScrollBar()->setValue(value + m_query->recordCount() - before);
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                verticalHeader()->viewport()->update();
                if (!m_syncing && current.isValid() && m_query && !m_query->isEditing())
                    m_query->seek(current.row());
            });
}

void DataGrid::setColumns(const QList<QueryModel::Column> &columns)
{
    m_model->setColumns(columns);
    static_cast<ColumnHeader *>(horizontalHeader())->forget(); // new titles
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns.at(i).width);
    followQuery();
}

void DataGrid::followQuery()
{
    if (!m_query || !selectionModel())
        return;
    m_syncing = true;
    const int row = m_query->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        const QModelIndex idx = m_model->index(row, 0);
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    m_syncing = false;
}

void DataGrid::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    if (m_query)
        m_query->setScreenRows(qMax(1, viewport()->height() / verticalHeader()->defaultSectionSize() + 1));
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // The ends of the list, not of the rows read so far.
    const bool control = event->modifiers() & Qt::ControlModifier;
    if (m_query && control && !m_query->isEditing()
        && (event->key() == Qt::Key_End || event->key() == Qt::Key_Home)) {
        if (event->key() == Qt::Key_End)
            m_query->last();
        else
            m_query->first();
        followQuery();
        return;
    }
    QTableView::keyPressEvent(event);
}
