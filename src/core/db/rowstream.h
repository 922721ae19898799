#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

struct st_mysql;
struct st_mysql_res;

// The rows of a select read one at a time as the server sends them, never held
// whole: for reports and lists of any length in memory of one row. The connection
// carries nothing else until the last row is read or the stream is closed.
// Parameters (:name) are dates and whole numbers, written into the statement by
// their type; text from outside never goes this way. DECIMAL columns come as
// their exact text, DATE as QDate, whole numbers as qlonglong, NULL as a null
// QVariant.
class RowStream
{
public:
    explicit RowStream(const QSqlDatabase &db);
    ~RowStream();
    RowStream(const RowStream &) = delete;
    RowStream &operator=(const RowStream &) = delete;

    // Written into the statement as StatementRunner::literal() writes it (a number, a
    // valid date, an amount, NULL); text and anything else fail open().
    void setParam(const QString &name, const QVariant &value);
    bool open(const QString &sql);
    void close();

    QStringList fields() const { return m_fields; }
    int indexOf(const QString &field) const { return m_index.value(field.toLower(), -1); }
    int columnCount() const { return int(m_fields.size()); }

    // The next row; false at the end or on a failure (error() then says why).
    bool next();
    QVariant value(int column) const;
    // The column's text as the server sent it (UTF-8), empty for NULL.
    QByteArrayView text(int column) const;
    bool isNull(int column) const;

    QString error() const { return m_error; }

private:
    enum class Kind { Text, Decimal, Date, Integer };
    bool fail(const QString &error);

    QSqlDatabase m_db;
    st_mysql *m_mysql = nullptr;
    st_mysql_res *m_result = nullptr;
    QHash<QString, QVariant> m_params;
    QStringList m_fields;
    QHash<QString, int> m_index; // lower-case names
    QVector<Kind> m_kinds;
    char **m_row = nullptr;
    const unsigned long *m_lengths = nullptr;
    QString m_error;
};
