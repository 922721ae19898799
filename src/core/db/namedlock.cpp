#include "core/db/namedlock.h"

#include "core/db/connection.h"
#include "core/db/servererror.h"
#include "core/db/statementcache.h"
#include "core/db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Lock names are server-wide and at most 64 characters long.
const QString scopedName = QStringLiteral("LEFT(CONCAT(DATABASE(), '.', ?), 64)");

} // namespace

NamedLock::NamedLock(const QSqlDatabase &db, const QString &name, int timeoutSeconds)
    : m_db(db), m_name(name)
{
    if (!m_db.isOpen()) {
        m_error = ServerError::notConnected();
        return;
    }
    QSqlQuery q(m_db);
    const Connection::StatementClock clock;
    // Every save takes it: prepared once per session.
    const bool prepared = StatementCache::prepare(m_db, QStringLiteral("SELECT GET_LOCK(%1, ?)").arg(scopedName), &q);
    if (prepared) {
        q.addBindValue(m_name);
        q.addBindValue(timeoutSeconds);
    }
    if (!prepared || !q.exec() || !q.next()) {
        clock.failed(m_db, Transaction::codeOf(q.lastError()));
        m_error = ServerError::explain(q.lastError());
        if (m_error.isEmpty())
            m_error = ServerError::notConnected();
        return;
    }
    m_held = !q.value(0).isNull() && q.value(0).toInt() == 1;
    q.finish();
    if (!m_held)
        m_error = QStringLiteral("Outro posto de trabalho está gravando; tente novamente em instantes.");
}

NamedLock::~NamedLock()
{
    if (!m_held)
        return;
    QSqlQuery q(m_db);
    // A lost connection releases it on the server anyway.
    if (!StatementCache::prepare(m_db, QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(scopedName), &q))
        return;
    q.addBindValue(m_name);
    q.exec();
    q.finish();
}
