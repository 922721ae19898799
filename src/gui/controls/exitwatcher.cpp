#include "gui/controls/exitwatcher.h"

#include <QFocusEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

ExitWatcher::ExitWatcher(QWidget *control, std::function<void()> onExit)
    : QObject(control), m_onExit(std::move(onExit))
{
    control->installEventFilter(this);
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
    if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason
        && reason != Qt::MouseFocusReason && reason != Qt::ShortcutFocusReason)
        return false;
    QPointer<QWidget> control = qobject_cast<QWidget *>(watched);
    QTimer::singleShot(0, this, [this, control] {
        if (control && control->isVisible() && control->isEnabled())
            m_onExit();
    });
    return false;
}
