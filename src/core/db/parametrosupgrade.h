#pragma once

#include <QSqlDatabase>
#include <QString>

// Brings the parameters row's columns up to the program's: adds what is missing,
// empty, and leaves what is there alone, so it can run on every connect.
class ParametrosUpgrade
{
public:
    // The columns of the monthly simplified discount and of the reduction of the
    // income tax. Empty columns leave both rules off, so an older database goes on
    // computing as before until someone fills them in. False with *error on failure.
    static bool addIncomeTaxRules(const QSqlDatabase &db, QString *error);
};
