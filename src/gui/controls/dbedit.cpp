#include "gui/controls/dbedit.h"

DBEdit::DBEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::refresh, this, &DBEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBEdit::typed);
    setReadOnly(true);
}

void DBEdit::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBEdit::showField()
{
    setReadOnly(!m_link->isEditing());
    const QString text = m_link->value().toString();
    if (text != QLineEdit::text())
        setText(text);
}

void DBEdit::typed(const QString &text)
{
    QString value = text;
    if (m_upper) {
        value = value.toUpper();
        if (value != text) {
            const int pos = cursorPosition();
            setText(value);
            setCursorPosition(pos);
        }
    }
    m_link->write(value.isEmpty() ? QVariant() : QVariant(value));
}
