#include "core/reports/periodreportrows.h"

#include "core/db/connection.h"
#include "core/db/servererror.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

const QString receiptColumns = u"A.Numero, A.Data, A.Servico, A.Projeto, A.Bruto, A.ISS, A.IRPF, A.Liquido, "
                               "A.INSS, A.INSSEmpresa"_s;

} // namespace

PeriodReportRows::PeriodReportRows(PeriodReport::Kind kind)
    : m_kind(kind)
{
}

namespace {

// The receipts of a kind join its party's register.
QString joined(PeriodReport::Kind kind)
{
    const bool organization = kind == PeriodReport::Kind::Organization;
    const QString table = organization ? u"empresas"_s : u"autonomos"_s;
    const QString key = organization ? u"Empresa"_s : u"Autonomo"_s;
    return u"\nFROM movimento AS A\nINNER JOIN "_s + table + u" AS B ON B.Codigo = A."_s + key;
}

const QString inPeriod = u"\nWHERE A.Data >= :xdata1 AND A.Data <= :xdata2"_s;

} // namespace

std::optional<bool> PeriodReportRows::any(PeriodReport::Kind kind, const QString &connectionName, const QDate &from,
                                          const QDate &to, QString *error)
{
    QSqlQuery q(QSqlDatabase::database(connectionName, false));
    q.setForwardOnly(true);
    QString sql = u"SELECT 1"_s;
    sql += joined(kind);
    sql += inPeriod;
    sql += u"\nLIMIT 1"_s;
    if (!q.prepare(sql)) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    q.bindValue(u":xdata1"_s, from);
    q.bindValue(u":xdata2"_s, to);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    return q.next();
}

QString PeriodReportRows::sql(PeriodReport::Kind kind)
{
    auto statement = [kind](const QString &party, const QString &order) -> QString {
        return u"SELECT "_s + receiptColumns + u", "_s + party + joined(kind) + inPeriod + u"\nORDER BY "_s + order;
    };
    // Groups break on the party's code, so the order keeps each code's rows together
    // even when two parties share a name. Projects are compared byte for byte, as
    // the grouping compares them, so "p1" and "P1" cannot interleave.
    switch (kind) {
    case PeriodReport::Kind::Worker:
        return statement(u"A.Autonomo, B.Nome, B.CPF, B.INSS AS INSS_1"_s, u"B.Nome, B.Codigo, A.Data, A.Numero"_s);
    case PeriodReport::Kind::Organization:
        return statement(u"A.Empresa, B.Empresa AS Empresa_1, B.CNPJ"_s, u"B.Empresa, B.Codigo, A.Data, A.Numero"_s);
    case PeriodReport::Kind::Project:
        break;
    }
    return statement(u"A.Autonomo, B.Nome, B.CPF"_s, u"COALESCE(A.Projeto, '') COLLATE utf8mb4_bin, A.Data, A.Numero"_s);
}

bool PeriodReportRows::read(const QString &connectionName, const QDate &from, const QDate &to, QString *error)
{
    m_fields.clear();
    m_index.clear();
    m_seen.clear();
    m_values.clear();
    m_count = 0;

    const QSqlDatabase db = QSqlDatabase::database(connectionName, false);
    if (!db.isOpen()) {
        if (error)
            *error = ServerError::notConnected();
        return false;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // DECIMAL as the server's text: the amounts never pass through a double here.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.prepare(sql(m_kind))) {
        if (error)
            *error = ServerError::explain(q.lastError());
        return false;
    }
    q.bindValue(u":xdata1"_s, from);
    q.bindValue(u":xdata2"_s, to);
    const Connection::StatementClock clock;
    if (!q.exec()) {
        clock.failed(db, q.lastError().nativeErrorCode().toInt());
        if (error)
            *error = ServerError::explain(q.lastError());
        return false;
    }
    const QSqlRecord record = q.record();
    const int columns = record.count();
    for (int c = 0; c < columns; ++c) {
        m_fields.append(record.fieldName(c));
        m_index.insert(record.fieldName(c), c);
    }
    const int projeto = m_index.value(u"Projeto"_s, -1);
    if (q.size() > 0)
        m_values.reserve(qsizetype(q.size()) * columns);
    while (q.next()) {
        for (int c = 0; c < columns; ++c) {
            QVariant v = q.value(c);
            if (c == projeto && v.isNull())
                v = QString();
            m_values.append(v);
        }
        ++m_count;
    }
    if (q.lastError().isValid()) {
        if (error)
            *error = ServerError::explain(q.lastError());
        m_values.clear();
        m_count = 0;
        return false;
    }
    return true;
}

int PeriodReportRows::column(const QString &field) const
{
    // The engine asks by the same few field texts hundreds of thousands of times:
    // know them by where their characters live, and check the name still matches.
    for (const Seen &s : m_seen) {
        if (s.data == field.constData() && m_fields.at(s.column) == field)
            return s.column;
    }
    const int c = m_index.value(field, -1);
    if (c >= 0 && m_seen.size() < 64)
        m_seen.append({field.constData(), c});
    return c;
}

QVariant PeriodReportRows::value(int row, const QString &field) const
{
    const int c = column(field);
    if (row < 0 || row >= m_count || c < 0)
        return {};
    return m_values.at(qsizetype(row) * m_fields.size() + c);
}
