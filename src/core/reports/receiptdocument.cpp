#include "core/reports/receiptdocument.h"

#include "core/db/query.h"
#include "core/report/queryrowsource.h"

using namespace Qt::StringLiterals;

ReceiptDocument::ReceiptDocument(const QString &connectionName)
    : m_connection(connectionName)
{
}

ReceiptDocument::Status ReceiptDocument::fail(Status status, const QString &error)
{
    m_document = ReportDocument();
    m_error = error;
    return status;
}

ReceiptDocument::Status ReceiptDocument::build(int numero)
{
    m_setting.clear();
    Query parametros(m_connection);
    parametros.setSql(u"Select ImpressaoRPA from parametros LIMIT 1"_s);
    if (!parametros.open())
        return fail(Status::Failed, u"Não foi possível ler os parâmetros: %1"_s.arg(parametros.lastError()));
    if (!parametros.isEmpty())
        m_setting = parametros.asString(u"ImpressaoRPA"_s);
    parametros.close();
    const ReceiptLayout::Kind kind = ReceiptLayout::fromSetting(m_setting);
    if (kind == ReceiptLayout::Kind::None)
        return fail(Status::NoLayout,
                    u"O modelo de impressão do recibo (\"%1\") não imprime nada; use 1, 2 ou D."_s.arg(m_setting));
    return build(numero, kind);
}

ReceiptDocument::Status ReceiptDocument::build(int numero, ReceiptLayout::Kind kind)
{
    if (kind == ReceiptLayout::Kind::None)
        return fail(Status::NoLayout, u"Modelo de impressão do recibo inválido; use 1, 2 ou D."_s);
    // The organization and the worker the receipt itself names. A party row that
    // no longer exists leaves its items blank; the receipt still prints.
    Query receipt(m_connection);
    receipt.setSql(u"SELECT m.Numero, m.Data, m.Servico, m.Projeto, m.Localidade, m.Bruto, m.ISS, m.INSS,\n"
                   "  m.IRPF, m.INSS_Rec, m.Adiantamentos, m.Liquido,\n"
                   "  e.Empresa AS Empresa_1, e.CNPJ,\n"
                   "  a.Nome, a.CPF, a.INSS AS INSS_1, a.Identidade, a.OrgaoEmissor, a.ISSNumero,\n"
                   "  a.DESCDependentes, a.Endereco, a.Localidade AS Localidade_1\n"
                   "FROM movimento m\n"
                   "LEFT JOIN empresas e ON e.Codigo = m.Empresa\n"
                   "LEFT JOIN autonomos a ON a.Codigo = m.Autonomo\n"
                   "WHERE m.Numero = :Numero"_s);
    receipt.setParam(u"Numero"_s, numero);
    if (!receipt.open())
        return fail(Status::Failed, u"Não foi possível ler o recibo %1: %2"_s.arg(numero).arg(receipt.lastError()));
    if (receipt.isEmpty())
        return fail(Status::NotFound, u"Recibo %1 não encontrado."_s.arg(numero));
    Report report = ReceiptLayout::build(kind);
    report.setFileName(u"RPA-%1"_s.arg(numero));
    report.setTitle(u"RPA No. %1"_s.arg(numero));
    m_document = report.run(QueryRowSource(receipt));
    m_error.clear();
    return Status::Ready;
}
