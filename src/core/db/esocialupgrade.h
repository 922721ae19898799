#pragma once

#include <QSqlDatabase>
#include <QString>

// What the eSocial events need that the registers did not hold: the worker's birth
// date, occupation (CBO) and the other source of an INSS already collected, the
// organization's workplace code (S-1020) and environment, and the log of the events
// written. Runs twice without harm.
class ESocialUpgrade
{
public:
    static const QString logTable; // esocial_eventos
    static bool addColumnsAndLog(const QSqlDatabase &db, QString *error);
    // The workers' dependants and alimony beneficiaries (dependentes).
    static bool addDependants(const QSqlDatabase &db, QString *error);
};
