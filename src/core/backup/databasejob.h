#pragma once

#include "core/db/connection.h"

#include <QObject>
#include <QSqlDatabase>

#include <atomic>
#include <functional>

class QThread;

// Long work on the database (backup, restore) on a thread and a connection of its
// own, so the window that started it keeps painting. Progress and the end come
// back as signals on the thread that made the job.
class DatabaseJob : public QObject
{
    Q_OBJECT
public:
    using Work = std::function<bool(QSqlDatabase &db, DatabaseJob &job, QString *error)>;

    DatabaseJob(const Connection::Target &target, Work work, QObject *parent = nullptr);
    ~DatabaseJob() override; // asks the work to stop and waits for it

    void start();
    bool isRunning() const;
    // The work looks at it between rows or statements.
    const std::atomic_bool *cancelFlag() const { return &m_cancel; }
    // Called by the work, on its thread.
    void reportProgress(int current, int count, int percent) { emit progress(current, count, percent); }

    // The connection settings of an open connection, to make another one like it.
    static Connection::Target targetOf(const QSqlDatabase &db);

signals:
    void progress(int current, int count, int percent);
    void finished(bool ok, const QString &error);

private:
    Connection::Target m_target;
    Work m_work;
    QThread *m_thread = nullptr;
    std::atomic_bool m_cancel = false;
};
