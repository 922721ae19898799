#pragma once

#include "core/money/money.h"
#include "core/taxes/taxtable.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

// A new receipt computed as the receipt window of the operating mode would compute
// it, over the month's stored receipts of its party, and not saved: what a net
// amount will be before the receipt is issued.
class ReceiptSimulation
{
public:
    struct Input
    {
        QDate data;
        Money bruto;
        int autonomo = 0;
        int empresa = 0;
        std::optional<Money> inssOutros; // empty: the worker's own base, as the window fills it
        Money pensao;
    };
    struct Result
    {
        TaxTableChoice table;
        Money outros, iss, inss, irrf, liquido, inssEmpresa;
    };

    // False with *error (Portuguese) when the parties, the mode or the database fail.
    static bool run(const QString &connectionName, const Input &in, Result *out, QString *error);
    // "Tabela: 01/05/2025", "Outros: 0,00", … one line each, as the command prints them.
    static QStringList lines(const Result &result);
};
