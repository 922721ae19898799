#include "core/receipts/receiptsimulation.h"

#include "core/db/query.h"
#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptstore.h"

using namespace Qt::StringLiterals;

namespace {

bool exists(const QString &conn, const QString &sql, int codigo, QString *error)
{
    Query q(conn);
    q.setSql(sql);
    q.setParam(u"xcodigo"_s, codigo);
    if (!q.open()) {
        *error = q.lastError();
        return false;
    }
    return !q.isEmpty();
}

// The operating mode of the parameters row.
std::optional<ReceiptMode> storedMode(const QString &conn, QString *error)
{
    Query q(conn);
    q.setSql(u"Select Configuracao from parametros order by Registro limit 1"_s);
    if (!q.open()) {
        *error = q.lastError();
        return std::nullopt;
    }
    const QString configuracao = q.asString(u"Configuracao"_s);
    const std::optional<ReceiptMode> mode = ReceiptMode::forConfiguracao(configuracao);
    if (!mode)
        *error = u"O tipo de configuração dos parâmetros (\"%1\") não é Organização, Autonomo nem Multi."_s.arg(
            configuracao);
    return mode;
}

bool checkParties(const QString &conn, const ReceiptSimulation::Input &in, QString *error)
{
    if (!exists(conn, u"Select Codigo from autonomos where Codigo = :xcodigo"_s, in.autonomo, error)) {
        if (error->isEmpty())
            *error = u"Autônomo %1 não cadastrado."_s.arg(in.autonomo);
        return false;
    }
    if (!exists(conn, u"Select Codigo from empresas where Codigo = :xcodigo"_s, in.empresa, error)) {
        if (error->isEmpty())
            *error = u"Organização %1 não cadastrada."_s.arg(in.empresa);
        return false;
    }
    return true;
}

} // namespace

bool ReceiptSimulation::run(const QString &conn, const Input &in, Result *out, QString *error)
{
    error->clear();
    const std::optional<ReceiptMode> mode = storedMode(conn, error);
    if (!mode || !checkParties(conn, in, error))
        return false;
    // A receipt in the window's own query, never posted.
    Query receipt(conn);
    mode->configure(&receipt);
    receipt.setCondition(u"A.Numero = -1"_s);
    ReceiptStore store(&receipt, *mode);
    if (!receipt.open() || !receipt.append()) {
        *error = receipt.lastError();
        return false;
    }
    QVariant base = in.inssOutros ? QVariant(in.inssOutros->toDecimalText())
                                  : ReceiptStore::workerValue(conn, in.autonomo, u"DESCINSS"_s, error);
    if (!error->isEmpty())
        return false;
    const bool set = receipt.setValue(u"Data"_s, in.data) && receipt.setValue(u"Autonomo"_s, in.autonomo)
                     && receipt.setValue(u"Empresa"_s, in.empresa)
                     && receipt.setValue(u"Bruto"_s, in.bruto.toDecimalText())
                     && receipt.setValue(u"INSS_Rec"_s, base)
                     && receipt.setValue(u"PensaoPaga"_s, in.pensao.toDecimalText());
    if (!set) {
        *error = receipt.lastError();
        return false;
    }
    if (!store.calculate(false, error) || (mode->setsInssEmpresa && !store.setInssEmpresa(error)))
        return false;
    const auto money = [&](const QString &f) { return Money::fromVariant(receipt.value(f)); };
    out->table = store.taxTable();
    out->outros = money(u"Adiantamentos"_s);
    out->iss = money(u"ISS"_s);
    out->inss = money(u"INSS"_s);
    out->irrf = money(u"IRPF"_s);
    out->liquido = money(u"Liquido"_s);
    out->inssEmpresa = money(u"INSSEmpresa"_s);
    receipt.cancel();
    return true;
}

QStringList ReceiptSimulation::lines(const Result &r)
{
    QString table = r.table.table.vigencia.isValid() ? r.table.table.vigencia.toString(u"dd/MM/yyyy"_s)
                                                     : u"parâmetros"_s;
    if (r.table.beforeOldest)
        table += u" (a data é anterior à tabela mais antiga)"_s;
    return {u"Tabela: "_s + table,          u"Outros: "_s + r.outros.toString(), u"ISS: "_s + r.iss.toString(),
            u"INSS: "_s + r.inss.toString(), u"IRRF: "_s + r.irrf.toString(),    u"Liquido: "_s + r.liquido.toString(),
            u"INSSEmpresa: "_s + r.inssEmpresa.toString()};
}
