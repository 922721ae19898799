#include "gui/database/databasecommands.h"

#include "core/backup/databasebackup.h"
#include "core/backup/databasejob.h"
#include "core/backup/databaserestore.h"
#include "core/backup/maintenance.h"
#include "core/datamodule/tdm.h"
#include "core/db/connection.h"
#include "core/db/servererror.h"
#include "core/messages.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

namespace {
const QString openFilter = QStringLiteral("Arquivos SQL (*.SQL *.sql)");
}

DatabaseCommands::DatabaseCommands(TDM *dm, QLabel *progressLine, QObject *parent)
    : QObject(parent)
    , m_dm(dm)
    , m_line(progressLine)
{
    setObjectName(QStringLiteral("DatabaseCommands"));
}

DatabaseCommands::~DatabaseCommands()
{
    delete m_job; // stops it and waits
}

void DatabaseCommands::showProgress(const QString &text)
{
    m_line->setText(text);
    m_line->setVisible(true);
    emit progressShown(text);
}

void DatabaseCommands::startJob(DatabaseJob *job)
{
    m_job = job;
    emit busyChanged(true);
    job->start();
}

void DatabaseCommands::endJob()
{
    if (m_job)
        m_job->deleteLater();
    m_job = nullptr;
    emit busyChanged(false);
}

void DatabaseCommands::backupDatabase()
{
    if (m_job)
        return;
    QString path = messages().saveFile(QStringLiteral("Backup do Banco de Dados"), QStringLiteral("SQL (*.SQL *.sql)"),
                                       QStringLiteral("RPADB.SQL"));
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".SQL");

    showProgress(DatabaseBackup::progressText({}));
    auto *job = new DatabaseJob(DatabaseJob::targetOf(m_dm->MyDB()),
                                [path](QSqlDatabase &db, DatabaseJob &job, QString *error) {
                                    DatabaseBackup backup(db);
                                    backup.setCancelFlag(job.cancelFlag());
                                    backup.setProgress([&job](const DatabaseBackup::Progress &p) {
                                        job.reportProgress(p.current, p.count, p.percent);
                                    });
                                    if (backup.writeFile(path))
                                        return true;
                                    *error = backup.error();
                                    return false;
                                });
    connect(job, &DatabaseJob::progress, this, [this](int current, int count, int percent) {
        showProgress(DatabaseBackup::progressText({current, count, percent}));
    });
    connect(job, &DatabaseJob::finished, this, [this](bool ok, const QString &error) {
        endJob();
        if (!ok) {
            // The line keeps its last text: it shows how far the backup came.
            messages().error(error);
            return;
        }
        m_line->setVisible(false);
        messages().message(QStringLiteral("Backup Efetuado"));
    });
    startJob(job);
}

void DatabaseCommands::restoreDatabase()
{
    if (m_job)
        return;
    const QString path = messages().openFile(QStringLiteral("Recuperação de Dados"), openFilter);
    if (path.isEmpty())
        return;
    if (!messages().confirmDefaultNo(QStringLiteral("Os dados atuais serão substituídos pelos do arquivo %1. Confirma?")
                                .arg(QDir::toNativeSeparators(path))))
        return;

    const Connection::Target target = DatabaseJob::targetOf(m_dm->MyDB());
    showProgress(QStringLiteral("Recuperando Dados do RPA - 0%..."));
    m_dm->disconnectMyDB();
    auto *job = new DatabaseJob(target, [path](QSqlDatabase &db, DatabaseJob &job, QString *error) {
        DatabaseRestore restore(db);
        restore.setCancelFlag(job.cancelFlag());
        restore.setProgress([&job](int percent) { job.reportProgress(0, 0, percent); });
        if (restore.run(path))
            return true;
        *error = restore.error();
        return false;
    });
    connect(job, &DatabaseJob::progress, this, [this](int, int, int percent) {
        showProgress(QStringLiteral("Recuperando Dados do RPA - %1%...").arg(percent));
    });
    connect(job, &DatabaseJob::finished, this, [this, target](bool ok, const QString &error) {
        endJob();
        if (!ok) {
            messages().error(error);
            // Nothing was changed, so the program goes on with the same database.
            QString again;
            m_dm->connectMyDB(target, &again);
            return;
        }
        m_line->setVisible(false);
        messages().message(QStringLiteral("Recuperação de Dados Foi Efetuada, Será Necessário Re-Iniciar o Sistema"));
        emit restartRequired();
    });
    startJob(job);
}

void DatabaseCommands::runMaintenance()
{
    const QString path = messages().openFile(QStringLiteral("Manutenção do Banco de Dados"), openFilter);
    if (path.isEmpty())
        return;
    Maintenance maintenance;
    if (!maintenance.load(path)) {
        messages().error(maintenance.error());
        return;
    }
    if (!messages().confirmDefaultNo(maintenance.confirmation()))
        return;
    // A script may run long on a large table: on a session of its own with the long
    // time-outs, not the windows' short ones.
    const QString name = TDM::myDbName + QStringLiteral("-maintenance");
    QString openError;
    bool opened = false, ok = false;
    {
        QSqlDatabase db = Connection::add(name);
        opened = m_dm->MyDB().isOpen() && Connection::open(db, DatabaseJob::targetOf(m_dm->MyDB()), &openError);
        ok = opened && maintenance.run(db);
    }
    Connection::remove(name);
    if (ok)
        messages().message(QStringLiteral("Processamento Efetuado com Sucesso"));
    else if (!opened)
        messages().error(openError.isEmpty() ? ServerError::notConnected() : openError);
    else
        messages().error(maintenance.error());
}
