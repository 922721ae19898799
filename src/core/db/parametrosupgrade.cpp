#include "core/db/parametrosupgrade.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString textOf(const QSqlError &e)
{
    return e.databaseText().trimmed().isEmpty() ? e.text() : e.databaseText().trimmed();
}

struct Column
{
    QString name;
    QString type;
};

// MySQL has no ADD COLUMN IF NOT EXISTS: the columns are looked up first.
const QList<Column> incomeTaxColumns = {
    {u"IRDescontoSimplificado"_s, u"DECIMAL(13,2)"_s}, {u"IRReducaoAte"_s, u"DECIMAL(13,2)"_s},
    {u"IRReducaoMaxima"_s, u"DECIMAL(13,2)"_s},        {u"IRReducaoParcialAte"_s, u"DECIMAL(13,2)"_s},
    {u"IRReducaoConstante"_s, u"DECIMAL(13,2)"_s},     {u"IRReducaoCoeficiente"_s, u"DECIMAL(13,6)"_s},
};

} // namespace

bool ParametrosUpgrade::addIncomeTaxRules(const QSqlDatabase &db, QString *error)
{
    QSqlQuery present(db);
    present.setForwardOnly(true);
    // An empty answer would also mean a missing table: the count of tables tells them apart.
    if (!present.exec(u"SELECT LOWER(COLUMN_NAME) FROM information_schema.COLUMNS "
                      "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = 'parametros'"_s)) {
        *error = textOf(present.lastError());
        return false;
    }
    QStringList have;
    while (present.next())
        have << present.value(0).toString();
    if (have.isEmpty()) {
        *error = u"Table '%1.parametros' doesn't exist"_s.arg(db.databaseName());
        return false;
    }
    QStringList adds;
    for (const Column &c : incomeTaxColumns)
        if (!have.contains(c.name.toLower()))
            adds << u"ADD %1 %2 NULL"_s.arg(c.name, c.type);
    if (adds.isEmpty())
        return true;
    QSqlQuery alter(db);
    if (!alter.exec(u"ALTER TABLE parametros "_s + adds.join(u", "_s))) {
        *error = textOf(alter.lastError());
        return false;
    }
    return true;
}
