#include "gui/controls/dateedit.h"

#include "gui/controls/toolicons.h"

#include <QAction>
#include <QCalendarWidget>
#include <QLocale>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

const QString DateEdit::emptyText = u"00/00/0000"_s;

DateEdit::DateEdit(QWidget *parent)
    : QLineEdit(parent)
{
    // The zeros are the mask's blanks: an empty box shows 00/00/0000.
    setInputMask(u"99/99/9999;0"_s);
    m_calendar = addAction(ToolIcons::calendar(), QLineEdit::TrailingPosition);
    m_calendar->setObjectName(u"calendarAction"_s);
    m_calendar->setToolTip(u"Calendário"_s);
    connect(m_calendar, &QAction::triggered, this, &DateEdit::openCalendar);
}

bool DateEdit::isEmpty() const
{
    return displayText() == emptyText;
}

QDate DateEdit::date() const
{
    // Read by hand: every change of row asks, and a format-driven reading parses its
    // format each time.
    const QString text = displayText();
    if (text.size() != 10 || text.at(2) != u'/' || text.at(5) != u'/')
        return {};
    const auto number = [&](int from, int length) {
        int n = 0;
        for (int i = from; i < from + length; ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            n = n * 10 + (c - u'0');
        }
        return n;
    };
    const int day = number(0, 2), month = number(3, 2), year = number(6, 4);
    if (day < 0 || month < 0 || year <= 0)
        return {};
    return QDate(year, month, day); // invalid for a day the month lacks
}

void DateEdit::setDate(const QDate &date)
{
    setText(date.isValid() ? date.toString(u"dd/MM/yyyy"_s) : QString());
}

void DateEdit::openCalendar()
{
    auto *popup = new QWidget(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setObjectName(u"calendarPopup"_s);
    auto *calendar = new QCalendarWidget(popup);
    calendar->setObjectName(u"calendar"_s);
    calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    calendar->setGridVisible(true);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setSelectedDate(date().isValid() ? date() : QDate::currentDate());
    auto *layout = new QVBoxLayout(popup);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(calendar);
    connect(calendar, &QCalendarWidget::clicked, this, [this, popup](const QDate &day) {
        setDate(day);
        popup->close();
        setFocus();
    });
    connect(calendar, &QCalendarWidget::activated, calendar, &QCalendarWidget::clicked);
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    calendar->setFocus();
}
