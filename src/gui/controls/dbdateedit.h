#pragma once

#include "gui/controls/fieldlink.h"

#include <QDate>
#include <QLineEdit>

class QAction;

// A date edit bound to a date field: dd/mm/yyyy typed over a mask, and a calendar
// button. An empty edit stores no date; text that is no real date (31/02/2024, a
// half-typed year) is refused with a message when the user leaves the edit, and
// the focus stays in it.
class DBDateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DBDateEdit(QWidget *parent = nullptr);
    void bind(Query *query, const QString &field);
    FieldLink *link() const { return m_link; }
    QAction *calendarAction() const { return m_calendar; }

    // The date the text reads as; invalid for an empty or impossible text.
    QDate typedDate() const;
    bool isBlank() const;
    bool isAcceptable() const { return isBlank() || typedDate().isValid(); }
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
    void openCalendar();
    FieldLink *m_link;
    QAction *m_calendar;
};
