#include "core/db/connectioncheck.h"

#include "core/db/transaction.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

ConnectionCheck::ConnectionCheck(const QString &connectionName) : m_name(connectionName)
{
    Connection::add(m_name);
}

ConnectionCheck::~ConnectionCheck()
{
    Connection::remove(m_name);
}

void ConnectionCheck::setTarget(const Connection::Target &target)
{
    if (target.sameServerAndLogin(m_target) && target.readTimeout == m_target.readTimeout)
        return;
    m_target = target;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (db.isOpen())
        db.close();
}

void ConnectionCheck::watch(qint64 sessionId, int generation)
{
    m_session = sessionId;
    m_generation = generation;
    m_sessionGone = false;
}

ConnectionCheck::Probe ConnectionCheck::probe(Result &r)
{
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.isOpen() && !Connection::open(db, m_target, &r.error)) {
        m_sessionGone = true;
        return Probe::Failed;
    }
    QSqlQuery q(db);
    // A session of the same login is listed without any special right.
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(m_session))
        || !q.next()) {
        r.error = Connection::explain(q.lastError(), m_target);
        db.close();
        m_sessionGone = true;
        return Probe::Lost;
    }
    r.answers = true;
    r.sessionAlive = !m_sessionGone && (m_session < 0 || q.value(0).toInt() > 0);
    if (q.exec(QStringLiteral("SELECT Configuracao FROM parametros LIMIT 1"))) {
        r.modeRead = true;
        if (q.next())
            r.configuracao = q.value(0).toString();
    } else {
        r.error = Transaction::textOf(q.lastError());
        if (Transaction::isConnectionLost(Transaction::codeOf(q.lastError()))) {
            r.answers = false;
            r.sessionAlive = false;
            db.close();
            m_sessionGone = true;
        }
    }
    return Probe::Ok;
}

ConnectionCheck::Result ConnectionCheck::run()
{
    Result r;
    r.generation = m_generation;
    if (m_target.host.isEmpty() && m_target.database.isEmpty())
        return r;
    QElapsedTimer clock;
    clock.start();
    const bool wasOpen = QSqlDatabase::database(m_name, false).isOpen();
    if (probe(r) == Probe::Lost && wasOpen && clock.elapsed() < m_target.readTimeout * 500) {
        // A connection that broke at once (the server was restarted) is opened again
        // now; one that timed out is not given a second wait.
        r = Result();
        r.generation = m_generation;
        probe(r);
    }
    return r;
}
