#include "gui/controls/dbradiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

DBRadioGroup::DBRadioGroup(const QString &title, QWidget *parent)
    : QGroupBox(title, parent), m_link(new FieldLink(this)), m_group(new QButtonGroup(this))
{
    new QVBoxLayout(this);
    layout()->setContentsMargins(8, 0, 8, 0);
    layout()->setSpacing(0);
    connect(m_link, &FieldLink::refresh, this, &DBRadioGroup::showField);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) {
        if (!m_link->write(m_values.value(id)))
            showField();
    });
}

void DBRadioGroup::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

QRadioButton *DBRadioGroup::addChoice(const QString &caption, const QString &value)
{
    auto *b = new QRadioButton(caption, this);
    m_group->addButton(b, int(m_buttons.size()));
    m_buttons << b;
    m_values << value;
    layout()->addWidget(b);
    showField();
    return b;
}

int DBRadioGroup::selected() const
{
    return m_group->checkedId();
}

void DBRadioGroup::showField()
{
    const QString v = m_link->value().toString();
    const int index = m_link->value().isNull() ? -1 : int(m_values.indexOf(v));
    if (index >= 0) {
        m_buttons.at(index)->setChecked(true);
        return;
    }
    // No choice: an exclusive group cannot be emptied directly.
    m_group->setExclusive(false);
    for (QRadioButton *b : std::as_const(m_buttons))
        b->setChecked(false);
    m_group->setExclusive(true);
}
