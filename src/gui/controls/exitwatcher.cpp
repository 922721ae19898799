#include "gui/controls/exitwatcher.h"

#include "gui/controls/dbnumericedit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// The window a control belongs to as the user sees it: its top-level window, or
// the widget an MDI frame holds.
QWidget *formOf(QWidget *w)
{
    for (; w; w = w->parentWidget()) {
        if (w->isWindow() || qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            return w;
    }
    return nullptr;
}

} // namespace

// A press on a speed button or on the window's frame (held while the button is
// down), a box that opened, or another window is not leaving the field; Tab and
// Shift+Tab are, wherever the window's tab order leads.
bool ExitWatcher::movedToAnotherField(QWidget *control, bool byKeyboard)
{
    QWidget *now = QApplication::focusWidget();
    if (!now || now == control || now->window() != control->window())
        return false;
    if (byKeyboard)
        return true;
    QWidget *form = formOf(control);
    return form && form != now && form->isAncestorOf(now);
}

ExitWatcher::ExitWatcher(QWidget *control, std::function<void()> onExit)
    : QObject(control), m_onExit(std::move(onExit))
{
    control->installEventFilter(this);
}

bool ExitWatcher::leftByUser(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::MouseFocusReason
           || reason == Qt::ShortcutFocusReason;
}

void ExitWatcher::watch(QWidget *control, std::function<void()> onExit)
{
    new ExitWatcher(control, std::move(onExit));
}

bool ExitWatcher::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (!leftByUser(reason))
        return false;
    QPointer<QWidget> control = qobject_cast<QWidget *>(watched);
    const bool byKeyboard = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
    QTimer::singleShot(0, this, [this, control, byKeyboard] {
        if (!control || !control->isVisible() || !control->isEnabled() || !movedToAnotherField(control, byKeyboard))
            return;
        // A number the edit refuses is not left: it takes the focus back instead.
        if (auto *number = qobject_cast<DBNumericEdit *>(control.data()); number && !number->isAcceptable())
            return;
        m_onExit();
    });
    return false;
}
