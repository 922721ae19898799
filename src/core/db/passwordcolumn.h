#pragma once

#include <QSqlDatabase>
#include <QString>

// usuarios.Senha was sized for the cipher's hexadecimal form (20 characters); a
// password hash needs more. Widening keeps every stored row.
class PasswordColumn
{
public:
    // Widens the column when it is narrower than a hash; does nothing when it is
    // wide enough or when the table has no such column. False with *error when the
    // statement fails.
    static bool widen(const QSqlDatabase &db, QString *error);
    static int width(const QSqlDatabase &db); // 0 when absent
};
