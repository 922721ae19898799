#include "core/db/parametrosupgrade.h"

#include "core/db/schemaupgrade.h"

#include <QStringList>

using namespace Qt::StringLiterals;

bool ParametrosUpgrade::addIncomeTaxRules(const QSqlDatabase &db, QString *error)
{
    static const struct { const char *name, *type; } columns[] = {
        {"IRDescontoSimplificado", "DECIMAL(13,2)"}, {"IRReducaoAte", "DECIMAL(13,2)"},
        {"IRReducaoMaxima", "DECIMAL(13,2)"},        {"IRReducaoParcialAte", "DECIMAL(13,2)"},
        {"IRReducaoConstante", "DECIMAL(13,2)"},     {"IRReducaoCoeficiente", "DECIMAL(13,6)"},
    };
    // MySQL has no ADD COLUMN IF NOT EXISTS: each column is looked up first.
    QStringList adds;
    for (const auto &c : columns) {
        const QString name = QString::fromLatin1(c.name);
        bool present = false;
        if (!SchemaUpgrade::hasColumn(db, u"parametros"_s, name, error, &present))
            return false;
        if (!present)
            adds << u"ADD %1 %2 NULL"_s.arg(name, QString::fromLatin1(c.type));
    }
    return adds.isEmpty() || SchemaUpgrade::exec(db, u"ALTER TABLE parametros "_s + adds.join(u", "_s), error);
}
