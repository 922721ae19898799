#pragma once

#include "gui/controls/fieldlink.h"

#include <QLineEdit>

// A single-line edit bound to a text field; optionally turns what is typed into
// upper case, as names and logins are kept.
class DBEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    void setUpperCase(bool upper) { m_upper = upper; }
    FieldLink *link() const { return m_link; }

private:
    void showField();
    void typed(const QString &text);
    FieldLink *m_link;
    bool m_upper = false;
};
