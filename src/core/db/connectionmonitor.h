#pragma once

#include "core/db/connectioncheck.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <memory>

class QTimer;

// Looks at the server once a second on a thread of its own, so that a server that
// stops answering holds that thread and never the windows. Each look is reported
// by checked(), on the thread that owns the monitor.
class ConnectionMonitor : public QObject
{
    Q_OBJECT
public:
    explicit ConnectionMonitor(const QString &connectionName, QObject *parent = nullptr);
    ~ConnectionMonitor() override;

    // What to look at from now on; the next look starts at once.
    void watch(const Connection::Target &target, qint64 sessionId, int generation);
    // Stops looking and lets go of the server, without waiting for a look in progress.
    void pause();
    // Stops looking; waits for a look in progress to end (at most its time-outs).
    void stop();
    bool isRunning() const { return m_thread.isRunning(); }
    // Time between looks: a second for the program; tests make it shorter so they
    // wait for looks rather than for a fixed time.
    void setPeriod(std::chrono::milliseconds period);
    // Returns once a look in progress has ended; its report is then posted to the
    // monitor's owner, and after pause() no other look follows.
    void waitUntilIdle();

signals:
    void checked(const ConnectionCheck::Result &result);

private:
    void look(); // on the monitor's thread

    QThread m_thread;
    QObject *m_context;  // lives on m_thread
    QTimer *m_timer;     // child of m_context
    QString m_name;
    std::unique_ptr<ConnectionCheck> m_check; // used on m_thread only
};
