#include "core/db/rowlayout.h"

#include "core/db/sqltext.h"

#include <QSqlField>
#include <QSqlRecord>

void RowLayout::read(const QSqlRecord &rec)
{
    clear();
    for (int i = 0; i < rec.count(); ++i) {
        QString name = rec.fieldName(i);
        for (int k = 1; m_index.contains(name.toLower()); ++k)
            name = rec.fieldName(i) + u'_' + QString::number(k);
        m_names << name;
        m_index.insert(name.toLower(), i);
        m_exact.insert(name, i);
        const QString table = rec.field(i).tableName();
        m_tables << table;
        const QString column = SqlText::quoteName(rec.fieldName(i));
        m_columnSql << (table.isEmpty() ? column : SqlText::quoteName(table) + u'.' + column);
    }
}

void RowLayout::clear()
{
    m_names.clear();
    m_index.clear();
    m_exact.clear();
    m_columnSql.clear();
    m_tables.clear();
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
        parts << QStringLiteral("%1 <=> :_r%2").arg(m_columnSql.at(col)).arg(i);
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
