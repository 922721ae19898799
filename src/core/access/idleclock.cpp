#include "core/access/idleclock.h"

#include <QDeadlineTimer>

IdleClock::IdleClock()
    : m_clock([] { return QDeadlineTimer::current(Qt::PreciseTimer).deadline(); })
{
}

void IdleClock::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void IdleClock::start()
{
    m_running = true;
    m_last = m_clock();
}

bool IdleClock::input()
{
    if (!m_running)
        return false;
    const qint64 now = m_clock();
    const bool ask = !m_dialogOpen && now - m_last >= m_limitMs;
    m_last = now;
    return ask;
}
