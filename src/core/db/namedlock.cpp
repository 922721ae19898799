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

// The program's own names (letters, digits, '_' and '.') go in the statement text:
// one round trip, where a kept statement takes a reset and an execute.
bool plainName(const QString &name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (const QChar c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_' || c == u'.')))
            return false;
    return true;
}

QString named(const QString &name)
{
    return QString(scopedName).replace(u'?', u'\'' + name + u'\'');
}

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
    bool ran;
    if (plainName(m_name)) {
        ran = q.exec(QStringLiteral("SELECT GET_LOCK(%1, %2)").arg(named(m_name)).arg(timeoutSeconds));
    } else {
        // Every save takes it: prepared once per session.
        ran = StatementCache::prepare(m_db, QStringLiteral("SELECT GET_LOCK(%1, ?)").arg(scopedName), &q);
        if (ran) {
            q.addBindValue(m_name);
            q.addBindValue(timeoutSeconds);
            ran = q.exec();
        }
    }
    if (!ran || !q.next()) {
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
    if (plainName(m_name)) {
        q.exec(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(named(m_name)));
    } else {
        if (!StatementCache::prepare(m_db, QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(scopedName), &q))
            return;
        q.addBindValue(m_name);
        q.exec();
    }
    q.finish();
}
