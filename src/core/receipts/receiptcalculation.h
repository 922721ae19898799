#pragma once

#include "core/money/decimal.h"
#include "core/money/money.h"
#include "core/money/rate.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// The withholdings of one receipt over the month's running totals of the same
// party. Pure: the receipt windows read the rows and write the results back.
// Every step is exact; ISS, INSS and IRRF are rounded to the cent, halves away
// from zero, as they are assigned, so a receipt's figures add up as printed.
class ReceiptCalculation
{
public:
    // The tax table of the parameters row. Index 0 of the IR arrays is bracket 1.
    struct Parameters
    {
        Rate ISS;
        Money INSSMax;       // monthly ceiling of the contribution base
        Rate INSSAliquota1;  // organization not exempt
        Rate INSSAliquota2;  // organization exempt
        Money IRValor[5];    // brackets 1..4: "até"; bracket 5: "acima"
        Rate IRAliquota[5];
        Money IRDeducao[5];
        Money IRDependente;

        // The simplified monthly discount: taken instead of the legal deductions
        // when it is larger. Empty: the legal deductions only.
        std::optional<Money> IRDescontoSimplificado;
        // The reduction of the month's tax by the month's taxable income: up to
        // Ate, at most Maxima; up to ParcialAte, Constante - Coeficiente x income;
        // above, none. Empty when all its columns are; an empty one among filled
        // ones reads as 0, like every other parameter.
        struct Reducao
        {
            Money Ate;
            Money Maxima;
            Money ParcialAte;
            Money Constante;
            Decimal Coeficiente; // six decimals
            bool operator==(const Reducao &) const = default;
        };
        std::optional<Reducao> IRReducao;

        // value(column) gives a column of the parameters row as stored (decimal
        // text, or null for 0).
        static Parameters fromValues(const std::function<QVariant(const QString &)> &value);
    };

    struct Input
    {
        // The receipt.
        Money Bruto;
        Money INSS_Rec;
        Money PensaoPaga;
        Money Adiantamentos; // as the receipt holds it now
        // The self-employed worker.
        QString ISSNumero;
        Decimal DESCDependentes;
        // The organization.
        QString IsentaINSS;
        // The other receipts of the month and party.
        Money TBruto;
        Money TIRPF;
        Money TPensao;
        Money TINSS;
        // The screen is browsing: the panel stays open after a declined or failed save.
        bool browsing = false;
        Parameters parameters;
    };

    struct Result
    {
        Money ISS;
        Money Adiantamentos;
        Money INSS;
        Money IRPF;
        Money Liquido;
        bool operator==(const Result &) const = default;
    };

    static Result calculate(const Input &in);

    // The organization's own contribution, set just before a receipt is posted.
    static Money inssEmpresa(Money bruto, const QString &isentaINSS);
};
