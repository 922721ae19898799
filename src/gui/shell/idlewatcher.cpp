#include "gui/shell/idlewatcher.h"

#include "core/access/idleclock.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

IdleWatcher::IdleWatcher(IdleClock *clock, std::function<void()> confirm, QObject *parent)
    : QObject(parent), m_clock(clock), m_confirm(std::move(confirm))
{
    QCoreApplication::instance()->installEventFilter(this);
}

bool IdleWatcher::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseMove:
        if (m_clock->input()) {
            // Counts as open from now, so the input that follows waits for it.
            m_clock->setDialogOpen(true);
            QTimer::singleShot(0, this, [this] { m_confirm(); });
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
