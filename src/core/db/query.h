#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

// The dataset every window works through: a select with its rows and a current row,
// plus the statements that write one row back (insert, update, delete, refresh), all
// with :name parameters. A row being written is held in an edit buffer until post()
// or cancel(). Failures never throw: the call returns false and lastError() says why.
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
    void setInsertSql(const QString &sql) { m_insert = sql; }
    void setUpdateSql(const QString &sql) { m_update = sql; }
    void setDeleteSql(const QString &sql) { m_delete = sql; }
    // A select of one row by its key, run after a post to read the row as stored.
    void setRefreshSql(const QString &sql) { m_refresh = sql; }
    // Fields that must come back from the select; open() fails without them.
    void setFields(const QStringList &fields) { m_declared = fields; }
    // Fields that identify a row, used to find it again after refresh().
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }

    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const;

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

    bool open();
    void close();
    bool refresh(); // runs the select again and keeps the current row when it can
    bool isOpen() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Insert || m_state == State::Edit; }

    int recordCount() const { return int(m_visible.size()); }
    bool isEmpty() const { return m_visible.isEmpty(); }
    int currentRow() const { return m_current; } // -1 when there is none
    bool first();
    bool last();
    bool next(); // false at the end (eof() then true)
    bool prior();
    bool seek(int row);
    bool eof() const { return m_eof; }
    bool locate(const QString &field, const QVariant &value);

    QStringList fieldNames() const { return m_fieldNames; }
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
    void cancel();
    bool remove();

    QString lastError() const { return m_error; }
    void setError(const QString &error) { m_error = error; }
    QSqlDatabase database() const;

    // The size of each text column of a table, in characters (lower-case names).
    static QHash<QString, int> textColumnSizes(const QSqlDatabase &db, const QString &table,
                                               QString *error = nullptr);

signals:
    void stateChanged(Query::State state);
    void currentChanged(int row); // another row became current, or rows were reloaded
    void valueChanged(const QString &field);
    void rowsReset();           // the visible rows were replaced
    void rowChanged(int row);   // one visible row took new values
    void rowRemoved(int row);
    void rowInserted(int row);

private:
    using Row = QVector<QVariant>;
    bool fail(const QString &error);
    void setState(State state);
    void applyFilter();
    const Row *currentData() const;
    bool run(const QString &sql, const QVariantMap &extra, const Row *values, const Row *old,
             QSqlQuery *query, const QHash<QString, int> &sizes = {});
    bool readRows(QSqlQuery &query);
    bool refreshRow(Row &row);
    bool rowMatchesKey(const Row &row, const Row &key) const;

    QString m_connection;
    QString m_select, m_insert, m_update, m_delete, m_refresh;
    QStringList m_declared, m_keyFields;
    QVariantMap m_params;
    QString m_condition;
    QVariantMap m_conditionParams;
    Filter m_filter;
    BeforePost m_beforePost;

    State m_state = State::Inactive;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex; // lower-case name -> column
    QVector<Row> m_rows;
    QVector<int> m_visible; // indices into m_rows, in order
    int m_current = -1;
    bool m_eof = true;
    Row m_buffer;
    int m_insertAt = -1; // visible position the new row takes
    QHash<QString, QHash<QString, int>> m_sizes; // per table
    QString m_error;
};
