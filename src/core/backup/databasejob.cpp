#include "core/backup/databasejob.h"

#include <QThread>

DatabaseJob::DatabaseJob(const Connection::Target &target, Work work, QObject *parent)
    : QObject(parent)
    , m_target(target)
    , m_work(std::move(work))
{
}

DatabaseJob::~DatabaseJob()
{
    m_cancel = true;
    if (m_thread) {
        m_thread->wait();
        delete m_thread;
    }
}

Connection::Target DatabaseJob::targetOf(const QSqlDatabase &db)
{
    Connection::Target t;
    t.host = db.hostName();
    t.port = db.port() > 0 ? db.port() : 3306;
    t.database = db.databaseName();
    t.user = db.userName();
    t.password = db.password();
    t.tlsCa = Connection::tlsCaOf(db); // the office's server takes nothing in clear
    return t;
}

void DatabaseJob::start()
{
    if (m_thread)
        return;
    m_thread = QThread::create([this] {
        // A connection belongs to the thread that made it: made, used and removed here.
        const QString name = QStringLiteral("job_%1").arg(quintptr(this), 0, 16);
        QString error;
        bool ok = false;
        {
            QSqlDatabase db = Connection::add(name);
            if (Connection::open(db, m_target, &error))
                ok = m_work(db, *this, &error);
        }
        Connection::remove(name);
        emit finished(ok, error);
    });
    m_thread->start();
}

bool DatabaseJob::isRunning() const
{
    return m_thread && m_thread->isRunning();
}
