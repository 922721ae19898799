#pragma once

#include "gui/controls/fieldlink.h"

#include <QGroupBox>

class QButtonGroup;
class QRadioButton;

// A group of choices bound to a field, each choice with the value it stores.
// A stored value outside the list leaves no choice selected.
class DBRadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit DBRadioGroup(const QString &title, QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    QRadioButton *addChoice(const QString &caption, const QString &value);
    QList<QRadioButton *> choices() const { return m_buttons; }
    int selected() const; // -1 when none
    FieldLink *link() const { return m_link; }

private:
    void showField();
    FieldLink *m_link;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    QStringList m_values;
};
