#pragma once

#include "core/report/report.h"
#include "core/report/reportrowsource.h"
#include "core/reports/incomestatement.h"

#include <QHash>

// The yearly income statement on A4 portrait, after the official model: the
// heading, sections 1 to 8, and "Valores em reais" amounts at the right edge. A
// statement fills one page, so each worker starts a page of their own.
namespace IncomeStatementLayout {

// The rows the layout runs over, one per worker: Ano, Exercicio, CNPJ, Empresa_1,
// Responsavel, CPF, Nome, Natureza, the year's Bruto, INSS, PensaoPaga and IRPF (Money),
// and the same per month as Bruto_1 ... IRPF_12.
class Rows : public ReportRowSource
{
public:
    Rows(const IncomeStatement::Payer &payer, const QString &responsible, int year,
         const QList<IncomeStatement::Worker> &workers);
    int rowCount() const override { return int(m_workers.size()); }
    QVariant value(int row, const QString &field) const override;

private:
    QVariant workerValue(const IncomeStatement::Worker &w, const QString &field) const;

    IncomeStatement::Payer m_payer;
    QString m_responsible;
    int m_year;
    QList<IncomeStatement::Worker> m_workers;
    QHash<QString, QVariant> m_common;
};

inline const QString natureza = QStringLiteral("Rendimento do trabalho sem vínculo empregatício");

Report build();

} // namespace IncomeStatementLayout
