#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>

class QSqlError;

// A transaction on one connection: begun when made, rolled back when it leaves
// scope without commit(). A transaction made while another is open on the same
// connection joins it: only the outermost one talks to the server.
class Transaction
{
public:
    explicit Transaction(const QSqlDatabase &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool isOutermost() const { return m_outermost; }
    bool commit();
    void rollback();

    // The failure that ended the work, with the server's error number (0: none).
    QString error() const { return m_error; }
    int errorCode() const { return m_code; }
    // Records a failure inside the work; returns false for "return t.fail(...)".
    bool fail(const QString &text, int code = 0);
    bool fail(const QSqlError &error);

    enum class Outcome {
        Committed,
        Failed,        // nothing was written
        ConnectionLost // the link broke: whether the server committed is unknown
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString error;
        int code = 0;
        bool ok() const { return outcome == Outcome::Committed; }
    };
    // Runs the work in a transaction and commits it. A deadlock or a lock wait
    // time-out (also a cluster's certification conflict) rolls back and runs the
    // work again, up to attempts times. Inside another transaction the work just
    // runs, and the outer one decides.
    static Result run(const QSqlDatabase &db, const std::function<bool(Transaction &)> &work,
                      int attempts = 4);

    static int codeOf(const QSqlError &error);
    // What the error means in Portuguese, the server's words after it (ServerError::explain).
    static QString textOf(const QSqlError &error);
    static bool isRetryable(int code);      // deadlock, lock wait time-out
    static bool isConnectionLost(int code); // gone away, lost and kin
    // Opens the connection again with its own settings, trying for up to waitMs.
    static bool reconnect(QSqlDatabase db, int waitMs, QString *error = nullptr);

private:
    QSqlDatabase m_db;
    bool m_active = false;
    bool m_outermost = false;
    QString m_error;
    int m_code = 0;
};
