#include "gui/controls/dbcheckbox.h"

DBCheckBox::DBCheckBox(const QString &text, QWidget *parent)
    : QCheckBox(text, parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::refresh, this, &DBCheckBox::showField);
    connect(this, &QCheckBox::clicked, this, [this](bool ticked) {
        if (!m_link->write(ticked ? m_checked : m_unchecked))
            showField(); // not editing: the box goes back to the stored value
    });
}

void DBCheckBox::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBCheckBox::showField()
{
    Query *q = m_link->query();
    if (q && q->state() == Query::State::Insert && m_link->value().isNull())
        m_link->write(m_unchecked);
    const QString v = m_link->value().toString();
    setChecked(v.compare(m_checked, Qt::CaseInsensitive) == 0);
}
