#include "gui/controls/dbedit.h"

#include "core/messages.h"
#include "core/text/textlimit.h"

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

void DBEdit::setMaxLength(int characters)
{
    m_maxCharacters = characters;
    // Room for every character to take two UTF-16 units; typed() counts them.
    QLineEdit::setMaxLength(2 * characters);
}

void DBEdit::typed(const QString &text)
{
    QString value = text;
    if (m_maxCharacters > 0 && TextLimit::characters(value) > m_maxCharacters) {
        const int before = TextLimit::characters(m_link->value().toString());
        const int added = TextLimit::characters(value) - before;
        value = TextLimit::cut(value, m_maxCharacters);
        const int pos = qMin(cursorPosition(), int(value.size()));
        setText(value);
        setCursorPosition(pos);
        if (added > 1)
            messages().error(QStringLiteral("O texto foi cortado em %1 caracteres, o máximo deste campo.")
                                 .arg(m_maxCharacters));
    }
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
