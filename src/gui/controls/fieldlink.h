#pragma once

#include <QObject>
#include <QPointer>
#include <QVariant>

#include "core/db/query.h"

// What ties a data-aware control to one field of a Query: it tells the control when
// to show the field again and writes the control's value into the row being edited.
class FieldLink : public QObject
{
    Q_OBJECT
public:
    explicit FieldLink(QObject *parent = nullptr) : QObject(parent) {}

    void bind(Query *query, const QString &field);
    Query *query() const { return m_query; }
    QString field() const { return m_field; }
    QVariant value() const { return m_query ? m_query->value(m_field) : QVariant(); }
    bool isEditing() const { return m_query && m_query->isEditing(); }
    // Writes into the row being edited; ignored when the row is not in edit.
    bool write(const QVariant &value);

signals:
    void refresh(); // show the field's value again
    void stateChanged(bool editing);

private:
    QPointer<Query> m_query;
    QString m_field;
    bool m_writing = false;
};
