#include "gui/controls/dbdateedit.h"

#include "core/messages.h"
#include "gui/controls/exitwatcher.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QPainter>
#include <QTimer>

const QString DBDateEdit::refusal = QStringLiteral("Data Inválida. Informe o dia, o mês e o ano (dd/mm/aaaa).");

namespace {

QIcon calendarIcon()
{
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 11, 11);
    p.fillRect(2, 2, 10, 3, QColor(180, 60, 60));
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            p.fillRect(3 + c * 3, 7 + r * 3, 2, 2, QColor(60, 60, 60));
    return QIcon(pm);
}

QString digitsOf(const QString &text)
{
    QString digits;
    for (QChar c : text)
        if (c.isDigit())
            digits += c;
    return digits;
}

} // namespace

DBDateEdit::DBDateEdit(QWidget *parent) : QLineEdit(parent), m_link(new FieldLink(this))
{
    setInputMask(QStringLiteral("00/00/0000; "));
    m_calendar = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    m_calendar->setToolTip(QStringLiteral("Calendário"));
    connect(m_calendar, &QAction::triggered, this, &DBDateEdit::openCalendar);
    connect(m_link, &FieldLink::refresh, this, &DBDateEdit::showField);
    connect(this, &QLineEdit::textEdited, this, &DBDateEdit::typed);
    setReadOnly(true);
}

void DBDateEdit::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

bool DBDateEdit::isBlank() const
{
    return digitsOf(text()).isEmpty();
}

QDate DBDateEdit::typedDate() const
{
    const QString digits = digitsOf(text());
    if (digits.size() != 8)
        return {};
    return QDate(digits.mid(4, 4).toInt(), digits.mid(2, 2).toInt(), digits.left(2).toInt());
}

void DBDateEdit::showField()
{
    const bool editing = m_link->isEditing();
    setReadOnly(!editing);
    m_calendar->setEnabled(editing);
    const QDate stored = m_link->value().toDate();
    // Text the user is still typing stays; a stored date or none is shown again.
    if (hasFocus() && editing && !stored.isValid() && !isAcceptable())
        return;
    const QString text = stored.isValid() ? stored.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    if (typedDate() != stored || (text.isEmpty() && !isBlank()))
        setText(text);
}

void DBDateEdit::typed()
{
    const QDate d = typedDate();
    m_link->write(d.isValid() ? QVariant(d) : QVariant(QMetaType(QMetaType::QDate)));
}

bool DBDateEdit::commit()
{
    if (!m_link->isEditing() || isAcceptable())
        return true;
    refuse();
    return false;
}

bool DBDateEdit::commitAll(QWidget *window)
{
    for (DBDateEdit *e : window->findChildren<DBDateEdit *>())
        if (e->isVisible() && !e->commit())
            return false;
    return true;
}

void DBDateEdit::refuse()
{
    messages().error(refusal);
    setFocus(Qt::OtherFocusReason);
    selectAll();
}

void DBDateEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    const Qt::FocusReason reason = event->reason();
    if (m_link->isEditing() && !isAcceptable() && ExitWatcher::leftByUser(reason)) {
        // Once the focus has settled: a move to another field is refused and comes
        // back here, as the number edits do; a save refuses the text itself.
        const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
        QTimer::singleShot(0, this, [this, byKeyboard] {
            if (m_link->isEditing() && !isAcceptable() && ExitWatcher::movedToAnotherField(this, byKeyboard))
                refuse();
        });
    }
}

void DBDateEdit::openCalendar()
{
    if (!m_link->isEditing())
        return;
    auto *calendar = new QCalendarWidget(this);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setGridVisible(true);
    const QDate stored = m_link->value().toDate();
    calendar->setSelectedDate(stored.isValid() ? stored : QDate::currentDate());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](const QDate &date) {
        m_link->write(date);
        showField();
        calendar->close();
    });
    calendar->move(mapToGlobal(QPoint(0, height())));
    calendar->show();
}
