#include "core/db/rowstream.h"

#include "core/db/sqltext.h"
#include "core/db/statementrunner.h"

#include <QDate>
#include <QSqlDriver>

#include <mysql.h>

RowStream::RowStream(const QSqlDatabase &db) : m_db(db)
{
}

RowStream::~RowStream()
{
    close();
}

void RowStream::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name.toLower(), value);
}

bool RowStream::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool RowStream::open(const QString &sql)
{
    close();
    m_error.clear();
    QHash<QString, QString> literals;
    QString refused;
    if (!StatementRunner::literals(m_params, &literals, &refused))
        return fail(QStringLiteral("Parâmetro '%1' de tipo que a leitura em sequência não aceita.").arg(refused));
    QString missing;
    const QByteArray text = SqlText::withLiterals(sql, literals, &missing).toUtf8();
    if (!missing.isEmpty())
        return fail(QStringLiteral("Parâmetro '%1' sem valor.").arg(missing));
    const QVariant handle = m_db.isOpen() && m_db.driver() ? m_db.driver()->handle() : QVariant();
    const QByteArray type = handle.typeName() ? QByteArray(handle.typeName()) : QByteArray();
    if (type != "st_mysql*" && type != "MYSQL*")
        return fail(QStringLiteral("Não há conexão com o banco de dados."));
    m_mysql = *static_cast<MYSQL *const *>(handle.constData());
    if (!m_mysql)
        return fail(QStringLiteral("Não há conexão com o banco de dados."));
    if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        return fail(QString::fromUtf8(mysql_error(m_mysql)));
    // Rows come as they are read: nothing is stored on this side.
    m_result = mysql_use_result(m_mysql);
    if (!m_result)
        return fail(QString::fromUtf8(mysql_error(m_mysql)));
    const unsigned n = mysql_num_fields(m_result);
    const MYSQL_FIELD *fields = mysql_fetch_fields(m_result);
    for (unsigned i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(fields[i].name);
        m_fields << name;
        if (!m_index.contains(name.toLower()))
            m_index.insert(name.toLower(), int(i));
        switch (fields[i].type) {
        case MYSQL_TYPE_DECIMAL:
        case MYSQL_TYPE_NEWDECIMAL:
            m_kinds << Kind::Decimal;
            break;
        case MYSQL_TYPE_DATE:
        case MYSQL_TYPE_NEWDATE:
            m_kinds << Kind::Date;
            break;
        case MYSQL_TYPE_TINY:
        case MYSQL_TYPE_SHORT:
        case MYSQL_TYPE_LONG:
        case MYSQL_TYPE_INT24:
        case MYSQL_TYPE_LONGLONG:
            m_kinds << Kind::Integer;
            break;
        default:
            m_kinds << Kind::Text;
        }
    }
    return true;
}

void RowStream::close()
{
    if (m_result) {
        // The rows not read yet still come down the link: read and drop them.
        while (mysql_fetch_row(m_result)) {
        }
        mysql_free_result(m_result);
    }
    m_result = nullptr;
    m_row = nullptr;
    m_lengths = nullptr;
    m_fields.clear();
    m_index.clear();
    m_kinds.clear();
}

bool RowStream::next()
{
    if (!m_result)
        return false;
    m_row = mysql_fetch_row(m_result);
    if (!m_row) {
        if (mysql_errno(m_mysql) != 0)
            fail(QString::fromUtf8(mysql_error(m_mysql)));
        return false;
    }
    m_lengths = mysql_fetch_lengths(m_result);
    return true;
}

QVariant RowStream::value(int column) const
{
    if (!m_row || column < 0 || column >= m_kinds.size())
        return {};
    const char *data = m_row[column];
    if (!data)
        return {};
    const qsizetype length = qsizetype(m_lengths[column]);
    switch (m_kinds.at(column)) {
    case Kind::Integer:
        return QByteArray::fromRawData(data, length).toLongLong();
    case Kind::Date:
        return QDate::fromString(QLatin1StringView(data, length), Qt::ISODate);
    case Kind::Decimal:
        return QString::fromLatin1(data, length);
    case Kind::Text:
        break;
    }
    return QString::fromUtf8(data, length);
}

QByteArrayView RowStream::text(int column) const
{
    if (isNull(column))
        return {};
    return QByteArrayView(m_row[column], qsizetype(m_lengths[column]));
}

bool RowStream::isNull(int column) const
{
    return !m_row || column < 0 || column >= m_kinds.size() || !m_row[column];
}
