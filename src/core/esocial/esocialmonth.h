#pragma once

#include "core/money/money.h"
#include "core/registers/dependants.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// One organization's receipts of one month, as the eSocial events need them, and
// what the registers lack for them. Amounts are read as decimal text, never doubles.
struct ESocialReceipt
{
    int numero = 0;
    QDate data;
    Money bruto, irrf, iss, inssRec, inss, pensao, liquido;
};

struct ESocialWorker
{
    int codigo = 0;
    QString nome, cpf, cbo, outraFonte, outraCategoria;
    QDate nascimento;
    bool transportador = false;
    int dependentes = 0;
    QList<ESocialReceipt> receipts; // by date, then number
    QList<Dependant> registered;     // the worker's dependants and alimony beneficiaries
    Money dependantDeduction;       // per income-tax dependant, from the month's tax table

    // The dependants the receipts deducted: those of the register counted for the
    // income tax, when the worker's count (DESCDependentes) is above zero.
    QList<Dependant> deductedDependants() const;
    // The month's alimony split over the beneficiaries, the last taking what the
    // even split leaves (the register holds no share per beneficiary).
    QList<std::pair<Dependant, Money>> alimonyShares() const;
    static QList<Money> split(Money total, int parts);

    Money total(Money ESocialReceipt::*amount) const;
    // Tabela 01: 701 self-employed; a carrier 711 (passengers: CBO families 7823, 7824) or 712 (cargo).
    QString category() const;
    bool collectedElsewhere() const { return !inssRecMonth().isZero(); }
    Money inssRecMonth() const; // the largest base collected elsewhere on a receipt of the month
};

struct ESocialOrganization
{
    int codigo = 0;
    QString nome, cnpj, lotacao;
    bool production = false; // tpAmb 1; otherwise 2, the restricted production
    QString root() const { return cnpj.left(8); }
};

class ESocialMonth
{
public:
    // Reads the organization and the receipts of the month that holds `month`.
    bool read(const QSqlDatabase &db, int empresa, const QDate &month, QString *error);

    ESocialOrganization organization;
    QList<ESocialWorker> workers; // those with every field the events need
    // One line per gap, naming the register to fix it; an organization's gap leaves no worker.
    QStringList missing;
    bool organizationReady = false; // its CNPJ and Lotacao are there
    QDate first() const { return m_first; }
    QString period() const { return m_first.toString(QStringLiteral("yyyy-MM")); }

private:
    bool readOrganization(const QSqlDatabase &db, int empresa, QString *error);
    bool readReceipts(const QSqlDatabase &db, QString *error);
    bool readDependants(const QSqlDatabase &db, QString *error);
    void checkWorker(const ESocialWorker &w);
    void checkDependants(const ESocialWorker &w);
    QDate m_first;
    QHash<int, QList<Dependant>> m_dependants;
    Money m_dependantDeduction;
};
