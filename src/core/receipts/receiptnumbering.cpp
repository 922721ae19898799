#include "core/receipts/receiptnumbering.h"

#include "core/db/query.h"

using namespace Qt::StringLiterals;

std::optional<int> ReceiptNumbering::next(const QString &connectionName, QString *error)
{
    // Every reader of the parameters takes the first row the table returns.
    Query initial(connectionName);
    initial.setSql(u"Select RPANumero from parametros order by Registro limit 1"_s);
    if (!initial.open()) {
        *error = initial.lastError();
        return std::nullopt;
    }
    return next(connectionName, initial.asInt(u"RPANumero"_s), error);
}

std::optional<int> ReceiptNumbering::next(const QString &connectionName, int initial, QString *error)
{
    Query maxRpa(connectionName);
    maxRpa.setSql(u"Select Max(Numero) as ULTIMO from movimento"_s);
    if (!maxRpa.open()) {
        *error = maxRpa.lastError();
        return std::nullopt;
    }
    return after(maxRpa.asInt(u"ULTIMO"_s), initial);
}
