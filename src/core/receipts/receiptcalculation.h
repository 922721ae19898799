#pragma once

#include <QString>

#include <functional>

// The withholdings of one receipt over the month's running totals of the same
// party. Pure: the receipt windows read the rows and write the results back.
// Every amount written is rounded to the cent, halves away from zero, so that a
// receipt's figures always add up as printed.
class ReceiptCalculation
{
public:
    // The tax table of the parameters row. Index 0 of the IR arrays is bracket 1.
    struct Parameters
    {
        double ISS = 0;           // percent
        double INSSMax = 0;       // monthly ceiling of the contribution base
        double INSSAliquota1 = 0; // percent, organization not exempt
        double INSSAliquota2 = 0; // percent, organization exempt
        double IRValor[5] = {};   // brackets 1..4: "até"; bracket 5: "acima"
        double IRAliquota[5] = {};
        double IRDeducao[5] = {};
        double IRDependente = 0;

        // value(column) gives a column of the parameters row, 0 for null.
        static Parameters fromValues(const std::function<double(const QString &)> &value);
    };

    struct Input
    {
        // The receipt.
        double Bruto = 0;
        double INSS_Rec = 0;
        double PensaoPaga = 0;
        double Adiantamentos = 0; // as the receipt holds it now
        // The self-employed worker.
        QString ISSNumero;
        double DESCDependentes = 0;
        // The organization.
        QString IsentaINSS;
        // The other receipts of the month and party.
        double TBruto = 0;
        double TIRPF = 0;
        double TPensao = 0;
        double TINSS = 0;
        // Screen state "B": the panel stays open after a declined or failed save.
        bool browsing = false;
        Parameters parameters;
    };

    struct Result
    {
        double ISS = 0;
        double Adiantamentos = 0;
        double INSS = 0;
        double IRPF = 0;
        double Liquido = 0;
    };

    static Result calculate(const Input &in);

    // The organization's own contribution, set just before a receipt is posted.
    static double inssEmpresa(double bruto, const QString &isentaINSS);
};
