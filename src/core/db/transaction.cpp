#include "core/db/transaction.h"

#include "core/db/connection.h"
#include "core/db/servererror.h"

#include <QHash>
#include <QSqlError>
#include <QThread>
#include <QElapsedTimer>

namespace {

// Open transactions per connection name; the driver has no nesting of its own.
QHash<QString, int> &depths()
{
    static QHash<QString, int> d;
    return d;
}

} // namespace

Transaction::Transaction(const QSqlDatabase &db) : m_db(db)
{
    int &depth = depths()[m_db.connectionName()];
    if (!m_db.isOpen()) {
        // The driver would refuse without a word.
        fail(ServerError::notConnected(), ServerError::GoneAway);
        return;
    }
    if (depth > 0) {
        m_active = true;
        ++depth;
        return;
    }
    const Connection::StatementClock clock;
    if (!m_db.transaction()) {
        clock.failed(m_db, codeOf(m_db.lastError()));
        fail(m_db.lastError());
        return;
    }
    m_outermost = true;
    m_active = true;
    ++depth;
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!m_active)
        return false;
    m_active = false;
    --depths()[m_db.connectionName()];
    if (!m_outermost)
        return true;
    const Connection::StatementClock clock;
    if (m_db.commit())
        return true;
    clock.failed(m_db, codeOf(m_db.lastError()));
    fail(m_db.lastError());
    // A refused commit leaves the server's transaction open: end it.
    m_db.rollback();
    return false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    --depths()[m_db.connectionName()];
    if (m_outermost)
        m_db.rollback();
}

bool Transaction::fail(const QString &text, int code)
{
    m_error = text;
    m_code = code;
    return false;
}

bool Transaction::fail(const QSqlError &error)
{
    return fail(textOf(error), codeOf(error));
}

QString Transaction::textOf(const QSqlError &e)
{
    return ServerError::explain(e);
}

int Transaction::codeOf(const QSqlError &error)
{
    return error.nativeErrorCode().toInt();
}

bool Transaction::isRetryable(int code)
{
    return code == ServerError::Deadlock || code == ServerError::LockWaitTimeout;
}

bool Transaction::isConnectionLost(int code)
{
    using namespace ServerError;
    return code == GoneAway || code == LostDuringQuery || code == LostWithSystemError || code == SocketFailed
           || code == HostUnreachable || code == IdleTimeout;
}

bool Transaction::reconnect(QSqlDatabase db, int waitMs, QString *error)
{
    if (Connection::lostToSilence(db)) {
        // A server that let a statement wait its whole time-out would hold every
        // attempt as long: the window does not wait for it again.
        if (error)
            *error = ServerError::explain(ServerError::LostDuringQuery, {});
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        db.close();
        if (db.open())
            return true;
        if (clock.elapsed() >= waitMs) {
            if (error)
                *error = textOf(db.lastError());
            return false;
        }
        QThread::msleep(200);
    }
}

Transaction::Result Transaction::run(const QSqlDatabase &db, const std::function<bool(Transaction &)> &work,
                                     int attempts)
{
    Result result;
    for (int attempt = 1;; ++attempt) {
        Transaction t(db);
        const bool begun = t.isActive();
        bool ok = begun && work(t);
        if (ok)
            ok = t.commit();
        if (ok) {
            result.outcome = Outcome::Committed;
            result.error.clear();
            result.code = 0;
            return result;
        }
        t.rollback();
        result.error = t.error();
        result.code = t.errorCode();
        if (begun && isConnectionLost(result.code)) {
            // Whatever the moment the link broke, the caller reads back what is
            // stored before it says anything: a driver that reconnects by itself
            // may have run a statement outside the transaction.
            result.outcome = Outcome::ConnectionLost;
            return result;
        }
        result.outcome = Outcome::Failed;
        if (!t.isOutermost() || !isRetryable(result.code) || attempt >= attempts)
            return result;
        QThread::msleep(20 * attempt);
    }
}
