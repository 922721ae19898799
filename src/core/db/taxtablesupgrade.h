#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The tax tables by date (tabelas_impostos): one row per date a table starts to
// apply (Vigencia), with every column of the parameters row that law sets.
class TaxTablesUpgrade
{
public:
    static const QString table;
    // The law's columns, as parametros names them; the settings (ISS, the mode, the
    // print layout, the numbering) stay in parametros alone.
    static const QStringList &columns();

    // Creates the table when it is missing and, when it holds no table yet, copies
    // the parameters row into one valid from 1900-01-01: an older database computes
    // as before until someone adds a table. Runs twice without harm.
    static bool createDatedTables(const QSqlDatabase &db, QString *error);
};
