#include "core/db/taxtablesupgrade.h"

#include "core/db/schemaupgrade.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

const QString TaxTablesUpgrade::table = u"tabelas_impostos"_s;

const QStringList &TaxTablesUpgrade::columns()
{
    static const QStringList list = [] {
        QStringList c;
        for (int i = 1; i <= 5; ++i)
            c << u"IR%1Valor"_s.arg(i) << u"IR%1Aliquota"_s.arg(i) << u"IR%1Deducao"_s.arg(i);
        c << u"IRDependente"_s << u"IRAposentadoria"_s << u"INSSMin"_s << u"INSSMax"_s << u"INSSAliquota1"_s
          << u"INSSAliquota2"_s << u"INSSTranportador"_s << u"IRDescontoSimplificado"_s << u"IRReducaoAte"_s
          << u"IRReducaoMaxima"_s << u"IRReducaoParcialAte"_s << u"IRReducaoConstante"_s << u"IRReducaoCoeficiente"_s;
        return c;
    }();
    return list;
}

bool TaxTablesUpgrade::createDatedTables(const QSqlDatabase &db, QString *error)
{
    QStringList definitions{u"Vigencia DATE NOT NULL"_s};
    for (const QString &c : columns())
        definitions << c + (c == u"IRReducaoCoeficiente" ? u" DECIMAL(13,6) NULL"_s : u" DECIMAL(13,2) NULL"_s);
    definitions << u"PRIMARY KEY (Vigencia)"_s;
    if (!SchemaUpgrade::exec(db,
                             u"CREATE TABLE IF NOT EXISTS %1 (%2) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 "
                             "COLLATE=utf8mb4_unicode_ci"_s.arg(table, definitions.join(u", "_s)),
                             error))
        return false;
    const QString list = columns().join(u", "_s);
    // The parameters row as the table of every date, when nothing is there yet.
    return SchemaUpgrade::exec(db,
                               u"INSERT INTO %1 (Vigencia, %2) SELECT DATE '1900-01-01', %2 FROM parametros "
                               "WHERE NOT EXISTS (SELECT 1 FROM %1) ORDER BY Registro LIMIT 1"_s.arg(table, list),
                               error);
}
