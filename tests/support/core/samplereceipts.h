#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

// Report rows of receipts for the period-report tests.
class SampleReceipts
{
public:
    // Rows for groups of the given sizes: worker "AUTONOMO 01", "AUTONOMO 02"...,
    // every receipt with Bruto 1.000,00, ISS 50,00, no IRPF nor INSS withheld,
    // Liquido 950,00 and the organization's INSS 200,00.
    static QList<QVariantMap> rows(const QList<int> &groupSizes);
    static QString workerName(int group); // 0-based
    // The period line the tests print: "Período de 01/05/2013 A 31/05/2013".
    static QString period();

    // A database with one receipt to print: receipt 7 (ANA PAULA FERREIRA for
    // ORGANIZACAO DOIS, code 2, not the lowest code), parametros.ImpressaoRPA "D".
    static QString receiptSql();
    static constexpr int receiptNumber = 7;

    // A database for the period reports of May 2013: two workers named ANA LIMA
    // (codes 2 and 3) and two organizations named ALFA COMERCIO (2 and 3); receipts
    // on the first and last day, a day before and after, one whose worker and one
    // whose organization no longer exist, an empty and a missing project, projects
    // "P1" and "p1", amounts with cents up to the millions.
    static QString periodSql();

    // The published worked example's tables in the parameters row (ISS 5 %, INSS
    // ceiling 4.000,00 at 11 %, 20 % exempt, 170,00 per dependant, brackets up to
    // 1.700 / 2.500 / 3.400 / 4.200, above 4.200), operating mode `configuracao`;
    // worker 1 "JOAO DA SILVA" (one dependant, no ISS enrolment, INSS base 0) and
    // worker 2 "MARIA SOUZA"; organization 1 "ALFA SERVICOS" (not exempt, place
    // "CAMPINAS") and 2 "BETA COMERCIO" (not exempt, place "SANTOS").
    static QString workedExampleSql(const QString &configuracao);
};
