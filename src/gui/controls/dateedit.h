#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;

// A date box with a calendar button: dd/mm/yyyy, "00/00/0000" while empty.
class DateEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    static const QString emptyText; // "00/00/0000"

    // What the box shows, "00/00/0000" when nothing was typed.
    QString shownText() const { return displayText(); }
    bool isEmpty() const;
    // Invalid while empty or when what was typed is no date.
    QDate date() const;
    void setDate(const QDate &date); // an invalid date empties the box
    void clearDate() { setDate({}); }

    QAction *calendarAction() const { return m_calendar; }
    // Drops the calendar down under the box; a click on a day fills the box.
    void openCalendar();

private:
    QAction *m_calendar;
};
