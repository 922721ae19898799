#include "core/receipts/receipttransaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

int codeOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

bool exec(const QSqlDatabase &db, const QString &statement, QSqlError *error)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    *error = q.lastError();
    return false;
}

} // namespace

bool ReceiptTransaction::fail(const QString &text, int code)
{
    m_error = text;
    m_code = code;
    return false;
}

bool ReceiptTransaction::fail(const QSqlError &error)
{
    const QString text = error.databaseText().trimmed();
    return fail(text.isEmpty() ? error.text() : text, codeOf(error));
}

bool ReceiptTransaction::isRetryable(int code)
{
    return code == 1213 || code == 1205;
}

ReceiptTransaction::Result ReceiptTransaction::run(const QSqlDatabase &db,
                                                   const std::function<bool(ReceiptTransaction &)> &work,
                                                   int attempts)
{
    Result result;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        QSqlError error;
        if (!exec(db, QStringLiteral("START TRANSACTION"), &error)) {
            result.error = error.text();
            result.code = codeOf(error);
            return result;
        }
        ReceiptTransaction t;
        if (work(t)) {
            if (exec(db, QStringLiteral("COMMIT"), &error)) {
                result.committed = true;
                result.error.clear();
                result.code = 0;
                return result;
            }
            t.fail(error);
        }
        exec(db, QStringLiteral("ROLLBACK"), &error);
        result.error = t.m_error;
        result.code = t.m_code;
        if (!isRetryable(t.m_code))
            break;
    }
    return result;
}
