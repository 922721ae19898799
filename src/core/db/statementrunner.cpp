#include "core/db/statementrunner.h"

#include "core/db/connection.h"
#include "core/db/servererror.h"
#include "core/db/sqltext.h"
#include "core/db/statementcache.h"
#include "core/db/transaction.h"
#include "core/text/textlimit.h"
#include "core/money/money.h"
#include "core/money/rate.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString oldPrefix = QStringLiteral("old_");

// Money, rates and decimals go to the server as exact decimal text.
QVariant bindable(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toDecimalText();
    if (v.metaType() == QMetaType::fromType<Rate>())
        return v.value<Rate>().toDecimalText();
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toText();
    return v;
}

bool decimalText(const QString &text)
{
    if (text.isEmpty() || text.size() > 80)
        return false;
    for (const QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'-' && c != u'.')
            return false;
    return true;
}

} // namespace

bool StatementRunner::literal(const QVariant &v, QString *text)
{
    const QMetaType type = v.metaType();
    if (!v.isValid()) {
        *text = QStringLiteral("NULL");
        return true;
    }
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        *text = v.isNull() ? QStringLiteral("NULL") : QString::number(v.toLongLong());
        return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        *text = v.isNull() ? QStringLiteral("NULL") : QString::number(v.toULongLong());
        return true;
    case QMetaType::Bool:
        *text = v.isNull() ? QStringLiteral("NULL") : v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        return true;
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            return false; // bound, so the server says what it makes of it
        *text = QStringLiteral("DATE'") + v.toDate().toString(Qt::ISODate) + u'\'';
        return true;
    default:
        break;
    }
    if (type == QMetaType::fromType<Money>() || type == QMetaType::fromType<Rate>()
        || type == QMetaType::fromType<Decimal>()) {
        // Quoted, as the bound text was: the server reads it exactly as before.
        const QString digits = bindable(v).toString();
        if (!decimalText(digits))
            return false;
        *text = u'\'' + digits + u'\'';
        return true;
    }
    return false;
}

bool StatementRunner::literals(const QVariantHash &values, QHash<QString, QString> *out, QString *refused)
{
    out->clear();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        QString text;
        if (!literal(it.value(), &text)) {
            *refused = it.key();
            return false;
        }
        out->insert(it.key().toLower(), text);
    }
    return true;
}

StatementRunner::StatementRunner(const QString &connectionName, const RowLayout &layout)
    : m_connection(connectionName), m_layout(layout)
{
}

QSqlDatabase StatementRunner::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void StatementRunner::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
}

bool StatementRunner::fail(const QString &error, int code)
{
    m_error = error;
    m_errorCode = code;
    return false;
}

bool StatementRunner::valueOf(const QString &key, const QVariantMap &extra, const RowBinding &row,
                              QVariant *value) const
{
    if (extra.contains(key)) {
        *value = extra.value(key);
    } else if (key.startsWith(oldPrefix) && row.old) {
        const int col = m_layout.indexOf(key.mid(oldPrefix.size()));
        *value = col >= 0 && col < row.old->size() ? row.old->at(col) : QVariant();
    } else if (const int col = row.values ? m_layout.indexOf(key) : -1; col >= 0) {
        *value = row.values->at(col);
    } else if (m_params.contains(key)) {
        *value = m_params.value(key);
    } else if (key.startsWith(oldPrefix) && !row.old) {
        *value = QVariant(); // a new row has no previous key
    } else {
        return false;
    }
    return true;
}

bool StatementRunner::runText(const QSqlDatabase &db, const QString &sql, QSqlQuery *query, QString *error,
                              int *code)
{
    if (code)
        *code = 0;
    if (!db.isOpen()) {
        *error = ServerError::notConnected();
        if (code)
            *code = ServerError::GoneAway;
        return false;
    }
    const Connection::StatementClock clock;
    query->setForwardOnly(true);
    // DECIMAL columns come back as their exact decimal text, never through a double.
    query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (query->exec(sql))
        return true;
    clock.failed(db, Transaction::codeOf(query->lastError()));
    *error = Transaction::textOf(query->lastError());
    if (code)
        *code = Transaction::codeOf(query->lastError());
    return false;
}

bool StatementRunner::run(const QString &sql, const QVariantMap &extra, QSqlQuery *query, const RowBinding &row)
{
    const QSqlDatabase db = database();
    if (!db.isOpen())
        return fail(ServerError::notConnected(), ServerError::GoneAway);
    const SqlText::Prepared prepared = SqlText::prepare(sql);
    // Numbers, dates and amounts are written into the statement: one round trip
    // instead of a reset and an execute of the kept statement. Text is always bound.
    QString direct;
    if (prepared.parameters.isEmpty() || withTypedLiterals(sql, prepared.parameters, extra, row, &direct)) {
        QString error;
        int code = 0;
        return runText(db, prepared.parameters.isEmpty() ? prepared.sql : direct, query, &error, &code)
               || fail(error, code);
    }
    const Connection::StatementClock clock;
    query->setForwardOnly(true);
    query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (StatementCache::take(db, prepared.sql, query)) {
        query->setForwardOnly(true);
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
    } else {
        if (!query->prepare(prepared.sql)) {
            clock.failed(db, Transaction::codeOf(query->lastError()));
            return fail(Transaction::textOf(query->lastError()), Transaction::codeOf(query->lastError()));
        }
        StatementCache::keep(db, prepared.sql, *query);
    }
    int position = 0;
    for (const QString &name : prepared.parameters) {
        const QString key = name.toLower();
        QVariant v;
        if (!valueOf(key, extra, row, &v))
            return fail(QStringLiteral("Parâmetro '%1' sem valor.").arg(name));
        // The server's strict mode refuses text longer than its column: cut it
        // here, at a whole character as the server counts them.
        if (v.typeId() == QMetaType::QString && !key.startsWith(oldPrefix)) {
            const int size = row.sizes.value(key, -1);
            if (size >= 0 && TextLimit::characters(v.toString()) > size)
                v = TextLimit::cut(v.toString(), size);
        }
        query->bindValue(position++, bindable(v));
    }
    const bool ok = query->exec();
    if (!ok) {
        clock.failed(db, Transaction::codeOf(query->lastError()));
        return fail(Transaction::textOf(query->lastError()), Transaction::codeOf(query->lastError()));
    }
    return true;
}

bool StatementRunner::withTypedLiterals(const QString &sql, const QStringList &names, const QVariantMap &extra,
                                         const RowBinding &row, QString *out) const
{
    QHash<QString, QString> literals;
    bool typed = true;
    for (const QString &name : names) {
        const QString key = name.toLower();
        if (literals.contains(key))
            continue;
        QVariant v;
        QString text;
        if (!valueOf(key, extra, row, &v) || !literal(v, &text)) {
            typed = false;
            break;
        }
        literals.insert(key, text);
    }
    if (!typed)
        return false;
    QString missing;
    *out = SqlText::withLiterals(sql, literals, &missing);
    return missing.isEmpty();
}

void StatementRunner::readRows(QSqlQuery &query, QVector<Row> *rows) const
{
    const int n = m_layout.count();
    while (query.next()) {
        Row row(n);
        for (int i = 0; i < n; ++i)
            row[i] = query.value(i);
        rows->append(std::move(row));
    }
}
