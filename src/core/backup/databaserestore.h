#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

typedef struct st_mysql MYSQL;

// Puts a backup back into the database of a connection without ever leaving it
// half restored, with no right beyond that database's own: the script builds a
// copy of the tables inside the database, under a reserved prefix
// (RestoreScript); only when it ran to its end and made the program's tables are
// they swapped in with one RENAME TABLE, and the old ones dropped after. On any
// failure the database is as it was. Runs in strict SQL mode, so a damaged value
// is an error rather than a zero. This program's backups are checked against the
// SHA-256 of their last line before anything runs; mariadb-dump files, with or
// without --databases, are taken as they are.
class DatabaseRestore
{
public:
    // The connection is used by the calling thread only; its database is the one
    // restored.
    explicit DatabaseRestore(const QSqlDatabase &db);

    void setProgress(std::function<void(int percent)> progress) { m_progress = std::move(progress); }
    void setCancelFlag(const std::atomic_bool *cancel) { m_cancel = cancel; }

    bool run(const QString &path);
    QString error() const { return m_error; }

    static QStringList requiredTables();

private:
    bool fail(const QString &error);
    bool checkFile(const QString &path);
    bool build(const QString &path);
    bool swap();
    QStringList tablesLike(const QByteArray &prefix, QString *error);
    void dropTablesLike(const QByteArray &prefix);

    QSqlDatabase m_db;
    MYSQL *m_mysql = nullptr;
    std::function<void(int)> m_progress;
    const std::atomic_bool *m_cancel = nullptr;
    QString m_error;
};
