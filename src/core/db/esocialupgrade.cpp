#include "core/db/esocialupgrade.h"

#include "core/db/schemaupgrade.h"

using namespace Qt::StringLiterals;

const QString ESocialUpgrade::logTable = u"esocial_eventos"_s;

namespace {

bool addMissing(const QSqlDatabase &db, const QString &table, const QList<std::pair<QString, QString>> &columns,
                QString *error)
{
    QStringList adds;
    for (const auto &[name, type] : columns) {
        bool present = false;
        if (!SchemaUpgrade::hasColumn(db, table, name, error, &present))
            return false;
        if (!present)
            adds << u"ADD "_s + name + u' ' + type;
    }
    return adds.isEmpty() || SchemaUpgrade::exec(db, u"ALTER TABLE "_s + table + u' ' + adds.join(u", "_s), error);
}

} // namespace

bool ESocialUpgrade::addColumnsAndLog(const QSqlDatabase &db, QString *error)
{
    if (!addMissing(db, u"autonomos"_s,
                    {{u"DataNascimento"_s, u"DATE NULL"_s}, {u"CBO"_s, u"CHAR(6) NULL"_s},
                     {u"INSSOutraFonte"_s, u"CHAR(14) NULL"_s}, {u"INSSOutraCategoria"_s, u"CHAR(3) NULL"_s}},
                    error))
        return false;
    if (!addMissing(db, u"empresas"_s, {{u"Lotacao"_s, u"VARCHAR(30) NULL"_s}, {u"AmbienteESocial"_s, u"CHAR(1) NULL"_s}},
                    error))
        return false;
    return SchemaUpgrade::exec(db,
                               u"CREATE TABLE IF NOT EXISTS %1 (Id CHAR(36) NOT NULL, Evento VARCHAR(6) NOT NULL, "
                               "Periodo VARCHAR(7) NOT NULL, Empresa INT NOT NULL, Autonomo INT NULL, "
                               "IndRetif CHAR(1) NOT NULL, NrRecibo VARCHAR(23) NULL, Arquivo VARCHAR(255) NOT NULL, "
                               "Hash CHAR(64) NOT NULL, Gerado DATETIME NOT NULL, PRIMARY KEY (Id), "
                               "KEY esocial_eventos_periodo (Empresa, Periodo, Evento, Autonomo)) ENGINE=InnoDB "
                               "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"_s.arg(logTable),
                               error);
}

bool ESocialUpgrade::addDependants(const QSqlDatabase &db, QString *error)
{
    return SchemaUpgrade::exec(db,
                               u"CREATE TABLE IF NOT EXISTS dependentes (Autonomo INT NOT NULL, CPF CHAR(11) NOT NULL, "
                               "Nome VARCHAR(70) NOT NULL, DataNascimento DATE NULL, TipoDependente CHAR(2) NULL, "
                               "Descricao VARCHAR(100) NULL, DependenteIR CHAR(1) NOT NULL DEFAULT 'N', "
                               "Pensao CHAR(1) NOT NULL DEFAULT 'N', PRIMARY KEY (Autonomo, CPF)) ENGINE=InnoDB "
                               "DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci"_s,
                               error);
}
