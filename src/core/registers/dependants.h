#pragma once

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// A worker's dependant or alimony beneficiary (table dependentes): the income-tax
// information of the eSocial payments names each one by CPF.
struct Dependant
{
    QString cpf, nome;
    QDate nascimento;
    QString tipo;      // Tabela 07 of the eSocial layout; needed for an income-tax dependant
    QString descricao; // what the dependence is, for the type 99
    bool impostoRenda = false; // counts in the income-tax deduction
    bool pensao = false;       // receives alimony
    bool operator==(const Dependant &) const = default;
};

class Dependants
{
public:
    struct Type
    {
        QString code, text;
    };
    static const QList<Type> &types(); // Tabela 07

    static bool read(const QSqlDatabase &db, int autonomo, QList<Dependant> *out, QString *error);
    // What keeps the list from being saved, in Portuguese; empty when it can be.
    static QString problem(const QList<Dependant> &list, const QString &workerCpf);
    // Replaces the worker's list in one transaction, unless another station changed
    // it since `before` was read: then *conflict is set and nothing is written.
    static bool save(const QSqlDatabase &db, int autonomo, const QList<Dependant> &before,
                     const QList<Dependant> &after, QString *error, bool *conflict);
};
