#include "core/taxes/taxtables.h"

#include "core/db/taxtablesupgrade.h"
#include "core/db/statementrunner.h"
#include "core/db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

const QString &table()
{
    return TaxTablesUpgrade::table;
}

QString columnList()
{
    return TaxTablesUpgrade::columns().join(u", "_s);
}

bool run(QSqlQuery &q, const QString &sql, const QVariantMap &params, QString *error)
{
    q.setForwardOnly(true);
    // DECIMAL columns come back as their exact text.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql)) {
        *error = Transaction::textOf(q.lastError());
        return false;
    }
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(u':' + it.key(), it.value());
    if (!q.exec()) {
        *error = Transaction::textOf(q.lastError());
        return false;
    }
    return true;
}

TaxTable fromRecord(const QSqlQuery &q)
{
    TaxTable t;
    const QSqlRecord rec = q.record();
    for (const QString &c : TaxTablesUpgrade::columns()) {
        const int i = rec.indexOf(c);
        t.values.insert(c, i >= 0 ? q.value(i) : QVariant());
    }
    const int v = rec.indexOf(u"Vigencia"_s);
    if (v >= 0)
        t.vigencia = q.value(v).toDate();
    return t;
}

QString dmy(const QDate &d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

} // namespace

bool TaxTables::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool TaxTables::readOne(const QString &sql, const QVariantMap &params, TaxTable *out, bool *found)
{
    QSqlQuery q(m_db);
    if (!run(q, sql, params, &m_error))
        return false;
    *found = q.next();
    if (*found)
        *out = fromRecord(q);
    return true;
}

TaxTables::ChoiceSql TaxTables::choiceSql(const QDate &date)
{
    // The date goes in the text.
    QString day;
    StatementRunner::literal(date.isValid() ? date : QDate::currentDate(), &day);
    return choiceSql(day);
}

TaxTables::ChoiceSql TaxTables::choiceSql(const QString &day)
{
    // The table in force, else the oldest, else the parameters row of a database
    // without tables by date: single rows found by key, which the server plans and
    // reads faster than a union of sorted picks.
    ChoiceSql sql;
    sql.columns = u"CASE WHEN T.Vigencia IS NOT NULL THEN IF(T.Vigencia <= %1, 0, 1) "
                  u"WHEN P.Registro IS NOT NULL THEN 2 END AS Pick, T.Vigencia"_s.arg(day);
    for (const QString &c : TaxTablesUpgrade::columns())
        sql.columns += u", IF(T.Vigencia IS NULL, P.%1, T.%1) AS %1"_s.arg(c);
    sql.joins = u"LEFT JOIN parametros AS P ON P.Registro = (SELECT MIN(Registro) FROM parametros) "
                u"LEFT JOIN %1 AS T ON T.Vigencia = COALESCE((SELECT MAX(Vigencia) FROM %1 WHERE Vigencia <= %2), "
                u"(SELECT MIN(Vigencia) FROM %1))"_s.arg(table(), day);
    return sql;
}

void TaxTables::readChoice(const std::function<QVariant(int)> &value, TaxTableChoice *choice)
{
    *choice = {};
    const QVariant pick = value(0);
    if (pick.isNull())
        return; // nothing to compute with: the calculation sees empty values
    const QStringList &columns = TaxTablesUpgrade::columns();
    for (int i = 0; i < columns.size(); ++i)
        choice->table.values.insert(columns.at(i), value(i + 2));
    choice->table.vigencia = pick.toInt() == 2 ? QDate() : value(1).toDate();
    choice->beforeOldest = pick.toInt() == 1;
}

bool TaxTables::choose(const QDate &date, TaxTableChoice *choice)
{
    m_error.clear();
    *choice = {};
    QSqlQuery q(m_db);
    const ChoiceSql sql = choiceSql(date);
    if (!StatementRunner::runText(m_db, u"SELECT "_s + sql.columns + u" FROM (SELECT 1 AS Um) AS U "_s + sql.joins, &q,
                                  &m_error))
        return false;
    // By position, as the statement lists them: a record() per save costs more than the read.
    if (q.next())
        readChoice([&](int i) { return q.value(i); }, choice);
    q.finish();
    return true;
}

bool TaxTables::dates(QList<QDate> *out)
{
    m_error.clear();
    out->clear();
    QSqlQuery q(m_db);
    if (!run(q, u"SELECT Vigencia FROM %1 ORDER BY Vigencia DESC"_s.arg(table()), {}, &m_error))
        return false;
    while (q.next())
        out->append(q.value(0).toDate());
    return true;
}

bool TaxTables::load(const QDate &vigencia, TaxTable *out)
{
    m_error.clear();
    bool found = false;
    if (!readOne(u"SELECT Vigencia, %1 FROM %2 WHERE Vigencia = :v"_s.arg(columnList(), table()),
                 {{u"v"_s, vigencia}}, out, &found))
        return false;
    return found || fail(u"Não há tabela de impostos com vigência em %1."_s.arg(dmy(vigencia)));
}

int TaxTables::receiptsUsing(const QDate &vigencia)
{
    m_error.clear();
    QSqlQuery q(m_db);
    // From this table's first day (from the start, for the oldest) to the next one's.
    const QString sql = u"SELECT COUNT(*) FROM movimento WHERE "
                        "(Data >= :v OR NOT EXISTS (SELECT 1 FROM %1 WHERE Vigencia < :v)) "
                        "AND Data < COALESCE((SELECT MIN(Vigencia) FROM %1 WHERE Vigencia > :v), DATE '9999-12-31')"_s
                            .arg(table());
    if (!run(q, sql, {{u"v"_s, vigencia}}, &m_error) || !q.next())
        return -1;
    return q.value(0).toInt();
}

bool TaxTables::copyNewestToParametros()
{
    QStringList sets;
    for (const QString &c : TaxTablesUpgrade::columns())
        sets << u"p.%1 = t.%1"_s.arg(c);
    QSqlQuery q(m_db);
    return run(q,
               u"UPDATE parametros AS p, (SELECT * FROM %1 ORDER BY Vigencia DESC LIMIT 1) AS t SET %2"_s.arg(
                   table(), sets.join(u", "_s)),
               {}, &m_error);
}

bool TaxTables::write(const QDate &original, const TaxTable &t, const TaxTable *before)
{
    m_conflict = false;
    QList<QDate> others;
    if (!dates(&others))
        return false;
    others.removeAll(original);
    const QString problem = t.problem(others);
    if (!problem.isEmpty())
        return fail(problem);
    QStringList names{u"Vigencia"_s}, params{u":Vigencia"_s}, sets{u"Vigencia = :Vigencia"_s};
    QVariantMap values{{u"Vigencia"_s, t.vigencia}};
    for (const QString &c : TaxTablesUpgrade::columns()) {
        names << c;
        params << u':' + c;
        sets << u"%1 = :%1"_s.arg(c);
        values.insert(c, t.value(c));
    }
    const Transaction::Result r = Transaction::run(m_db, [&](Transaction &tx) {
        QSqlQuery q(m_db);
        QString sql;
        if (original.isValid()) {
            QStringList match{u"Vigencia = :Original"_s};
            if (before) {
                for (const QString &c : TaxTablesUpgrade::columns()) {
                    match << u"%1 <=> :Old_%1"_s.arg(c);
                    values.insert(u"Old_"_s + c, before->value(c));
                }
            }
            sql = u"UPDATE %1 SET %2 WHERE %3"_s.arg(table(), sets.join(u", "_s), match.join(u" AND "_s));
            values.insert(u"Original"_s, original);
        } else {
            sql = u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table(), names.join(u", "_s), params.join(u", "_s));
        }
        if (!run(q, sql, values, &m_error))
            return tx.fail(m_error);
        // Connections count matched rows: none means another station changed or deleted it.
        if (original.isValid() && q.numRowsAffected() == 0) {
            m_conflict = true;
            return tx.fail(u"Outra estação alterou ou excluiu a tabela de impostos de %1 depois que ela foi lida. "
                           "Nada foi gravado; a tabela foi lida novamente."_s.arg(dmy(original)));
        }
        return copyNewestToParametros() || tx.fail(m_error);
    });
    return r.ok() || fail(r.error);
}

bool TaxTables::insert(const TaxTable &table)
{
    m_error.clear();
    return write(QDate(), table, nullptr);
}

bool TaxTables::update(const QDate &original, const TaxTable &table, const TaxTable *before)
{
    m_error.clear();
    return write(original, table, before);
}

bool TaxTables::remove(const QDate &vigencia)
{
    m_error.clear();
    QList<QDate> all;
    if (!dates(&all))
        return false;
    if (!all.contains(vigencia))
        return fail(u"Não há tabela de impostos com vigência em %1."_s.arg(dmy(vigencia)));
    if (all.size() == 1)
        return fail(u"A única tabela de impostos não pode ser excluída."_s);
    const int used = receiptsUsing(vigencia);
    if (used < 0)
        return false;
    if (used > 0)
        return fail(u"%1 recibos foram calculados com a tabela de %2: ela não pode ser excluída."_s.arg(used).arg(
            dmy(vigencia)));
    const Transaction::Result r = Transaction::run(m_db, [&](Transaction &tx) {
        QSqlQuery q(m_db);
        if (!run(q, u"DELETE FROM %1 WHERE Vigencia = :v"_s.arg(table()), {{u"v"_s, vigencia}}, &m_error))
            return tx.fail(m_error);
        return copyNewestToParametros() || tx.fail(m_error);
    });
    return r.ok() || fail(r.error);
}
