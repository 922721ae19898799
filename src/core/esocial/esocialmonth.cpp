#include "core/esocial/esocialmonth.h"

#include "core/money/decimal.h"
#include "core/text/documentcheck.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

Money money(const QVariant &v)
{
    const std::optional<Decimal> d = Decimal::fromText(v.toString());
    return d ? Money::rounded(*d) : Money();
}

const QString workersRegister = u"Cadastro do(s) Autonomo(s)"_s;
const QString organizationsRegister = u"Cadastro da(s) Organização(ões)"_s;

} // namespace

Money ESocialWorker::total(Money ESocialReceipt::*amount) const
{
    Money sum;
    for (const ESocialReceipt &r : receipts)
        sum += r.*amount;
    return sum;
}

Money ESocialWorker::inssRecMonth() const
{
    Money most;
    for (const ESocialReceipt &r : receipts)
        most = std::max(most, r.inssRec);
    return most;
}

QString ESocialWorker::category() const
{
    if (!transportador)
        return u"701"_s;
    return cbo.startsWith(u"7823"_s) || cbo.startsWith(u"7824"_s) ? u"711"_s : u"712"_s;
}

bool ESocialMonth::read(const QSqlDatabase &db, int empresa, const QDate &month, QString *error)
{
    m_first = QDate(month.year(), month.month(), 1);
    workers.clear();
    missing.clear();
    organizationReady = false;
    if (!readOrganization(db, empresa, error))
        return false;
    organizationReady = missing.isEmpty();
    if (!organizationReady)
        return true; // nothing is generated for an organization that lacks its data
    return readReceipts(db, error);
}

bool ESocialMonth::readOrganization(const QSqlDatabase &db, int empresa, QString *error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT Codigo, Empresa, CNPJ, Lotacao, AmbienteESocial FROM empresas WHERE Codigo = ?"_s);
    q.addBindValue(empresa);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (!q.next()) {
        *error = u"Organização %1 não encontrada."_s.arg(empresa);
        return false;
    }
    organization.codigo = empresa;
    organization.nome = q.value(1).toString().trimmed();
    organization.cnpj = q.value(2).toString().trimmed();
    organization.lotacao = q.value(3).toString().trimmed();
    organization.production = q.value(4).toString().compare(u"S"_s, Qt::CaseInsensitive) == 0;
    const QString who = u"Organização %1 (%2)"_s.arg(empresa).arg(organization.nome);
    if (!DocumentCheck::isValidCnpj(organization.cnpj))
        missing << who + u": CNPJ ausente ou inválido — corrija em "_s + organizationsRegister + u'.';
    if (organization.lotacao.isEmpty())
        missing << who + u": falta a Lotação (código da lotação do S-1020) — informe em "_s + organizationsRegister
                       + u'.';
    return true;
}

bool ESocialMonth::readReceipts(const QSqlDatabase &db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A month is a date range the index (Empresa, Data) serves.
    q.prepare(u"SELECT a.Codigo, a.Nome, a.CPF, a.DataNascimento, a.CBO, a.Transportador, a.DESCDependentes, "
              "a.INSSOutraFonte, a.INSSOutraCategoria, m.Numero, m.Data, CAST(m.Bruto AS CHAR), "
              "CAST(m.IRPF AS CHAR), CAST(m.ISS AS CHAR), CAST(m.INSS_Rec AS CHAR), CAST(m.INSS AS CHAR), "
              "CAST(m.PensaoPaga AS CHAR), CAST(m.Liquido AS CHAR) "
              "FROM movimento m JOIN autonomos a ON a.Codigo = m.Autonomo "
              "WHERE m.Empresa = ? AND m.Data >= ? AND m.Data < ? ORDER BY a.Codigo, m.Data, m.Numero"_s);
    q.addBindValue(organization.codigo);
    q.addBindValue(m_first);
    q.addBindValue(m_first.addMonths(1));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    ESocialWorker current;
    auto finish = [&] {
        if (current.codigo == 0)
            return;
        const qsizetype before = missing.size();
        checkWorker(current);
        if (missing.size() == before)
            workers << current;
    };
    while (q.next()) {
        const int codigo = q.value(0).toInt();
        if (codigo != current.codigo) {
            finish();
            current = ESocialWorker();
            current.codigo = codigo;
            current.nome = q.value(1).toString().trimmed();
            current.cpf = q.value(2).toString().trimmed();
            current.nascimento = q.value(3).toDate();
            current.cbo = q.value(4).toString().trimmed();
            current.transportador = q.value(5).toString() == u"S";
            current.dependentes = int(q.value(6).toDouble());
            current.outraFonte = q.value(7).toString().trimmed();
            current.outraCategoria = q.value(8).toString().trimmed();
        }
        ESocialReceipt r;
        r.numero = q.value(9).toInt();
        r.data = q.value(10).toDate();
        r.bruto = money(q.value(11));
        r.irrf = money(q.value(12));
        r.iss = money(q.value(13));
        r.inssRec = money(q.value(14));
        r.inss = money(q.value(15));
        r.pensao = money(q.value(16));
        r.liquido = money(q.value(17));
        current.receipts << r;
    }
    finish();
    return true;
}

void ESocialMonth::checkWorker(const ESocialWorker &w)
{
    QStringList gaps;
    if (!DocumentCheck::isValidCpf(w.cpf))
        gaps << u"CPF"_s;
    if (!w.nascimento.isValid())
        gaps << u"data de nascimento"_s;
    static const QRegularExpression sixDigits(u"^\\d{6}$"_s);
    if (!sixDigits.match(w.cbo).hasMatch())
        gaps << u"CBO (6 dígitos)"_s;
    if (w.collectedElsewhere()) {
        const bool document = DocumentCheck::isValidCnpj(w.outraFonte) || DocumentCheck::isValidCpf(w.outraFonte);
        static const QRegularExpression threeDigits(u"^\\d{3}$"_s);
        if (!document || !threeDigits.match(w.outraCategoria).hasMatch())
            gaps << u"CNPJ/CPF e categoria da outra fonte do INSS (há Base Rec. de INSS no mês)"_s;
    }
    if (!gaps.isEmpty())
        missing << u"Autônomo %1 (%2): falta %3 — informe em %4."_s.arg(w.codigo).arg(w.nome, gaps.join(u", "_s),
                                                                         workersRegister);
}
