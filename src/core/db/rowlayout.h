#pragma once

#include <QHash>
#include <QSqlRecord>
#include <QStringList>
#include <QVariant>
#include <QVector>


// The columns of a select as the query layer names them, and the fields that
// identify one of its rows. The cursor, its pager and its writer share one.
class RowLayout
{
public:
    using Row = QVector<QVariant>; // one row of the select, in the order of its columns

    // Takes the columns of a result. A joined column whose name repeats an earlier
    // one gets _1, _2, ...
    void read(const QSqlRecord &record);
    void clear();

    int count() const { return int(m_names.size()); }
    QStringList names() const { return m_names; }
    QString name(int column) const { return m_names.at(column); }
    int indexOf(const QString &field) const; // -1 when absent (case-insensitive)
    QString columnSql(int column) const; // how a condition names it
    QString table(int column) const;     // its table, or the table's alias

    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }
    QStringList keyFields() const { return m_keyFields; }
    // "key <=> :_r0 AND ..." with the row's key bound in params; empty when the row
    // lacks a key field.
    QString keyCondition(const Row &row, QVariantMap *params) const;
    bool sameKey(const Row &row, const Row &key) const;

private:
    QStringList m_names;
    QHash<QString, int> m_index; // lower-case name -> column
    QHash<QString, int> m_exact; // the name as given -> column
    QSqlRecord m_record;
    QStringList m_keyFields;
};
