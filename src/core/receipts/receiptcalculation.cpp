#include "core/receipts/receiptcalculation.h"

#include "core/text/format.h"

using namespace Qt::StringLiterals;

namespace {

// Only the one upper-case letter marks an exempt organization.
bool isExempt(const QString &isentaINSS)
{
    return isentaINSS == u"S"_s;
}

} // namespace

ReceiptCalculation::Parameters
ReceiptCalculation::Parameters::fromValues(const std::function<double(const QString &)> &value)
{
    Parameters p;
    p.ISS = value(u"ISS"_s);
    p.INSSMax = value(u"INSSMax"_s);
    p.INSSAliquota1 = value(u"INSSAliquota1"_s);
    p.INSSAliquota2 = value(u"INSSAliquota2"_s);
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        p.IRValor[i] = value(u"IR"_s + n + u"Valor"_s);
        p.IRAliquota[i] = value(u"IR"_s + n + u"Aliquota"_s);
        p.IRDeducao[i] = value(u"IR"_s + n + u"Deducao"_s);
    }
    p.IRDependente = value(u"IRDependente"_s);
    return p;
}

ReceiptCalculation::Result ReceiptCalculation::calculate(const Input &in)
{
    const Parameters &p = in.parameters;
    Result r;

    r.ISS = in.ISSNumero.isEmpty() ? Format::roundCents(p.ISS / 100.0 * in.Bruto) : 0.0;

    // After a declined save the user has not confirmed the month's other values yet.
    r.Adiantamentos = in.browsing ? in.Adiantamentos : in.TBruto;

    r.INSS = 0;
    if (!(in.INSS_Rec > p.INSSMax)) {
        double base = in.Bruto + r.Adiantamentos + in.INSS_Rec;
        if (base > p.INSSMax)
            base = p.INSSMax;
        const double due = base - in.INSS_Rec;
        if (due > 0) {
            const double rate = isExempt(in.IsentaINSS) ? p.INSSAliquota2 : p.INSSAliquota1;
            const double k = rate / 100.0 * due;
            if (k - in.TINSS > 0)
                r.INSS = Format::roundCents(k - in.TINSS);
        }
    }

    double b = (in.Bruto + r.Adiantamentos) - (in.TINSS + r.INSS);
    b -= in.TPensao >= in.PensaoPaga ? in.TPensao : in.PensaoPaga;
    if (in.DESCDependentes > 0)
        b -= p.IRDependente * in.DESCDependentes;
    // The base is money too: binary noise must not push a base that equals a
    // bracket limit into the next bracket.
    b = Format::roundCents(b);

    double q = 0;
    if (b > 0) {
        // Tested from the top down, each passing test replacing the tax, so the
        // lowest bracket whose limit reaches the base wins.
        if (b > p.IRValor[4])
            q = b * (p.IRAliquota[4] / 100.0) - p.IRDeducao[4];
        for (int i = 3; i >= 0; --i)
            if (b <= p.IRValor[i])
                q = b * (p.IRAliquota[i] / 100.0) - p.IRDeducao[i];
    }

    const qint64 withheld = Format::toCents(q - in.TIRPF);
    r.IRPF = withheld > 1000 ? double(withheld) / 100.0 : 0.0;

    r.Liquido = Format::roundCents(in.Bruto - r.ISS - r.IRPF - r.INSS);
    return r;
}

double ReceiptCalculation::inssEmpresa(double bruto, const QString &isentaINSS)
{
    return Format::roundCents(bruto * (isExempt(isentaINSS) ? 0.11 : 0.20));
}
