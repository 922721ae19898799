#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

// Runs an SQL script file statement after statement on one connection, through the
// client library so that statements of any size go as the bytes they are. Stops
// at the first failure and says which statement of which line it was.
class ScriptRunner
{
public:
    explicit ScriptRunner(const QSqlDatabase &db);

    // Percent of the file run so far, called when it changes.
    void setProgress(std::function<void(int percent)> progress) { m_progress = std::move(progress); }
    // What a statement becomes before it is sent; an empty result skips it, a
    // refusal (set in its second argument) stops the run at that statement.
    using Rewrite = std::function<QByteArray(const QByteArray &statement, QString *refusal)>;
    void setRewrite(Rewrite rewrite) { m_rewrite = std::move(rewrite); }
    // Looked at for every statement of the script (SOURCE files too) before the
    // first one runs; a non-empty answer refuses the whole script, nothing run.
    using Screen = std::function<QString(const QByteArray &statement)>;
    void setScreen(Screen screen) { m_screen = std::move(screen); }
    // A screen that refuses statements writing into the server's own databases
    // (mysql, information_schema, performance_schema, sys), following USE from
    // the database the connection starts in, and statements about accounts.
    static Screen systemDatabasesScreen(const QString &startDatabase);
    // SOURCE lines read other files, relative to the script's folder. Off by default.
    void setSourceAllowed(bool allowed) { m_sourceAllowed = allowed; }
    // A last statement without its delimiter is run (as the mysql client does)
    // unless the script must be complete.
    void setRequireComplete(bool require) { m_requireComplete = require; }
    // Asked between statements; true stops the run with an error.
    void setCancelFlag(const std::atomic_bool *cancel) { m_cancel = cancel; }

    bool runFile(const QString &path);
    QString error() const { return m_error; }
    int statements() const { return m_statements; } // statements run

private:
    bool run(const QString &path, int depth, bool screening);

    QSqlDatabase m_db;
    std::function<void(int)> m_progress;
    Rewrite m_rewrite;
    Screen m_screen;
    const std::atomic_bool *m_cancel = nullptr;
    bool m_sourceAllowed = false;
    bool m_requireComplete = false;
    QString m_error;
    int m_statements = 0;
};
