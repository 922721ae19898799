#pragma once

#include "gui/controls/dateedit.h"
#include "gui/controls/fieldlink.h"

// The date box bound to a date field. An empty box stores no date; text that is
// no real date (31/02/2024) is refused with a message when the user moves to
// another field, and the focus stays in the box.
class DBDateEdit : public DateEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    FieldLink *link() const { return m_link; }

    bool isAcceptable() const { return isEmpty() || date().isValid(); }
    // As a save does: false, with the message and the focus back, for a text that
    // is no date.
    bool commit();
    static bool commitAll(QWidget *window);

    static const QString refusal;

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void showField();
    void typed();
    void refuse();
    FieldLink *m_link;
};
