#include "gui/controls/dbcombobox.h"

#include <QLineEdit>

DBComboBox::DBComboBox(QWidget *parent) : QComboBox(parent), m_link(new FieldLink(this))
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(m_link, &FieldLink::refresh, this, &DBComboBox::showField);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DBComboBox::typed);
    connect(this, &QComboBox::activated, this, [this](int index) { typed(itemText(index)); });
    lineEdit()->setReadOnly(true);
}

void DBComboBox::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBComboBox::setTexts(ToText toText, FromText fromText)
{
    m_toText = std::move(toText);
    m_fromText = std::move(fromText);
    showField();
}

void DBComboBox::showField()
{
    lineEdit()->setReadOnly(!m_link->isEditing());
    m_shown = m_link->value();
    const QString text = m_toText ? m_toText(m_shown) : m_shown.toString();
    if (text != currentText())
        setEditText(text);
}

void DBComboBox::typed(const QString &text)
{
    if (!m_fromText) {
        m_link->write(text.isEmpty() ? QVariant() : QVariant(text));
        return;
    }
    // Judged on the whole text as it stands, so a half-typed word changes nothing.
    const std::optional<QVariant> value = m_fromText(text);
    m_link->write(value ? *value : m_shown);
}
