#pragma once

#include "gui/controls/fieldlink.h"

#include <QComboBox>
#include <QHash>
#include <QPointer>

// A selector bound to a code field (the receipt's Empresa or Autonomo) that lists
// a second query by a display column and stores the chosen row's key. Typing the
// first letters picks a row. The list's current row follows the bound code.
class DBLookupCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setList(Query *list, const QString &keyField, const QString &displayField);
    FieldLink *link() const { return m_link; }

private:
    void fill();
    void showField();
    FieldLink *m_link;
    QPointer<Query> m_list;
    QString m_keyField, m_displayField;
    QHash<qlonglong, int> m_rowOf; // the first row of each key, as filled
    bool m_filling = false;
};
