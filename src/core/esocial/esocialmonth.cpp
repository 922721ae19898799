#include "core/esocial/esocialmonth.h"

#include "core/money/decimal.h"
#include "core/taxes/taxtables.h"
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
const QString dependantsRegister = u"Cadastro do(s) Autonomo(s) → Dependentes"_s;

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

QList<Dependant> ESocialWorker::deductedDependants() const
{
    QList<Dependant> out;
    if (dependentes <= 0)
        return out;
    for (const Dependant &d : registered) {
        if (d.impostoRenda)
            out << d;
    }
    return out;
}

QList<Money> ESocialWorker::split(Money total, int parts)
{
    QList<Money> out;
    if (parts <= 0)
        return out;
    const qint64 each = total.cents() / parts;
    for (int i = 0; i < parts - 1; ++i)
        out << Money::fromCents(each);
    out << Money::fromCents(total.cents() - each * (parts - 1));
    return out;
}

QList<std::pair<Dependant, Money>> ESocialWorker::alimonyShares() const
{
    QList<Dependant> beneficiaries;
    for (const Dependant &d : registered) {
        if (d.pensao)
            beneficiaries << d;
    }
    const Money paid = total(&ESocialReceipt::pensao);
    QList<std::pair<Dependant, Money>> out;
    if (paid.isZero())
        return out;
    const QList<Money> shares = split(paid, int(beneficiaries.size()));
    for (qsizetype i = 0; i < shares.size(); ++i)
        out.append({beneficiaries[i], shares[i]});
    return out;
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
    return readDependants(db, error) && readReceipts(db, error);
}

bool ESocialMonth::readDependants(const QSqlDatabase &db, QString *error)
{
    m_dependants.clear();
    TaxTableChoice choice;
    TaxTables tables(db);
    if (!tables.choose(m_first, &choice)) {
        *error = tables.error();
        return false;
    }
    m_dependantDeduction = money(choice.table.value(u"IRDependente"_s));
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Only the workers with receipts in the month, found through the (Empresa, Data) index.
    q.prepare(u"SELECT d.Autonomo, d.CPF, d.Nome, d.DataNascimento, d.TipoDependente, d.Descricao, d.DependenteIR, "
              "d.Pensao FROM dependentes d WHERE d.Autonomo IN (SELECT m.Autonomo FROM movimento m "
              "WHERE m.Empresa = ? AND m.Data >= ? AND m.Data < ?) ORDER BY d.Autonomo, d.CPF"_s);
    q.addBindValue(organization.codigo);
    q.addBindValue(m_first);
    q.addBindValue(m_first.addMonths(1));
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    while (q.next()) {
        Dependant d;
        d.cpf = q.value(1).toString().trimmed();
        d.nome = q.value(2).toString().trimmed();
        d.nascimento = q.value(3).toDate();
        d.tipo = q.value(4).toString().trimmed();
        d.descricao = q.value(5).toString().trimmed();
        d.impostoRenda = q.value(6).toString() == u"S";
        d.pensao = q.value(7).toString() == u"S";
        m_dependants[q.value(0).toInt()] << d;
    }
    return true;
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
            current.registered = m_dependants.value(codigo);
            current.dependantDeduction = m_dependantDeduction;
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
    checkDependants(w);
}

// The income-tax details name each dependant and alimony beneficiary by CPF, and each
// IR dependant deducts the legal amount: the register must match what the receipts deducted.
void ESocialMonth::checkDependants(const ESocialWorker &w)
{
    if (w.dependentes <= 0 && w.total(&ESocialReceipt::pensao).isZero())
        return; // the events name nobody: the register is not read into them
    QStringList gaps;
    const QString problem = Dependants::problem(w.registered, w.cpf);
    if (!problem.isEmpty())
        gaps << problem;
    const qsizetype counted = w.deductedDependants().size();
    if (w.dependentes > 0 && counted != w.dependentes)
        gaps << u"os recibos deduzem %1 dependente(s) e há %2 com CPF marcado(s) como Dependente IR"_s
                    .arg(w.dependentes)
                    .arg(counted);
    if (w.dependentes > 0 && w.dependantDeduction.isZero())
        missing << u"Autônomo %1 (%2): a tabela de impostos do mês não tem a dedução por dependente — informe em "
                   "Tabelas e Parâmetros."_s.arg(w.codigo).arg(w.nome);
    if (!w.total(&ESocialReceipt::pensao).isZero() && w.alimonyShares().isEmpty())
        gaps << u"os recibos descontam pensão alimentícia e não há beneficiário com CPF marcado como Pensão"_s;
    if (!gaps.isEmpty())
        missing << u"Autônomo %1 (%2): %3 — corrija em %4."_s.arg(w.codigo).arg(w.nome, gaps.join(u"; "_s),
                                                                 dependantsRegister);
}
