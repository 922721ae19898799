#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;

// The receipt save's transaction on one connection: the work runs between START
// TRANSACTION and COMMIT and is rolled back when it fails. A deadlock or a lock
// wait time-out rolls back and runs the work again.
class ReceiptTransaction
{
public:
    struct Result
    {
        bool committed = false;
        QString error;
        int code = 0; // the server's error number, 0 when none
        bool ok() const { return committed; }
    };

    // Records a failure inside the work; returns false for "return t.fail(...)".
    bool fail(const QString &text, int code = 0);
    bool fail(const QSqlError &error);

    static Result run(const QSqlDatabase &db, const std::function<bool(ReceiptTransaction &)> &work,
                      int attempts = 4);

    static bool isRetryable(int code); // 1213 deadlock, 1205 lock wait time-out

private:
    ReceiptTransaction() = default;
    QString m_error;
    int m_code = 0;
};
