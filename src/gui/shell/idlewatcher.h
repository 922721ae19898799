#pragma once

#include <QObject>

#include <functional>

class IdleClock;

// Watches every key press and mouse movement of the program and tells the idle
// clock; when the clock says the pause was too long, the input that ended it is
// swallowed and the confirmation is asked for, once the event is done with.
class IdleWatcher : public QObject
{
    Q_OBJECT
public:
    IdleWatcher(IdleClock *clock, std::function<void()> confirm, QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    IdleClock *m_clock;
    std::function<void()> m_confirm;
};
