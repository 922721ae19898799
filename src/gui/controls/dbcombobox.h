#pragma once

#include "gui/controls/fieldlink.h"

#include <QComboBox>

#include <functional>

// An editable combo box bound to a field. The field may be shown and typed through
// a pair of texts: toText gives what the box shows for a value; fromText turns
// what was typed into a value, or nothing to keep the value the row had when it
// was shown. Without them the text is the value.
class DBComboBox : public QComboBox
{
    Q_OBJECT
public:
    using ToText = std::function<QString(const QVariant &)>;
    using FromText = std::function<std::optional<QVariant>(const QString &)>;

    explicit DBComboBox(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setTexts(ToText toText, FromText fromText);
    FieldLink *link() const { return m_link; }

private:
    void showField();
    void typed(const QString &text);
    FieldLink *m_link;
    ToText m_toText;
    FromText m_fromText;
    QVariant m_shown; // the value as last shown, kept when a text means nothing
};
