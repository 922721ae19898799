#include "core/receipts/receiptmode.h"

#include "core/db/query.h"

using namespace Qt::StringLiterals;

namespace {

const QString columns =
    u"Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, IRPF, ISS, INSS_Rec, INSS, "
    u"PensaoPaga, Descontos, Adiantamentos, Liquido"_s;

QString insertStatement(bool withInssEmpresa)
{
    QString cols = columns;
    if (withInssEmpresa)
        cols += u", INSSEmpresa"_s;
    QString params = u':' + cols;
    params.replace(u", "_s, u", :"_s);
    return u"INSERT INTO movimento\n  ("_s + cols + u")\nVALUES\n  ("_s + params + u')';
}

QString updateStatement(bool withInssEmpresa)
{
    QStringList sets;
    QStringList cols = columns.split(u", "_s);
    if (withInssEmpresa)
        cols << u"INSSEmpresa"_s;
    for (const QString &c : std::as_const(cols))
        sets << c + u" = :"_s + c;
    return u"UPDATE movimento\nSET\n  "_s + sets.join(u", "_s) + u"\nWHERE\n  Numero = :Old_Numero"_s;
}

// The write statements; mode M's leave the organization's contribution alone.
void setStatements(ReceiptMode &m, bool withInssEmpresa)
{
    m.insertSql = insertStatement(withInssEmpresa);
    m.updateSql = updateStatement(withInssEmpresa);
    m.deleteSql = u"DELETE FROM movimento\nWHERE\n  Numero = :Old_Numero"_s;
    m.setsInssEmpresa = withInssEmpresa;
}

ReceiptMode::Check check(ReceiptMode::Check::Rule rule, const QString &field, const QString &message,
                         const QString &control)
{
    return ReceiptMode::Check{rule, field, message, control};
}

// The checks every mode ends with; only the gross amount's text differs.
QList<ReceiptMode::Check> commonChecks(const QString &grossMessage)
{
    using R = ReceiptMode::Check::Rule;
    return {
        check(R::Text, u"Servico"_s, u"Voce Esqueceu de Informar a Descrição da Prestação do Serviço"_s,
              u"EDTServico"_s),
        check(R::Text, u"Localidade"_s, u"Voce Esqueceu de Informar a Localidade da Prestação do Serviço"_s,
              u"EDTLocalidade"_s),
        check(R::Amount, u"Bruto"_s, grossMessage, u"EDTBruto"_s),
    };
}

const ReceiptMode::Check dateCheck{ReceiptMode::Check::Rule::Date, u"Data"_s,
                                   u"Informe uma Data Válida para o Recibo"_s, u"EDTData"_s};

// Modes O and M list the worker's name.
ReceiptMode byWorker()
{
    ReceiptMode m;
    m.partyColumnTitle = u"Autonomo"_s;
    m.selectSql = u"Select A.*, B.Nome from movimento as A, autonomos as B\n"
                  u"where B.Codigo=A.Autonomo\norder by data desc, numero desc"_s;
    m.refreshSql = u"Select A.*, B.Nome from movimento as A, autonomos as B\n"
                   u"where B.Codigo=A.Autonomo and A.Numero = :Numero"_s;
    m.filterColumn = u"B.Nome"_s;
    m.confirmDelete = u"Confirma a Exclusão do Recibo Autonomo ? "_s;
    m.choosesAutonomo = true;
    m.monthByAutonomo = true;
    m.checks = {dateCheck,
                check(ReceiptMode::Check::Rule::Code, u"Autonomo"_s, u"Voce Esqueceu de Informar o Autonomo"_s,
                      u"EDTAutonomo"_s)};
    m.checks += commonChecks(u"Voce Esqueceu de Informar o  Valor da Prestação do Serviço"_s);
    return m;
}

} // namespace

ReceiptMode ReceiptMode::autonomo()
{
    ReceiptMode m;
    m.kind = Kind::Autonomo;
    m.configuracao = u"A"_s;
    m.caption = u" TOLVERA - [ Movimentação de RPAs - Autonomo ]"_s;
    m.partyColumnTitle = u"Organização / Empresa"_s;
    m.selectSql = u"Select A.*, B.Empresa as Nome from movimento as A, empresas as B\n"
                  u"where B.Codigo=A.Empresa\norder by data desc, numero desc"_s;
    m.refreshSql = u"Select A.*, B.Empresa as Nome from movimento as A, empresas as B\n"
                   u"where B.Codigo=A.Empresa and A.Numero = :Numero"_s;
    setStatements(m, true);
    m.filterColumn = u"B.Empresa"_s;
    m.confirmDelete = u"Confirma a Exclusão do Recibo ? "_s;
    m.checks = {dateCheck,
                check(Check::Rule::Code, u"Empresa"_s, u"Voce Esqueceu de Informar a Organização/Empresa"_s,
                      u"EDTEmpresa"_s)};
    m.checks += commonChecks(u"Voce Esqueceu de Informar o Valor da Prestação do Serviço"_s);
    m.monthByEmpresa = true;
    m.fixedWorker = true;
    m.choosesEmpresa = true;
    m.locatesSaved = true;
    m.asksPrint = true;
    m.hasClone = true;
    m.hasCurrentFilter = true;
    m.hasDirectPrint = true;
    return m;
}

ReceiptMode ReceiptMode::empresa()
{
    ReceiptMode m = byWorker();
    m.kind = Kind::Empresa;
    m.configuracao = u"O"_s;
    m.caption = u" TOLVERA - [ Movimentação de RPAs - Organização ]"_s;
    setStatements(m, true);
    m.fixedEmpresa = true;
    return m;
}

ReceiptMode ReceiptMode::multi()
{
    ReceiptMode m = byWorker();
    m.kind = Kind::Multi;
    m.configuracao = u"M"_s;
    m.caption = u" TOLVERA - [ Movimentação de RPAs - MULTI ]"_s;
    setStatements(m, false);
    m.choosesEmpresa = true;
    m.monthByEmpresa = true;
    return m;
}

std::optional<ReceiptMode> ReceiptMode::forConfiguracao(const QString &configuracao)
{
    if (configuracao == u"A")
        return autonomo();
    if (configuracao == u"O")
        return empresa();
    if (configuracao == u"M")
        return multi();
    return std::nullopt;
}

QStringList ReceiptMode::monthKeys() const
{
    QStringList keys;
    if (monthByEmpresa)
        keys << u"Empresa"_s;
    if (monthByAutonomo)
        keys << u"Autonomo"_s;
    return keys;
}

void ReceiptMode::configure(Query *movimento) const
{
    movimento->setSql(selectSql);
    movimento->setInsertSql(insertSql);
    movimento->setUpdateSql(updateSql);
    movimento->setDeleteSql(deleteSql);
    movimento->setRefreshSql(refreshSql);
    movimento->setKeyFields({u"Numero"_s});
}
