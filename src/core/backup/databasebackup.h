#pragma once

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;

// Writes the database of a connection as a plain SQL script: each table's
// definition, then its rows as multi-row inserts, lines ended by CR LF, all read
// from one consistent snapshot. Rows are streamed from the server, so memory stays
// flat whatever the size of the tables. The file appears under its name only when
// complete. Users and privileges are not written: they belong to the server.
class DatabaseBackup
{
public:
    struct Progress
    {
        int current = 0; // the table being written, from 1
        int count = 0;   // tables in all
        int percent = 0; // of the rows
    };

    // The connection is used by the calling thread only, for the whole backup.
    explicit DatabaseBackup(const QSqlDatabase &db);

    void setProgress(std::function<void(const Progress &)> progress) { m_progress = std::move(progress); }
    void setCancelFlag(const std::atomic_bool *cancel) { m_cancel = cancel; }

    // Through SafeFile: on failure nothing appears under `path`, a file already
    // there stays as it was, and error() says why.
    bool writeFile(const QString &path);
    bool write(QIODevice *out);
    QString error() const { return m_error; }

    // "Efetuando Backup da Base de Dados do RPA - Arquivo 3/5 (60%)..."
    static QString progressText(const Progress &progress);
    // The first words of the last line of a complete backup (ours and mariadb-dump's).
    static const QByteArray completedMark;

private:
    class Run;
    bool fail(const QString &error);

    QSqlDatabase m_db;
    std::function<void(const Progress &)> m_progress;
    const std::atomic_bool *m_cancel = nullptr;
    QString m_error;
};
