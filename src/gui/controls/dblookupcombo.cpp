#include "gui/controls/dblookupcombo.h"

DBLookupCombo::DBLookupCombo(QWidget *parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(false);
    setMaxVisibleItems(16);
    connect(m_link, &FieldLink::refresh, this, &DBLookupCombo::showField);
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (m_filling)
            return;
        if (!m_link->isEditing()) {
            showField();
            return;
        }
        m_link->write(itemData(index));
        if (m_list && m_list->isOpen() && !m_list->isEditing())
            m_list->seek(index); // the items are the list's rows, in its order
    });
}

void DBLookupCombo::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBLookupCombo::setList(Query *list, const QString &keyField, const QString &displayField)
{
    if (m_list)
        disconnect(m_list, nullptr, this, nullptr);
    m_list = list;
    m_keyField = keyField;
    m_displayField = displayField;
    connect(list, &Query::rowsReset, this, &DBLookupCombo::fill);
    fill();
}

void DBLookupCombo::fill()
{
    m_filling = true;
    clear();
    m_rowOf.clear();
    // A selector lists every row, not only the first page read.
    if (m_list && m_list->isOpen() && m_list->fetchAll()) {
        for (int row = 0; row < m_list->recordCount(); ++row) {
            const QVariant key = m_list->value(row, m_keyField);
            addItem(m_list->value(row, m_displayField).toString(), key);
            if (!key.isNull() && !m_rowOf.contains(key.toLongLong()))
                m_rowOf.insert(key.toLongLong(), row);
        }
    }
    m_filling = false;
    showField();
}

void DBLookupCombo::showField()
{
    setEnabled(m_link->isEditing());
    const QVariant key = m_link->value();
    // Every change of row or state asks: found by key, not by going down the list.
    const int index = key.isNull() ? -1 : m_rowOf.value(key.toLongLong(), -1);
    m_filling = true;
    setCurrentIndex(index);
    m_filling = false;
    if (index >= 0 && m_list && m_list->isOpen() && !m_list->isEditing() && m_list->currentRow() != index)
        m_list->seek(index);
}
