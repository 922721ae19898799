#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Puts a backup back into the database of a connection without ever leaving it
// half restored: the script runs into a scratch database on the same server; only
// when it ran to its end and made the program's tables are they swapped in with one
// RENAME TABLE, and the old ones dropped after. On any failure the database is as
// it was. Takes this program's backups and mariadb-dump files, with or without
// --databases: statements that name a database (USE, CREATE/DROP DATABASE) are
// turned to the scratch one.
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

    static QString scratchName(const QString &database); // "<database>_restauracao"
    static QStringList requiredTables();

    // What a script statement becomes in the scratch database: USE goes there,
    // CREATE and DROP DATABASE are skipped (an empty result).
    static QByteArray redirect(const QByteArray &statement, const QString &scratch);

private:
    bool fail(const QString &error);
    bool swap(const QString &database, const QString &scratch);

    QSqlDatabase m_db;
    std::function<void(int)> m_progress;
    const std::atomic_bool *m_cancel = nullptr;
    QString m_error;
};
