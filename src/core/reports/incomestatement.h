#pragma once

#include "core/money/money.h"
#include "core/report/reportdocument.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class Report;
class ReportPages;

// The yearly income statement an organization owes each worker it paid: the
// receipts of the pair whose date falls in the calendar year, added up exactly,
// month by month and for the year, read over a database connection.
//
//   IncomeStatement statement(TDM::myDbName);
//   if (statement.read(empresa, 2024) == IncomeStatement::Status::Ready)
//       statement.writePdf(path, &error);
class IncomeStatement
{
public:
    struct Figures
    {
        Money bruto;  // taxable income
        Money inss;   // official social security withheld
        Money pensao; // alimony paid out of it
        Money irpf;   // income tax withheld
        Figures &operator+=(const Figures &other);
        bool operator==(const Figures &) const = default;
    };

    struct Worker
    {
        int codigo = 0;
        QString nome;
        QString cpf; // digits as stored; empty when the register has none
        Figures total;
        std::array<Figures, 12> months; // January first
    };

    struct Payer
    {
        int codigo = 0;
        QString nome;
        QString cnpj;
        QString responsavel; // empresas.Responsavel
    };

    enum class Status {
        Ready,    // workers() holds at least one worker
        Empty,    // no receipt of the pair (or of the organization) in the year; error() says so
        NotFound, // no such organization or worker; error() says which
        Failed,   // the database could not be read; error() says why
    };

    explicit IncomeStatement(const QString &connectionName);

    // Every worker the organization paid in the year, by name, or the one given.
    Status read(int empresa, int year, std::optional<int> autonomo = std::nullopt);

    const Payer &payer() const { return m_payer; }
    const QList<Worker> &workers() const { return m_workers; }
    int year() const { return m_year; }
    QString error() const { return m_error; }
    // What makes a statement invalid (a missing CNPJ or CPF), one line each; the
    // statements still print with the field empty.
    QStringList warnings() const;

    // The name printed as responsible: the one typed at printing, else the organization's.
    void setResponsible(const QString &name) { m_responsible = name; }
    QString responsible() const;

    // One page per worker, in workers() order; with `only`, that worker's page alone.
    // The statements for the preview, each page laid out when it is shown.
    std::shared_ptr<ReportPages> pages(const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    ReportDocument document(const QDateTime &printedAt = QDateTime::currentDateTime(),
                            std::optional<int> only = std::nullopt) const;
    bool writePdf(const QString &path, QString *error = nullptr,
                  const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    // One PDF per worker in the folder (made when missing), named by fileName().
    // Stops at the first file that fails; *written lists the files done.
    bool writeFolder(const QString &folder, QStringList *written, QString *error = nullptr,
                     const QDateTime &printedAt = QDateTime::currentDateTime()) const;
    // One line per worker for a spreadsheet, as the period reports' CSV.
    QString csvText() const;
    bool writeCsv(const QString &path, QString *error = nullptr) const;

    // What the window offers: every organization by name, and the workers an
    // organization paid in a year, by name. Code and name; false with *error.
    struct Choice
    {
        int codigo;
        QString nome;
        QString responsavel; // organizations only
    };
    static bool organizations(const QString &connectionName, QList<Choice> *out, QString *error);
    static bool workersPaid(const QString &connectionName, int empresa, int year, QList<Choice> *out,
                            QString *error);

    // "Comprovante-2024-11144477735-ANA_LIMA.pdf": only letters without accents,
    // digits, '-' and '_' (the worker's code stands in for a missing CPF).
    static QString fileName(int year, const Worker &worker);

private:
    Report report(std::optional<int> only) const;
    Status fail(Status status, const QString &error);
    bool readPayer(int empresa);
    bool readFigures(std::optional<int> autonomo);
    Status emptyYear(std::optional<int> autonomo);

    QString m_connection;
    Payer m_payer;
    QList<Worker> m_workers;
    int m_year = 0;
    QString m_error;
    QString m_responsible;
};
