#pragma once

#include "core/db/rowlayout.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The row a write binds: :Field takes its value from values, :Old_Field from old
// (none for a new row), and text longer than its column (sizes) is cut.
struct RowBinding
{
    const RowLayout::Row *values = nullptr;
    const RowLayout::Row *old = nullptr;
    QHash<QString, int> sizes; // lower-case names
};

// Runs the query layer's statements on one named connection. Each :name takes, in
// this order, a value given with the statement, the row's value (see RowBinding),
// or a parameter set beforehand. Money, rates and decimals go as exact decimal
// text, and DECIMAL columns come back as exact decimal text.
class StatementRunner
{
public:
    using Row = RowLayout::Row;

    StatementRunner(const QString &connectionName, const RowLayout &layout);

    QSqlDatabase database() const;
    void setParam(const QString &name, const QVariant &value);

    // False with error() and errorCode() (the server's number, 0 when none).
    bool run(const QString &sql, const QVariantMap &extra, QSqlQuery *query, const RowBinding &row = {});
    // A statement that carries all its values in its text, run as it stands (a
    // caller reading a row by position needs no layout). Same settings and errors
    // as run().
    static bool runText(const QSqlDatabase &db, const QString &sql, QSqlQuery *query, QString *error,
                        int *code = nullptr);
    // The rest of a select's rows, as many columns as the layout has.
    void readRows(QSqlQuery &query, QVector<Row> *rows) const;

    // v as a literal the statement text can carry: NULL, whole numbers, valid dates,
    // amounts. False for anything else (text above all), which must be bound.
    static bool literal(const QVariant &v, QString *text);
    // Each value as literal() writes it, under its lower-case name (as
    // SqlText::withLiterals() looks them up). False, naming it in *refused, for a
    // value that must be bound.
    static bool literals(const QVariantHash &values, QHash<QString, QString> *out, QString *refused);

    QString error() const { return m_error; }
    int errorCode() const { return m_errorCode; }

private:
    bool fail(const QString &error, int code = 0);
    bool withTypedLiterals(const QString &sql, const QStringList &names, const QVariantMap &extra, const RowBinding &row,
                           QString *out) const;
    bool valueOf(const QString &key, const QVariantMap &extra, const RowBinding &row, QVariant *value) const;

    QString m_connection;
    const RowLayout &m_layout;
    QVariantMap m_params; // lower-case names
    QString m_error;
    int m_errorCode = 0;
};
