#include "core/receipts/receiptcalculation.h"

#include <QStringList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Only the one upper-case letter marks an exempt organization.
bool isExempt(const QString &isentaINSS)
{
    return isentaINSS == u"S"_s;
}

// Income tax is withheld only above this much.
constexpr Money withholdingFloor = Money::fromCents(1000);

constexpr int coeficienteDecimals = 6;

// A parameter the user left empty, as opposed to one set to 0.
bool filled(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    return value.typeId() != QMetaType::QString || !value.toString().trimmed().isEmpty();
}

// What the reduction takes off the month's tax q for the month's taxable income:
// never more than q, never below 0.
Decimal reducao(const ReceiptCalculation::Parameters::Reducao &r, Money income, const Decimal &q)
{
    Decimal cut;
    if (income <= r.Ate)
        cut = r.Maxima.toDecimal();
    else if (income <= r.ParcialAte)
        cut = r.Constante.toDecimal() - r.Coeficiente * income.toDecimal();
    if (cut > q)
        cut = q;
    return cut > Decimal() ? cut : Decimal();
}

} // namespace

ReceiptCalculation::Parameters
ReceiptCalculation::Parameters::fromValues(const std::function<QVariant(const QString &)> &value)
{
    const auto money = [&](const QString &column) { return Money::fromVariant(value(column)); };
    const auto rate = [&](const QString &column) { return Rate::fromVariant(value(column)); };
    Parameters p;
    p.ISS = rate(u"ISS"_s);
    p.INSSMax = money(u"INSSMax"_s);
    p.INSSAliquota1 = rate(u"INSSAliquota1"_s);
    p.INSSAliquota2 = rate(u"INSSAliquota2"_s);
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        p.IRValor[i] = money(u"IR"_s + n + u"Valor"_s);
        p.IRAliquota[i] = rate(u"IR"_s + n + u"Aliquota"_s);
        p.IRDeducao[i] = money(u"IR"_s + n + u"Deducao"_s);
    }
    p.IRDependente = money(u"IRDependente"_s);

    if (filled(value(u"IRDescontoSimplificado"_s)))
        p.IRDescontoSimplificado = money(u"IRDescontoSimplificado"_s);
    const QStringList reducao = {u"IRReducaoAte"_s, u"IRReducaoMaxima"_s, u"IRReducaoParcialAte"_s,
                                 u"IRReducaoConstante"_s, u"IRReducaoCoeficiente"_s};
    if (std::any_of(reducao.cbegin(), reducao.cend(), [&](const QString &c) { return filled(value(c)); })) {
        p.IRReducao = Parameters::Reducao{
            money(reducao[0]), money(reducao[1]), money(reducao[2]), money(reducao[3]),
            Decimal::fromVariant(value(reducao[4])).value_or(Decimal()).rounded(coeficienteDecimals)};
    }
    return p;
}

ReceiptCalculation::Result ReceiptCalculation::calculate(const Input &in)
{
    const Parameters &p = in.parameters;
    Result r;

    if (in.ISSNumero.isEmpty())
        r.ISS = Money::rounded(in.Bruto * p.ISS);

    // After a declined save the user has not confirmed the month's other values yet.
    r.Adiantamentos = in.browsing ? in.Adiantamentos : in.TBruto;

    if (!(in.INSS_Rec > p.INSSMax)) {
        Money base = in.Bruto + r.Adiantamentos + in.INSS_Rec;
        if (base > p.INSSMax)
            base = p.INSSMax;
        const Money due = base - in.INSS_Rec;
        if (due > Money()) {
            const Rate rate = isExempt(in.IsentaINSS) ? p.INSSAliquota2 : p.INSSAliquota1;
            const Decimal left = due * rate - in.TINSS.toDecimal();
            if (left > Decimal())
                r.INSS = Money::rounded(left);
        }
    }

    // The month's taxable income, before any deduction.
    const Money income = in.Bruto + r.Adiantamentos;
    Decimal deductions = (in.TINSS + r.INSS).toDecimal();
    deductions += (in.TPensao >= in.PensaoPaga ? in.TPensao : in.PensaoPaga).toDecimal();
    if (in.DESCDependentes > Decimal())
        deductions += p.IRDependente * in.DESCDependentes;
    if (p.IRDescontoSimplificado && p.IRDescontoSimplificado->toDecimal() > deductions)
        deductions = p.IRDescontoSimplificado->toDecimal();
    const Decimal b = income.toDecimal() - deductions;

    Decimal q;
    if (b > Decimal()) {
        // Tested from the top down, each passing test replacing the tax, so the
        // lowest bracket whose limit reaches the base wins.
        const auto tax = [&](int i) { return b * p.IRAliquota[i].fraction() - p.IRDeducao[i].toDecimal(); };
        if (b > p.IRValor[4].toDecimal())
            q = tax(4);
        for (int i = 3; i >= 0; --i)
            if (b <= p.IRValor[i].toDecimal())
                q = tax(i);
    }
    if (p.IRReducao)
        q -= reducao(*p.IRReducao, income, q);

    // The floor is decided on the exact amount; only what is withheld is rounded.
    const Decimal withheld = q - in.TIRPF.toDecimal();
    if (withheld > withholdingFloor.toDecimal())
        r.IRPF = Money::rounded(withheld);

    r.Liquido = in.Bruto - r.ISS - r.IRPF - r.INSS;
    return r;
}

Money ReceiptCalculation::inssEmpresa(Money bruto, const QString &isentaINSS)
{
    return Money::rounded(bruto * Rate::percent(isExempt(isentaINSS) ? 11 : 20));
}
