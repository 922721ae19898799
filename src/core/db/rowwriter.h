#pragma once

#include "core/db/rowlayout.h"
#include "core/db/tableinfo.h"
#include "core/db/transaction.h"

#include <QHash>
#include <QString>

#include <functional>

class StatementRunner;

// Writes one row of a select back to its table, each write in a transaction
// (retried on deadlock). An update or delete matches the row as it was read,
// every column of it, so a row another station changed is never overwritten.
// When the link breaks during a write, the row is read back before the write is
// called failed; when even that is impossible, the next attempt looks first.
class RowWriter
{
public:
    using Row = RowLayout::Row;
    // Gives a new row its key, inside the insert's transaction; false stops the
    // insert with the error and number it sets.
    using KeyAssigner = std::function<bool(QString *error, int *code)>;

    RowWriter(StatementRunner &runner, const RowLayout &layout);

    void setSelect(const QString &sql) { m_select = sql; }
    void setInsertSql(const QString &sql) { m_insert = sql; }
    void setUpdateSql(const QString &sql) { m_update = sql; }
    void setDeleteSql(const QString &sql) { m_delete = sql; }
    void setRefreshSql(const QString &sql) { m_refresh = sql; }

    // The buffer's text is first cut to its columns. When another station takes
    // the key just assigned, the insert runs again with a fresh one. On failure
    // the key goes back as it was, unless the outcome is unknown: then it stays
    // with the row, so the next attempt can look for it.
    bool insert(Row *buffer, const KeyAssigner &assignKey);
    bool update(const Row &old, Row *buffer);
    bool remove(const Row &old);
    // The row as stored now, found by its key: the refresh statement, or else the
    // select itself. found is false when no row has that key.
    bool readRow(const Row &source, Row *row, bool *found);

    // A new edit starts: an earlier write whose outcome was lost is not its concern.
    void forgetLostWrite() { m_unverified = false; }
    // The last write matched nothing: another station changed or deleted the row.
    bool conflicted() const { return m_conflict; }
    QString error() const { return m_error; }
    int errorCode() const { return m_errorCode; } // the server's number, 0 when none

private:
    enum class ReadBack { Stored, NotStored, Unknown };

    bool write(const QString &statement, const Row *old, Row *buffer, const KeyAssigner &assignKey);
    Transaction::Result runWrite(const QString &sql, const Row *old, const TableInfo &info, const Row &typed,
                                 Row *buffer, const KeyAssigner &assignKey);
    bool afterLostWrite(const TableInfo &info, const Row &typed, Row *buffer, int code);
    bool tableInfo(const QString &table, TableInfo *info);
    // Empty, or why a text does not fit its column.
    QString cutToColumns(const TableInfo &info, Row *buffer) const;
    QString matchCondition(const TableInfo &info) const;
    ReadBack readBack(bool deleting, const TableInfo &info, const Row &written);
    bool sameStored(const Row &stored, const Row &written, const TableInfo &info) const;
    bool fail(const QString &error, int code = 0);

    StatementRunner &m_runner;
    const RowLayout &m_layout;
    QString m_select, m_insert, m_update, m_delete, m_refresh;
    QHash<QString, TableInfo> m_tables; // lower-case table names
    bool m_unverified = false; // the last write's outcome could not be read back
    bool m_conflict = false;
    QString m_error;
    int m_errorCode = 0;
};
