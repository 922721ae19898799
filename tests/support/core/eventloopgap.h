#pragma once

#include <QElapsedTimer>
#include <QTimer>

// A beat every 20 ms on the event loop it lives in: the longest time between two
// beats is how long something held the loop (a window waiting on a silent server).
class EventLoopGap
{
public:
    EventLoopGap()
    {
        m_beat.setInterval(20);
        QObject::connect(&m_beat, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_longest = qMax(m_longest, now - m_last);
            m_last = now;
        });
        m_clock.start();
        m_beat.start();
    }

    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 lastBeat() const { return m_last; }
    qint64 longest() const { return m_longest; }
    void stop() { m_beat.stop(); }

private:
    QElapsedTimer m_clock;
    QTimer m_beat;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};
