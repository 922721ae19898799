#include "gui/controls/dbdateedit.h"

#include "core/messages.h"
#include "gui/controls/exitwatcher.h"

#include <QAction>
#include <QFocusEvent>
#include <QTimer>

const QString DBDateEdit::refusal = QStringLiteral("Data Inválida. Informe o dia, o mês e o ano (dd/mm/aaaa).");

DBDateEdit::DBDateEdit(QWidget *parent) : DateEdit(parent), m_link(new FieldLink(this))
{
    connect(m_link, &FieldLink::refresh, this, &DBDateEdit::showField);
    // Typing and the calendar both change the text; what is shown is what is stored.
    connect(this, &QLineEdit::textChanged, this, &DBDateEdit::typed);
    setReadOnly(true);
}

void DBDateEdit::bind(Query *query, const QString &field)
{
    m_link->bind(query, field);
}

void DBDateEdit::showField()
{
    const bool editing = m_link->isEditing();
    setReadOnly(!editing);
    calendarAction()->setEnabled(editing);
    const QDate stored = m_link->value().toDate();
    // Text the user is still typing stays; a stored date or none is shown again.
    if (hasFocus() && editing && !stored.isValid() && !isAcceptable())
        return;
    if (date() != stored || (!stored.isValid() && !isEmpty()))
        setDate(stored);
}

void DBDateEdit::typed()
{
    const QDate d = date();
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
    DateEdit::focusOutEvent(event);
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
