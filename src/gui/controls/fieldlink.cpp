#include "gui/controls/fieldlink.h"

void FieldLink::bind(Query *query, const QString &field)
{
    if (m_query)
        disconnect(m_query, nullptr, this, nullptr);
    m_query = query;
    m_field = field;
    if (!query)
        return;
    // The query follows every reset of its rows with currentChanged: showing the
    // field on both would do the work twice.
    connect(query, &Query::currentChanged, this, &FieldLink::refresh);
    connect(query, &Query::stateChanged, this, [this](Query::State s) {
        emit stateChanged(s == Query::State::Insert || s == Query::State::Edit);
        emit refresh();
    });
    connect(query, &Query::valueChanged, this, [this](const QString &f) {
        // The control that wrote the value already shows it.
        if (!m_writing && f.compare(m_field, Qt::CaseInsensitive) == 0)
            emit refresh();
    });
    emit refresh();
}

bool FieldLink::write(const QVariant &value)
{
    if (!isEditing())
        return false;
    m_writing = true;
    const bool ok = m_query->setValue(m_field, value);
    m_writing = false;
    return ok;
}
