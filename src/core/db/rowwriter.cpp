#include "core/db/rowwriter.h"

#include "core/db/servererror.h"
#include "core/db/sqltext.h"
#include "core/db/statementrunner.h"
#include "core/money/decimal.h"
#include "core/text/textlimit.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

const QString changedElsewhere = QStringLiteral(
    "Outra estação alterou ou excluiu este registro depois que ele foi lido. ");
const QString lostNotSaved = QStringLiteral(
    "A conexão com o servidor caiu e o registro não foi gravado. Grave novamente.");
const QString lostNotRemoved = QStringLiteral(
    "A conexão com o servidor caiu e o registro não foi excluído.");
const QString lostUnknown = QStringLiteral(
    "A conexão com o servidor caiu e não foi possível saber se a gravação foi feita. "
    "Verifique a conexão e grave novamente: o registro não será gravado duas vezes.");

// How long a write that lost its link waits for the server to come back.
constexpr int reconnectWaitMs = 15000;

// An insert whose fresh key another station keeps taking gives up after this.
constexpr int keyAttempts = 5;

// Whether a value read back is the one written: numbers to the cent (the column
// may round), text without the blanks a fixed column pads with.
bool sameValue(const QVariant &stored, const QVariant &written)
{
    if (stored.isNull() || written.isNull())
        return stored.isNull() == written.isNull();
    if (stored.typeId() == QMetaType::QDate || written.typeId() == QMetaType::QDate)
        return stored.toDate() == written.toDate();
    const bool textual = stored.typeId() == QMetaType::QString && written.typeId() == QMetaType::QString;
    if (!textual) {
        const std::optional<Decimal> x = Decimal::fromVariant(stored);
        const std::optional<Decimal> y = Decimal::fromVariant(written);
        if (x && y)
            return x->rounded(2) == y->rounded(2);
    }
    auto trimmedEnd = [](QString s) {
        while (!s.isEmpty() && s.back() == u' ')
            s.chop(1);
        return s;
    };
    return trimmedEnd(stored.toString()) == trimmedEnd(written.toString());
}

} // namespace

RowWriter::RowWriter(StatementRunner &runner, const RowLayout &layout) : m_runner(runner), m_layout(layout)
{
}

bool RowWriter::fail(const QString &error, int code)
{
    m_error = error;
    m_errorCode = code;
    return false;
}

bool RowWriter::insert(Row *buffer, const KeyAssigner &assignKey)
{
    return write(m_insert, nullptr, buffer, assignKey);
}

bool RowWriter::update(const Row &old, Row *buffer)
{
    return write(m_update, &old, buffer, {});
}

bool RowWriter::write(const QString &statement, const Row *old, Row *buffer, const KeyAssigner &assignKey)
{
    m_conflict = false;
    if (statement.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe gravar este registro."));
    TableInfo info;
    if (!tableInfo(SqlText::targetTable(statement), &info))
        return false;
    if (const QString tooLong = cutToColumns(info, buffer); !tooLong.isEmpty())
        return fail(tooLong);
    const Row typed = *buffer;
    if (m_unverified) {
        // An earlier attempt lost its link before anyone knew: look before writing again.
        const bool stored = readBack(false, info, *buffer) == ReadBack::Stored;
        if (!stored && !m_runner.database().isOpen())
            return fail(lostUnknown, ServerError::GoneAway);
        m_unverified = false;
        if (stored)
            return true;
    }
    const QString match = old ? matchCondition(info) : QString();
    const QString sql = match.isEmpty() ? statement : SqlText::withCondition(statement, match);
    const Transaction::Result result = runWrite(sql, old, info, typed, buffer, assignKey);
    if (result.outcome == Transaction::Outcome::ConnectionLost)
        return afterLostWrite(info, typed, buffer, result.code);
    if (!result.ok()) {
        *buffer = typed;
        return fail(result.error, result.code);
    }
    return true;
}

Transaction::Result RowWriter::runWrite(const QString &sql, const Row *old, const TableInfo &info, const Row &typed,
                                        Row *buffer, const KeyAssigner &assignKey)
{
    const QSqlDatabase db = m_runner.database();
    for (int attempt = 1;; ++attempt) {
        bool assigned = false;
        *buffer = typed;
        const Transaction::Result result = Transaction::run(db, [&](Transaction &t) {
            if (assignKey) {
                const Row before = *buffer;
                QString error;
                int code = 0;
                if (!assignKey(&error, &code))
                    return t.fail(error, code);
                assigned = *buffer != before;
            }
            QSqlQuery q(db);
            if (!m_runner.run(sql, {}, &q, {buffer, old, info.sizes}))
                return t.fail(m_runner.error(), m_runner.errorCode());
            // Connections count matched rows: none means the row is not as it was read.
            if (old && q.numRowsAffected() == 0) {
                m_conflict = true;
                return t.fail(changedElsewhere + QStringLiteral("Nada foi gravado; o registro foi lido novamente."));
            }
            return true;
        });
        // Another station took the number just read: read the next one.
        if (!result.ok() && result.code == ServerError::DuplicateKey && assigned && attempt < keyAttempts)
            continue;
        return result;
    }
}

bool RowWriter::afterLostWrite(const TableInfo &info, const Row &typed, Row *buffer, int code)
{
    switch (readBack(false, info, *buffer)) {
    case ReadBack::Stored:
        return true;
    case ReadBack::NotStored:
        *buffer = typed;
        return fail(lostNotSaved, code);
    case ReadBack::Unknown:
        m_unverified = true;
        return fail(lostUnknown, code);
    }
    return false;
}

bool RowWriter::remove(const Row &old)
{
    m_conflict = false;
    if (m_delete.trimmed().isEmpty())
        return fail(QStringLiteral("A consulta não sabe excluir este registro."));
    TableInfo info;
    if (!tableInfo(SqlText::targetTable(m_delete), &info))
        return false;
    const QString match = matchCondition(info);
    const QString sql = match.isEmpty() ? m_delete : SqlText::withCondition(m_delete, match);
    const QSqlDatabase db = m_runner.database();
    const Transaction::Result result = Transaction::run(db, [&](Transaction &t) {
        QSqlQuery q(db);
        if (!m_runner.run(sql, {}, &q, {nullptr, &old, {}}))
            return t.fail(m_runner.error(), m_runner.errorCode());
        if (q.numRowsAffected() == 0) {
            m_conflict = true;
            return t.fail(changedElsewhere + QStringLiteral("Nada foi excluído; o registro foi lido novamente."));
        }
        return true;
    });
    if (result.outcome == Transaction::Outcome::ConnectionLost) {
        switch (readBack(true, info, old)) {
        case ReadBack::Stored:
            return true;
        case ReadBack::NotStored:
            return fail(lostNotRemoved, result.code);
        case ReadBack::Unknown:
            return fail(lostUnknown, result.code);
        }
    }
    if (!result.ok())
        return fail(result.error, result.code);
    return true;
}

bool RowWriter::tableInfo(const QString &table, TableInfo *info)
{
    if (table.isEmpty())
        return true;
    const QString key = table.toLower();
    if (!m_tables.contains(key)) {
        TableInfo read;
        QString error;
        int code = 0;
        if (!TableInfo::read(m_runner.database(), table, &read, &error, &code))
            return fail(error, code);
        m_tables.insert(key, read);
    }
    *info = m_tables.value(key);
    return true;
}

// What is sent is what the row holds. Columns count characters as the server
// does (code points, an emoji is one); a text longer than its column is refused
// rather than cut, except in a one-character flag column, which keeps the first
// letter of what the program writes there ("False" is "F").
QString RowWriter::cutToColumns(const TableInfo &info, Row *buffer) const
{
    for (auto it = info.sizes.cbegin(); it != info.sizes.cend(); ++it) {
        const int col = m_layout.indexOf(it.key());
        if (col < 0 || buffer->at(col).typeId() != QMetaType::QString)
            continue;
        const QString text = buffer->at(col).toString();
        const int characters = TextLimit::characters(text);
        if (characters <= it.value())
            continue;
        if (it.value() != 1)
            return TextLimit::tooLong(m_layout.name(col), characters, it.value());
        (*buffer)[col] = TextLimit::cut(text, it.value());
    }
    return {};
}

QString RowWriter::matchCondition(const TableInfo &info) const
{
    // Every column of the written table that the row carries, as it was read. A
    // float column gives back a near value of what it holds: near is enough.
    QStringList parts;
    for (auto it = info.types.cbegin(); it != info.types.cend(); ++it) {
        const int col = m_layout.indexOf(it.key());
        if (col < 0)
            continue;
        const QString name = SqlText::quoteName(m_layout.name(col));
        const QString param = QStringLiteral(":old_") + m_layout.name(col);
        if (info.isFloating(it.key()))
            parts << QStringLiteral("(%1 <=> %2 OR ABS(%1 - %2) <= 0.000001 * GREATEST(1, ABS(%1)))").arg(name, param);
        else
            parts << QStringLiteral("%1 <=> %2").arg(name, param);
    }
    parts.sort(); // one text per table and statement, whatever the hash order
    return parts.join(QStringLiteral(" AND "));
}

bool RowWriter::readRow(const Row &source, Row *row, bool *found)
{
    *found = false;
    QSqlQuery q(m_runner.database());
    if (!m_refresh.trimmed().isEmpty()) {
        if (!m_runner.run(m_refresh, {}, &q, {&source, &source, {}}))
            return fail(m_runner.error(), m_runner.errorCode());
        if (!q.next())
            return true;
        *row = source;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            const int col = m_layout.indexOf(rec.fieldName(i));
            if (col >= 0)
                (*row)[col] = q.value(i);
        }
        *found = true;
        return true;
    }
    // No refresh statement: the select itself, without the window's condition.
    QVariantMap params;
    const QString condition = m_layout.keyCondition(source, &params);
    if (condition.isEmpty())
        return fail(QStringLiteral("A consulta não sabe ler o registro novamente."));
    QString head;
    QList<SqlText::OrderTerm> order;
    if (!SqlText::splitOrderBy(m_select, &head, &order))
        head = m_select;
    if (!m_runner.run(SqlText::withCondition(head, condition), params, &q))
        return fail(m_runner.error(), m_runner.errorCode());
    if (!q.next())
        return true;
    *row = Row(m_layout.count());
    for (int i = 0; i < row->size() && i < q.record().count(); ++i)
        (*row)[i] = q.value(i);
    *found = true;
    return true;
}

bool RowWriter::sameStored(const Row &stored, const Row &written, const TableInfo &info) const
{
    for (auto it = info.types.cbegin(); it != info.types.cend(); ++it) {
        const int col = m_layout.indexOf(it.key());
        if (col >= 0 && !sameValue(stored.value(col), written.value(col)))
            return false;
    }
    return true;
}

RowWriter::ReadBack RowWriter::readBack(bool deleting, const TableInfo &info, const Row &written)
{
    if (!Transaction::reconnect(m_runner.database(), reconnectWaitMs))
        return ReadBack::Unknown;
    Row stored;
    bool found = false;
    if (!readRow(written, &stored, &found))
        return ReadBack::Unknown;
    if (deleting)
        return found ? ReadBack::NotStored : ReadBack::Stored;
    return found && sameStored(stored, written, info) ? ReadBack::Stored : ReadBack::NotStored;
}
