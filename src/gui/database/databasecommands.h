#pragma once

#include "core/backup/databasejob.h"

#include <QObject>
#include <QPointer>

class QAction;
class QLabel;
class TDM;

// The main window's commands on the whole database: backup, restore and
// maintenance, with their progress in the main window's progress line.
class DatabaseCommands : public QObject
{
    Q_OBJECT
public:
    DatabaseCommands(TDM *dm, QLabel *progressLine, QObject *parent = nullptr);
    ~DatabaseCommands() override;

    bool isBusy() const { return m_job; }

public slots:
    void backupDatabase();  // "Backup do Banco de Dados"
    void restoreDatabase(); // "Recuperação de Dados"
    void runMaintenance();  // "Manutenção do Banco de Dados"

signals:
    void restartRequired(); // the data was replaced: the program must start again
    void busyChanged(bool busy);
    void progressShown(const QString &text); // each text of the progress line

private:
    void showProgress(const QString &text);
    void startJob(DatabaseJob *job);
    void endJob();

    TDM *m_dm;
    QLabel *m_line;
    QPointer<DatabaseJob> m_job;
};
