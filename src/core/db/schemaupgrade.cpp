#include "core/db/schemaupgrade.h"

#include "core/db/esocialupgrade.h"
#include "core/db/parametrosupgrade.h"
#include "core/db/passwordcolumn.h"
#include "core/db/servererror.h"
#include "core/db/taxtablesupgrade.h"
#include "core/db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

const QString SchemaUpgrade::versionTable = QStringLiteral("versao_esquema");

namespace {

const QString newerDatabase = QStringLiteral("Este banco de dados foi atualizado por uma versão mais nova do TOLVERA");

QString textOf(const QSqlError &e)
{
    return ServerError::explain(e);
}

bool count(const QSqlDatabase &db, const QString &sql, const QStringList &values, QString *error, bool *present)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        *error = textOf(q.lastError());
        return false;
    }
    for (const QString &v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        *error = textOf(q.lastError());
        return false;
    }
    *present = q.value(0).toInt() > 0;
    return true;
}

// 1: receipts carry the organization's own INSS contribution. Receipts stored
// before the column existed get 11 % of the gross amount when the first
// organization the server returns is exempt, 20 % otherwise.
bool addInssEmpresa(const QSqlDatabase &db, QString *error)
{
    bool present = false;
    if (!SchemaUpgrade::hasColumn(db, QStringLiteral("movimento"), QStringLiteral("INSSEmpresa"), error, &present))
        return false;
    if (present)
        return true;
    if (!SchemaUpgrade::exec(db, QStringLiteral("Alter Table movimento ADD INSSEmpresa Decimal(13,2)"), error))
        return false;
    QSqlQuery first(db);
    if (!first.exec(QStringLiteral("Select IsentaINSS from empresas LIMIT 1"))) {
        *error = textOf(first.lastError());
        return false;
    }
    const bool exempt = first.next() && first.value(0).toString() == u"S";
    return SchemaUpgrade::exec(db, exempt ? QStringLiteral("update movimento set inssempresa=(bruto*0.11)")
                                          : QStringLiteral("update movimento set inssempresa=(bruto*0.20)"),
                               error);
}

// 2: the documents are looked up on every save, to warn of a repeated one.
bool indexDocuments(const QSqlDatabase &db, QString *error)
{
    const struct { const char *table, *index, *column; } wanted[] = {
        {"empresas", "empresas_cnpj", "CNPJ"},
        {"autonomos", "autonomos_cpf", "CPF"},
    };
    for (const auto &w : wanted) {
        bool present = false;
        const QString table = QString::fromLatin1(w.table);
        const QString index = QString::fromLatin1(w.index);
        if (!SchemaUpgrade::hasIndex(db, table, index, error, &present))
            return false;
        if (!present && !SchemaUpgrade::exec(db, QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                                                     .arg(index, table, QString::fromLatin1(w.column)), error))
            return false;
    }
    return true;
}

// 6: the name that signs an organization's yearly income statements.
bool addResponsavel(const QSqlDatabase &db, QString *error)
{
    bool present = false;
    if (!SchemaUpgrade::hasColumn(db, QStringLiteral("empresas"), QStringLiteral("Responsavel"), error, &present))
        return false;
    return present || SchemaUpgrade::exec(db, QStringLiteral("ALTER TABLE empresas ADD Responsavel VARCHAR(60) NULL"), error);
}

} // namespace

const QList<SchemaUpgrade::Step> &SchemaUpgrade::steps()
{
    static const QList<Step> list = {
        {1, QStringLiteral("INSSEmpresa em movimento"), addInssEmpresa},
        {2, QStringLiteral("índices de CNPJ e CPF"), indexDocuments},
        {3, QStringLiteral("desconto simplificado e redução do IR em parametros"), ParametrosUpgrade::addIncomeTaxRules},
        {4, QStringLiteral("senhas cifradas em usuarios"), PasswordColumn::widen},
        {5, QStringLiteral("tabelas de impostos por data"), TaxTablesUpgrade::createDatedTables},
        {6, QStringLiteral("responsável pelos comprovantes em empresas"), addResponsavel},
        {7, QStringLiteral("dados do eSocial e registro dos eventos"), ESocialUpgrade::addColumnsAndLog},
        {8, QStringLiteral("dependentes e beneficiários de pensão dos autônomos"), ESocialUpgrade::addDependants},
    };
    return list;
}

bool SchemaUpgrade::isNewerDatabaseError(const QString &error)
{
    return error.startsWith(newerDatabase);
}

int SchemaUpgrade::latestVersion()
{
    return steps().isEmpty() ? 0 : steps().last().version;
}

bool SchemaUpgrade::exec(const QSqlDatabase &db, const QString &statement, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    *error = textOf(q.lastError());
    return false;
}

bool SchemaUpgrade::hasColumn(const QSqlDatabase &db, const QString &table, const QString &column, QString *error,
                              bool *present)
{
    // The table itself must be there: a missing table is an error, not a missing column.
    bool table_ = false;
    if (!count(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND LOWER(TABLE_NAME) = LOWER(?)"),
               {table}, error, &table_))
        return false;
    if (!table_) {
        *error = QStringLiteral("Table '%1.%2' doesn't exist").arg(db.databaseName(), table);
        return false;
    }
    return count(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                                    "AND LOWER(TABLE_NAME) = LOWER(?) AND LOWER(COLUMN_NAME) = LOWER(?)"),
                 {table, column}, error, present);
}

bool SchemaUpgrade::hasIndex(const QSqlDatabase &db, const QString &table, const QString &index, QString *error,
                             bool *present)
{
    return count(db, QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                    "AND LOWER(TABLE_NAME) = LOWER(?) AND LOWER(INDEX_NAME) = LOWER(?)"),
                 {table, index}, error, present);
}

int SchemaUpgrade::storedVersion(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT MAX(Versao) FROM ") + versionTable) || !q.next()) {
        *error = textOf(q.lastError());
        return -1;
    }
    return q.value(0).isNull() ? 0 : q.value(0).toInt();
}

bool SchemaUpgrade::run(const QSqlDatabase &db, QString *error)
{
    QString e;
    if (!exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (Registro SMALLINT NOT NULL, Versao INT NOT NULL, "
                                 "PRIMARY KEY (Registro)) ENGINE=InnoDB").arg(versionTable), &e)) {
        *error = e;
        return false;
    }
    // Two stations starting at once: one upgrades, the other waits and finds it done.
    QSqlQuery lock(db);
    if (!lock.exec(QStringLiteral("SELECT GET_LOCK(CONCAT('tolvera_esquema.', DATABASE()), 60)")) || !lock.next()
        || lock.value(0).toInt() != 1) {
        *error = QStringLiteral("Outra estação está atualizando o banco de dados; tente conectar novamente.");
        return false;
    }
    bool ok = true;
    int version = storedVersion(db, &e);
    if (version < 0) {
        ok = false;
    } else if (version > latestVersion()) {
        e = newerDatabase + QStringLiteral(" (esquema %1; esta versão conhece até o esquema %2) e não será "
                                           "alterado. Use a versão mais nova do programa.")
                .arg(version)
                .arg(latestVersion());
        ok = false;
    }
    for (const Step &step : steps()) {
        if (!ok || step.version <= version)
            continue;
        const Transaction::Result r = Transaction::run(db, [&](Transaction &t) {
            QString stepError;
            if (!step.apply(db, &stepError))
                return t.fail(stepError);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("REPLACE INTO %1 (Registro, Versao) VALUES (1, ?)").arg(versionTable));
            q.addBindValue(step.version);
            if (!q.exec())
                return t.fail(q.lastError());
            return true;
        });
        if (!r.ok()) {
            e = QStringLiteral("Não foi possível atualizar o banco de dados (passo %1, %2): %3")
                    .arg(step.version)
                    .arg(step.what, r.error);
            ok = false;
        } else {
            version = step.version;
        }
    }
    QSqlQuery release(db);
    release.exec(QStringLiteral("SELECT RELEASE_LOCK(CONCAT('tolvera_esquema.', DATABASE()))"));
    if (!ok)
        *error = e;
    return ok;
}
