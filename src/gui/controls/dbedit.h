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
    // The most characters the field takes, counted as the database counts them (an
    // emoji is one). A key at a full field does nothing; a paste that does not
    // fit is cut at a whole character and the user is told.
    void setMaxLength(int characters);
    FieldLink *link() const { return m_link; }

private:
    void showField();
    void typed(const QString &text);
    FieldLink *m_link;
    bool m_upper = false;
    int m_maxCharacters = 0; // none
};
