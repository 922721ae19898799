#include "scriptedmessages.h"
#include "testdatabase.h"

#include "core/backup/databasebackup.h"
#include "core/db/connectionsettings.h"
#include "core/db/tdm.h"
#include "gui/shell/telaprincipal.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// Backup, restore and maintenance from the main window's "Utilitários" menu.
class TestDatabaseCommands : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupShowsProgressAndSaves();
    void restoreAsksFirstAndEndsTheProgram();
    void failedRestoreKeepsDataAndConnection();
    void maintenance();

private:
    QString total();
    QTemporaryDir m_dir;
    std::unique_ptr<ScriptedMessages> m_messages;
    std::unique_ptr<TestDatabase> m_db;
    TDM *m_dm = nullptr;
    TTelaPrincipal *m_main = nullptr;
};

void TestDatabaseCommands::init()
{
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".ini"_s).toUtf8());
    m_messages = std::make_unique<ScriptedMessages>();
    m_dm = new TDM;
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    // Rows enough for the backup to take a moment.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Servico, Bruto) "
                                 "SELECT seq, CONCAT('Serviço nº ', seq), seq / 100 FROM seq_1_to_60000"_s));
    const Connection::Target t = m_db->target();
    QVERIFY((ConnectionSettings{t.host, QString::number(t.port), t.database, t.user, t.password}.write()));
    QVERIFY(m_dm->DataModuleCreate().isEmpty());
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    m_main->Timer1Timer();
    QVERIFY(m_main->Utilitarios->menuAction()->isEnabled());
}

void TestDatabaseCommands::cleanup()
{
    delete m_main;
    m_main = nullptr;
    m_db.reset();
    delete m_dm;
    m_dm = nullptr;
    QVERIFY2(m_messages->unexpected().isEmpty(), qPrintable(m_messages->unexpected().join(u'\n')));
    m_messages.reset();
}

QString TestDatabaseCommands::total()
{
    return m_db->scalar(u"SELECT CONCAT(COUNT(*), ' ', SUM(Bruto)) FROM movimento"_s).toString();
}

void TestDatabaseCommands::backupShowsProgressAndSaves()
{
    QVERIFY(!m_main->lbtext->isVisible());
    const QString chosen = m_dir.filePath(u"copia"_s); // no extension: .SQL is added
    m_messages->answerText(chosen);
    m_main->BackupdoBancodeDados1->trigger();
    QVERIFY(m_messages->shown().first().suggested.endsWith(u"/RPADB.SQL"_s));

    // Under way: the progress line shows, the window keeps working, no second backup.
    QVERIFY(m_main->lbtext->isVisible());
    QVERIFY(m_main->lbtext->text().startsWith(u"Efetuando Backup da Base de Dados do RPA - Arquivo "_s));
    QVERIFY(!m_main->BackupdoBancodeDados1->isEnabled());
    QStringList seen;
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 if (!seen.contains(m_main->lbtext->text()))
                                     seen << m_main->lbtext->text();
                                 return m_messages->count() == 2;
                             }()),
                             60000);
    QCOMPARE(m_messages->last(), u"Backup Efetuado"_s);
    QCOMPARE(m_messages->lastKind(), u"message"_s);
    QVERIFY(!m_main->lbtext->isVisible());
    QVERIFY(m_main->BackupdoBancodeDados1->isEnabled());
    QVERIFY2(seen.filter(QRegularExpression(u"Arquivo [1-5]/5 \\(\\d+%\\)\\.\\.\\.$"_s)).size() >= 1,
             qPrintable(seen.join(u'\n')));
    QFile f(chosen + u".SQL"_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("'Serviço nº 60000'"));
}

void TestDatabaseCommands::restoreAsksFirstAndEndsTheProgram()
{
    const QString path = m_dir.filePath(u"RPADB.SQL"_s);
    QVERIFY(DatabaseBackup(m_db->db()).writeFile(path));
    const QString before = total();
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento WHERE Numero > 100"_s));

    // A misclick: No leaves everything as it is.
    m_messages->answerText(path);
    m_messages->answerNo();
    m_main->RecuperaodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"Os dados atuais serão substituídos pelos do arquivo %1. Confirma?"_s.arg(path));
    QVERIFY(m_dm->isConnected());
    QVERIFY(m_main->isVisible());

    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->RecuperaodeDados1->trigger();
    QVERIFY(m_main->lbtext->isVisible());
    QVERIFY(m_main->lbtext->text().startsWith(u"Recuperando Dados do RPA - "_s));
    QVERIFY(!m_dm->isConnected()); // closed while the restore runs
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->last(),
                              u"Recuperação de Dados Foi Efetuada, Será Necessário Re-Iniciar o Sistema"_s, 60000);
    QVERIFY(!m_main->isVisible()); // the program ends

    QString error;
    QVERIFY2(m_dm->connectMyDB(m_db->target(), &error), qPrintable(error));
    QCOMPARE(total(), before);
}

void TestDatabaseCommands::failedRestoreKeepsDataAndConnection()
{
    const QString path = m_dir.filePath(u"cortado.sql"_s);
    QVERIFY(DatabaseBackup(m_db->db()).writeFile(path));
    QFile f(path);
    QVERIFY(f.resize(f.size() / 2));
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento WHERE Numero > 100"_s));
    const QString before = total();

    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->RecuperaodeDados1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->lastKind(), u"error"_s, 60000);
    QVERIFY2(m_messages->last().contains(u"está incompleto"_s), qPrintable(m_messages->last()));
    QVERIFY(m_main->isVisible());
    QVERIFY(m_dm->isConnected()); // nothing changed, so the program goes on
    QCOMPARE(total(), before);
}

void TestDatabaseCommands::maintenance()
{
    const QString path = m_dir.filePath(u"manutencao.sql"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("DELETE FROM movimento WHERE Numero > 10\r\n\r\nDELETE FROM movimento\r\n");
    f.close();

    m_messages->answerText(path);
    m_messages->answerNo();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"DELETE FROM movimento WHERE Numero > 10\r\r\rConfirma Processamento SQL ?"_s);
    QCOMPARE(total().section(u' ', 0, 0), u"60000"_s);

    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"Processamento Efetuado com Sucesso"_s);
    QCOMPARE(total().section(u' ', 0, 0), u"10"_s);

    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("DELETE FROM nada\r\n");
    f.close();
    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    QVERIFY(m_messages->last().startsWith(path + u"\rHouve Erro no Processamento"_s));
}

QTEST_MAIN(TestDatabaseCommands)
#include "tst_databasecommands.moc"
