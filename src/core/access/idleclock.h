#pragma once

#include <QtGlobal>

#include <functional>

// When to ask for the password again: at the first input that follows a pause
// longer than the limit, and never while a login or confirmation is open. The
// clock is given in milliseconds, so tests can move time by hand.
class IdleClock
{
public:
    using Clock = std::function<qint64()>;

    IdleClock(); // the monotonic clock of the machine
    void setClock(Clock clock);
    void setLimitSeconds(int seconds) { m_limitMs = qint64(seconds) * 1000; }
    qint64 limitMs() const { return m_limitMs; }

    // Watching starts (again) now.
    void start();
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }
    void setDialogOpen(bool open) { m_dialogOpen = open; }
    bool isDialogOpen() const { return m_dialogOpen; }

    // A key press or mouse movement: true when it must bring up the confirmation.
    // Every input counts as the last one, whatever the answer.
    bool input();

private:
    Clock m_clock;
    qint64 m_limitMs = 180 * 1000;
    qint64 m_last = 0;
    bool m_running = false;
    bool m_dialogOpen = false;
};
