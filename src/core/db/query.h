#pragma once

#include "core/db/keysetpager.h"
#include "core/db/rowlayout.h"
#include "core/db/rowwriter.h"
#include "core/db/statementrunner.h"

#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <optional>

// The dataset every window works through: a select with its rows and a current row,
// plus the statements that write one row back (insert, update, delete, refresh), all
// with :name parameters. A row being written is held in an edit buffer until post()
// or cancel(). Failures never throw: the call returns false and lastError() says why.
//
// A select with an ORDER BY of plain columns and key fields is read a page at a
// time (KeysetPager), and last() or a locate of a row far away read around that
// row instead of everything before it. recordCount() counts the rows read so far;
// fetchAll() reads the rest.
//
// Writes go through RowWriter: a transaction each, matched against the row as it
// was read, read back when the link breaks.
class Query : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Insert, Edit };
    Q_ENUM(State)

    explicit Query(const QString &connectionName = QStringLiteral("MyDB"), QObject *parent = nullptr);
    ~Query() override;

    // Statements. In insert and update, :Field takes the edit buffer's value and
    // :Old_Field the value as it was read; other names take setParam() values.
    void setSql(const QString &select);
    QString sql() const { return m_select; }
    void setInsertSql(const QString &sql) { m_writer.setInsertSql(sql); }
    void setUpdateSql(const QString &sql) { m_writer.setUpdateSql(sql); }
    void setDeleteSql(const QString &sql) { m_writer.setDeleteSql(sql); }
    // A select of one row by its key, run after a post to read the row as stored.
    void setRefreshSql(const QString &sql) { m_writer.setRefreshSql(sql); }
    // Fields that must come back from the select; open() fails without them.
    void setFields(const QStringList &fields) { m_declared = fields; }
    // Fields that identify a row: they find it again after refresh() or after a
    // lost connection, and break ties in the order so pages can continue.
    void setKeyFields(const QStringList &fields) { m_layout.setKeyFields(fields); }
    // Rows read at a time; 0 reads every row at open.
    void setPageSize(int rows) { m_pager.setPageSize(rows); }
    int pageSize() const { return m_pager.pageSize(); }
    // Set by the grid that shows the rows: a save or a locate far away reads a screen
    // on each side of the row it stands on.
    void setScreenRows(int rows) { m_pager.setScreenRows(rows); }

    void setParam(const QString &name, const QVariant &value) { m_runner.setParam(name, value); }

    // A WHERE condition added to the select, with its own bound parameters.
    // An empty condition removes it. Takes effect at the next open().
    void setCondition(const QString &condition, const QVariantMap &params = {});
    QString condition() const { return m_condition; }
    QString effectiveSql() const;

    // Client-side filter: rows for which it returns false are hidden. It is given
    // the query with that row current, so it reads values as usual.
    using Filter = std::function<bool(const Query &)>;
    void setFilter(Filter filter);
    bool isFiltered() const { return bool(m_filter); }

    // Runs inside post() before the statement; may change values. Returning false
    // stops the post (set the reason with setError()).
    using BeforePost = std::function<bool(Query &)>;
    void setBeforePost(BeforePost hook) { m_beforePost = std::move(hook); }
    // Runs inside the insert's transaction, just before the statement: gives the new
    // row its key. When the key turns out taken by another station meanwhile, the
    // insert runs again with a fresh one. On failure the key goes back as it was.
    void setKeyAssigner(BeforePost hook) { m_keyAssigner = std::move(hook); }

    bool open();
    void close();
    bool refresh(); // runs the select again and keeps the current row when it can
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    int recordCount() const { return int(m_rows.size()); } // rows read so far
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool isPaged() const { return m_paged; }
    // A refresh() failed (the link was lost): the rows shown are those read before,
    // the current one kept, until a refresh succeeds.
    bool isStale() const { return m_stale; }
    bool canFetchMore() const { return m_pager.hasRowsAfter(); } // rows after the last one read
    bool hasRowsBefore() const { return m_pager.hasRowsBefore(); } // rows before the first one read
    bool fetchMore();   // reads the next page at the end
    bool fetchBefore(); // reads the page before the first row
    bool fetchAll();    // reads every row (lists and reports)
    int currentRow() const { return m_current; } // -1 when there is none
    bool first();
    bool last();
    bool next(); // false at the end (eof() then true)
    bool prior();
    bool seek(int row);
    bool eof() const { return m_eof; }
    // Reads around the row from the server when it is not among the rows read.
    // Around::Later shows the row found alone and reads its neighbours once the
    // event loop is free: a save answers first and fills the list after.
    enum class Around { Now, Later };
    bool locate(const QString &field, const QVariant &value, Around around = Around::Now);
    // A row stands alone until its neighbours are read (see locate()).
    bool isSettling() const { return m_settling; }

    QStringList fieldNames() const { return m_layout.names(); }
    int fieldIndex(const QString &field) const; // -1 when absent (case-insensitive)
    bool hasField(const QString &field) const { return fieldIndex(field) >= 0; }

    // The current row, or the edit buffer while inserting or editing.
    QVariant value(const QString &field) const;
    QVariant value(int row, const QString &field) const; // a visible row by index
    QVariant value(int row, int column) const;
    QVariant oldValue(const QString &field) const; // as read, before editing
    QString asString(const QString &field) const;
    int asInt(const QString &field) const;       // null reads as 0
    bool setValue(const QString &field, const QVariant &value);

    bool append();
    bool edit(); // on an empty query this starts a new row instead
    bool post();
    // Writes as post() does, inside a transaction the caller holds: the written row
    // is neither read back nor shown until placeHeld(), once that transaction has
    // committed. Reading or closing again drops it.
    bool postHeld();
    // Standing on it (Place::Stand), a new row beyond the rows read is read back and
    // stands alone, its neighbours read later (see locate()); otherwise its page
    // brings it when the list gets there.
    enum class Place { InOrder, Stand };
    void placeHeld(Place place = Place::InOrder);
    // A value of the row postHeld() wrote, until it is placed.
    QVariant heldValue(const QString &field) const;
    void cancel();
    bool remove();

    QString lastError() const { return m_error; }
    int lastErrorCode() const { return m_errorCode; } // the server's number, 0 when none
    void setError(const QString &error) { m_error = error; }
    // The last post() or remove() matched nothing: another station changed or
    // deleted the row. The row was read again and the edit dropped.
    bool lastWriteConflicted() const { return m_conflict; }
    QSqlDatabase database() const;

signals:
    void stateChanged(Query::State state);
    void currentChanged(int row); // another row became current, or rows were reloaded
    void valueChanged(const QString &field);
    void rowsReset();           // the visible rows were replaced; currentChanged() follows
    void rowChanged(int row);   // one visible row took new values
    void rowRemoved(int row);
    void rowInserted(int row);
    // A page read at the start or at the end.
    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);

private:
    using Row = RowLayout::Row;

    bool fail(const QString &error, int code = 0);
    bool failedStatement(); // the runner's failure becomes the query's
    void setState(State state);
    const Row *currentData() const;
    bool hasDeclaredFields();
    bool readWhole(const QString &sql, QVector<Row> *rows);
    bool accepts(const Row &row) const;
    QVector<Row> accepted(const QVector<Row> &rows) const;
    bool readWindowAround(const Row &row);
    void standAlone(const Row &row);
    void settle(quint64 generation);
    void replaceRows(QVector<Row> rows, int current, bool settling = false);
    RowWriter::KeyAssigner keyAssigner();
    bool writeFailed(const Row &old);
    bool write(bool *inserting);
    struct Snapshot;
    void restore(const Snapshot &snapshot);
    void placeWrittenRow(bool inserting);
    void placeRow(Row row, bool inserting, int position);
    void afterConflict(const Row &old);
    void dropCurrentRow();

    QString m_select;
    QStringList m_declared;
    QString m_condition;
    QVariantMap m_conditionParams;
    Filter m_filter;
    BeforePost m_beforePost;
    BeforePost m_keyAssigner;

    // The columns, how statements run, how pages are read and rows written.
    RowLayout m_layout;
    StatementRunner m_runner;
    KeysetPager m_pager;
    RowWriter m_writer;

    State m_state = State::Inactive;
    QVector<Row> m_rows; // the rows read, in order (those the filter kept)
    int m_current = -1;
    bool m_eof = true;
    Row m_buffer;
    int m_insertAt = -1; // position the new row takes
    std::optional<Row> m_held; // written by postHeld(), not yet placed
    bool m_heldInserting = false;
    bool m_paged = false;
    bool m_stale = false;
    bool m_settling = false;
    quint64 m_generation = 0; // counts the times the rows were replaced

    const Row *m_probe = nullptr; // the row the client filter is looking at
    bool m_conflict = false;
    QString m_error;
    int m_errorCode = 0;
};
