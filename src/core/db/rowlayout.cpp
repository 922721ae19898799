#include "core/db/rowlayout.h"

#include "core/db/sqltext.h"

#include <QSqlField>
#include <QSqlRecord>

void RowLayout::read(const QSqlRecord &rec)
{
    clear();
    // The tables and condition names are worked out when asked for: every open reads
    // a layout, few ask for them.
    m_record = rec;
    for (int i = 0; i < rec.count(); ++i) {
        QString name = rec.fieldName(i);
        for (int k = 1; m_index.contains(name.toLower()); ++k)
            name = rec.fieldName(i) + u'_' + QString::number(k);
        m_names << name;
        m_index.insert(name.toLower(), i);
        m_exact.insert(name, i);
    }
}

QString RowLayout::columnSql(int column) const
{
    const QString table = this->table(column);
    const QString name = SqlText::quoteName(m_record.fieldName(column));
    return table.isEmpty() ? name : SqlText::quoteName(table) + u'.' + name;
}

QString RowLayout::table(int column) const
{
    return m_record.field(column).tableName();
}

void RowLayout::clear()
{
    m_names.clear();
    m_index.clear();
    m_exact.clear();
    m_record = QSqlRecord();
}

int RowLayout::indexOf(const QString &field) const
{
    // Most callers spell a field as the server names it: no lower-casing for them.
    const auto exact = m_exact.constFind(field);
    return exact != m_exact.constEnd() ? exact.value() : m_index.value(field.toLower(), -1);
}

QString RowLayout::keyCondition(const Row &row, QVariantMap *params) const
{
    QStringList parts;
    for (int i = 0; i < m_keyFields.size(); ++i) {
        const int col = indexOf(m_keyFields.at(i));
        if (col < 0 || col >= row.size())
            return {};
        parts << QStringLiteral("%1 <=> :_r%2").arg(columnSql(col)).arg(i);
        params->insert(QStringLiteral("_r%1").arg(i), row.at(col));
    }
    return parts.join(QStringLiteral(" AND "));
}

bool RowLayout::sameKey(const Row &row, const Row &key) const
{
    for (const QString &f : m_keyFields) {
        const int col = indexOf(f);
        if (col < 0 || col >= key.size() || col >= row.size() || row.at(col) != key.at(col))
            return false;
    }
    return true;
}
