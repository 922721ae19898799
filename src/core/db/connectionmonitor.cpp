#include "core/db/connectionmonitor.h"

#include <QTimer>

ConnectionMonitor::ConnectionMonitor(const QString &connectionName, QObject *parent)
    : QObject(parent), m_context(new QObject), m_timer(new QTimer(m_context)), m_name(connectionName)
{
    qRegisterMetaType<ConnectionCheck::Result>();
    m_thread.setObjectName(QStringLiteral("ConnectionMonitor"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, m_context, [this] { look(); });
    m_context->moveToThread(&m_thread);
}

ConnectionMonitor::~ConnectionMonitor()
{
    stop();
    delete m_context; // its thread has ended
}

void ConnectionMonitor::watch(const Connection::Target &target, qint64 sessionId, int generation)
{
    if (!m_thread.isRunning())
        m_thread.start();
    QMetaObject::invokeMethod(m_context, [this, target, sessionId, generation] {
        if (!m_check)
            m_check = std::make_unique<ConnectionCheck>(m_name);
        m_check->setTarget(target);
        m_check->watch(sessionId, generation);
        m_timer->start();
        look();
    });
}

void ConnectionMonitor::pause()
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(m_context, [this] {
        m_timer->stop();
        if (m_check)
            m_check->setTarget({});
    });
}

void ConnectionMonitor::stop()
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            m_timer->stop();
            m_check.reset(); // its connection belongs to this thread
        },
        Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void ConnectionMonitor::setPeriod(std::chrono::milliseconds period)
{
    const auto ms = int(period.count());
    if (!m_thread.isRunning()) {
        m_timer->setInterval(ms);
        return;
    }
    QMetaObject::invokeMethod(m_context, [this, ms] { m_timer->setInterval(ms); }, Qt::BlockingQueuedConnection);
}

void ConnectionMonitor::waitUntilIdle()
{
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_context, [] {}, Qt::BlockingQueuedConnection);
}

void ConnectionMonitor::look()
{
    if (m_check)
        emit checked(m_check->run());
}
