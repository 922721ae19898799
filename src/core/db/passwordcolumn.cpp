#include "core/db/passwordcolumn.h"

#include "core/db/servererror.h"
#include "core/db/tableinfo.h"
#include "core/settings/passwordhash.h"

#include <QSqlError>
#include <QSqlQuery>

int PasswordColumn::width(const QSqlDatabase &db)
{
    return TableInfo::textColumnSizes(db, QStringLiteral("usuarios")).value(QStringLiteral("senha"));
}

bool PasswordColumn::widen(const QSqlDatabase &db, QString *error)
{
    QString sizeError;
    const int current = TableInfo::textColumnSizes(db, QStringLiteral("usuarios"), &sizeError)
                            .value(QStringLiteral("senha"));
    if (!sizeError.isEmpty()) {
        if (error)
            *error = sizeError;
        return false;
    }
    // No users table: nothing to widen, and no login will be asked either.
    if (current == 0 || current >= PasswordHash::storedSize())
        return true;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("ALTER TABLE usuarios MODIFY Senha VARCHAR(%1) NULL").arg(PasswordHash::storedSize())))
        return true;
    if (error)
        *error = ServerError::explain(q.lastError());
    return false;
}
