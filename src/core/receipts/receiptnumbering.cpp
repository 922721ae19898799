#include "core/receipts/receiptnumbering.h"

#include "core/db/query.h"

using namespace Qt::StringLiterals;

std::optional<int> ReceiptNumbering::next(const QString &connectionName, QString *error)
{
    Query maxRpa(connectionName);
    maxRpa.setSql(u"Select Max(Numero) as ULTIMO from movimento"_s);
    if (!maxRpa.open()) {
        *error = maxRpa.lastError();
        return std::nullopt;
    }
    const int next = maxRpa.asInt(u"ULTIMO"_s) + 1;
    // Every reader of the parameters takes the first row the table returns.
    Query initial(connectionName);
    initial.setSql(u"Select RPANumero from parametros order by Registro limit 1"_s);
    if (!initial.open()) {
        *error = initial.lastError();
        return std::nullopt;
    }
    return qMax(next, initial.asInt(u"RPANumero"_s));
}
