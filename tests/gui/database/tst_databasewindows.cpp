/*
 * Drives the main window against a real database server that TestDatabase prepares for each test.
 * A click on the database picture opens the connection dialog as a sub-window of the MDI area, and
 * the actions of the Utilitários menu run backup, restore and SQL maintenance. init gives every
 * test a settings file of its own through the TOLVERA_SETTINGS variable and writes the fixture's
 * connection into it. It then opens a new TDM on those settings and shows a TTelaPrincipal built
 * on that TDM; cleanup undoes this in reverse. Answers to dialogs and prompts are queued on
 * ScriptedMessages before the action that asks for them, and the texts shown are read back from it
 * afterwards.
 */
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "core/backup/databasebackup.h"
#include "core/db/connectionsettings.h"
#include "core/datamodule/tdm.h"
#include "core/settings/settingsstore.h"
#include "gui/database/conectabanco.h"
#include "gui/database/databasecommands.h"
#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The connection dialog opened from the main window's database picture, and the
// backup, restore and maintenance of its "Utilitários" menu.
class TestDatabaseWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void showsSettingsAndKeepsTheDatabase();
    void conectar_data();
    void conectar();
    void certificateIsShownAndKept();
    void desistirChangesNothing();
    void criarBanco_data();
    void criarBanco();

    void backupShowsProgressAndSaves();
    void restoreAsksFirstAndEndsTheProgram();
    void failedRestoreKeepsDataAndConnection();
    void maintenance();

private:
    void addReceipts();
    QString total();
    TConectaBanco *openDialog();
    void writeSettings(const Connection::Target &t);

    // Lives as long as the test object, so the settings files of all tests and the files written
    // by the backup, restore, maintenance and criarBanco tests share one folder and are told apart
    // by name.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    // Raw pointers owned by the test: created in init and deleted in cleanup, the window before
    // the data module it was built on.
    TDM *m_dm = nullptr;
    TTelaPrincipal *m_main = nullptr;
};

void TestDatabaseWindows::init()
{
    // The settings file is named after the running test function, so what one test stores
    // (conectar keeps a new port, certificateIsShownAndKept an empty CA) is never read by the
    // next.
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".ini"_s).toUtf8());
    m_messages = std::make_unique<ScriptedMessages>();
    m_dm = new TDM;
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    // The settings must be written before open(), which connects with them; open() reports success
    // with an empty result and must leave the module connected.
    writeSettings(m_db->target());
    QVERIFY(m_dm->open().isEmpty() && m_dm->isConnected());
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
}

void TestDatabaseWindows::cleanup()
{
    // Reverse order of init: the window goes before the m_dm it holds, and the fixture database
    // goes before the data module.
    delete m_main;
    m_main = nullptr;
    m_db.reset();
    delete m_dm;
    m_dm = nullptr;
    m_messages.reset();
}

void TestDatabaseWindows::writeSettings(const Connection::Target &t)
{
    // The port is stored as text, the form in which the dialog's port field shows it and
    // ConnectionSettings::read() returns it, so tests compare it against QString::number(port).
    QVERIFY((ConnectionSettings{t.host, QString::number(t.port), t.database, t.user, t.password}.write()));
}

// The database picture opens the dialog as a child window.
TConectaBanco *TestDatabaseWindows::openDialog()
{
    // A real mouse click on Image6 opens the dialog, which is then taken from the active
    // sub-window; null comes back when there is none or when it holds another widget, and every
    // caller checks for that with QVERIFY.
    QTest::mouseClick(m_main->Image6, Qt::LeftButton);
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    return sub ? qobject_cast<TConectaBanco *>(sub->widget()) : nullptr;
}

void TestDatabaseWindows::showsSettingsAndKeepsTheDatabase()
{
    TConectaBanco *d = openDialog();
    QVERIFY(d);
    QCOMPARE(d->windowTitle(), u"TOLVERA - Conexão com o Banco de Dados"_s);
    QCOMPARE(d->size(), QSize(380, 262));
    const Connection::Target t = m_db->target();
    QCOMPARE(d->EDTServidor->text(), t.host);
    QCOMPARE(d->EDTPorta->text(), QString::number(t.port));
    QCOMPARE(d->EDTBancodeDados->text(), t.database);
    QCOMPARE(d->EDTUsuario->text(), t.user);
    QCOMPARE(d->EDTSenha->text(), t.password);
    // Every field shows the stored settings, and the password is masked.
    QCOMPARE(d->EDTSenha->echoMode(), QLineEdit::Password);
    // Looking at the settings takes nothing away: menus and windows go on working.
    QVERIFY(m_dm->isConnected());
    // Menus are refreshed before their enabled state is read, so the check sees the state for the
    // current connection.
    m_main->updateMenus();
    QVERIFY(m_main->Utilitarios->menuAction()->isEnabled());

    // A second click opens a second dialog.
    QVERIFY(openDialog() != d);
    // The earlier dialog stays open beside the new one, so the area counts two sub-windows.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 2);
}

void TestDatabaseWindows::conectar_data()
{
    QTest::addColumn<QString>("port"); // "<server>": the test server's (five digits)
    QTest::addColumn<QString>("message");
    // The port error quotes the typed text through %1 unchanged: "abc" gives Porta inválida:
    // "abc", and the empty row gives two quotes with nothing between them.
    const QString portError = u"Porta inválida: \"%1\". Informe um número de 1 a 65535."_s;
    const QString noConnection =
        u"Não Foi Possível Conectar o Banco de Dados\r\rVerifique Se os Parametros Fornecidos Estão Corretos"_s;
    QTest::newRow("five digits") << u"<server>"_s << u"Banco de Dados Conectado com Sucesso, Sistema Deverá Ser Re-Iniciado"_s;
    // 70000 is above the highest port, 0 is below the lowest, and abc is not a number; all three
    // are refused before any connection is tried.
    QTest::newRow("70000") << u"70000"_s << portError.arg(u"70000"_s);
    QTest::newRow("abc") << u"abc"_s << portError.arg(u"abc"_s);
    QTest::newRow("0") << u"0"_s << portError.arg(u"0"_s);
    QTest::newRow("empty") << QString() << portError.arg(QString());
    // 0080 passes the port check as the number 80, so a connection is tried and fails, which gives
    // the general no-connection text.
    QTest::newRow("0080 is port 80, where no server is") << u"0080"_s << noConnection;
}

void TestDatabaseWindows::conectar()
{
    QFETCH(QString, port);
    QFETCH(QString, message);
    // Only the "<server>" row connects; its marker is replaced by the fixture's real port before
    // anything is typed.
    const bool good = port == u"<server>";
    if (good)
        port = QString::number(m_db->target().port);
    TConectaBanco *d = openDialog();
    QVERIFY(d);
    QSignalSpy restart(d, &TConectaBanco::restartRequired);
    // The port field opens holding the stored port, so it is cleared first and then holds only the
    // row's text.
    d->EDTPorta->clear();
    WidgetDriver::type(d->EDTPorta, port);
    // SpeedButton2 is the dialog's connect button; its outcome is the last message shown.
    WidgetDriver::click(d->SpeedButton2);

    QCOMPARE(m_messages->last(), message);
    // A port refused before trying leaves the program on its database.
    QCOMPARE(m_dm->isConnected(), good || message.startsWith(u"Porta inválida"));
    QCOMPARE(restart.size(), good ? 1 : 0);
    if (good) {
        QVERIFY(!m_main->isVisible()); // the program ends
        // The new port is stored only on success; the failing rows check the opposite below.
        QCOMPARE(ConnectionSettings::read().port, port);
        // The after-connect steps ran: the users query is open again.
        QVERIFY(m_dm->usuarios()->isOpen());
    } else {
        QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1); // the dialog stays, as typed
        QCOMPARE(d->EDTPorta->text(), port);
        QCOMPARE(ConnectionSettings::read().port, QString::number(m_db->target().port)); // not kept
    }
}

void TestDatabaseWindows::certificateIsShownAndKept()
{
    // A station's settings name the office's CA; here it is a file that is gone.
    const QString gone = m_dir.filePath(u"sumiu/ca.pem"_s);
    // The CA path is stored under group DB, key TlsCa, before the dialog opens, so the dialog must
    // read it into its certificate field.
    QVERIFY(SettingsStore::write(u"DB"_s, u"TlsCa"_s, gone));
    TConectaBanco *d = openDialog();
    QVERIFY(d);
    QCOMPARE(d->EDTCertificado->text(), gone);
    WidgetDriver::click(d->SpeedButton2);
    // The connection error text is followed by a sentence about the unreadable CA file, with the
    // missing path filled in.
    QCOMPARE(m_messages->last(),
             u"Não Foi Possível Conectar o Banco de Dados\r\rVerifique Se os Parametros Fornecidos Estão Corretos\r\r"
             u"O certificado da autoridade (CA) do servidor de banco de dados não foi encontrado ou não pode ser "
             u"lido: %1."_s.arg(gone));
    // Unlike a refused port in conectar, a failed attempt here leaves the program without a
    // connection.
    QVERIFY(!m_dm->isConnected());

    // "..." picks another file; a link in clear is an empty field, kept as such.
    m_messages->answerText(m_dir.filePath(u"escritorio-ca.pem"_s));
    WidgetDriver::click(d->BTCertificado);
    QCOMPARE(d->EDTCertificado->text(), m_dir.filePath(u"escritorio-ca.pem"_s));
    d->EDTCertificado->clear();
    WidgetDriver::click(d->SpeedButton2);
    // With the field cleared the connection succeeds, so the picked file is never stored.
    QVERIFY(m_dm->isConnected());
    QCOMPARE(ConnectionSettings::read().tlsCa, QString());
}

// What was typed is not kept, and the program keeps the database it had.
void TestDatabaseWindows::desistirChangesNothing()
{
    // The database label is read before anything is typed, so it can be shown unchanged after
    // giving up.
    const QString before = m_main->lbBanco->text();
    TConectaBanco *d = openDialog();
    QVERIFY(d);
    WidgetDriver::type(d->EDTServidor, u"servidor2"_s);
    WidgetDriver::type(d->EDTPorta, u"33061"_s);
    WidgetDriver::type(d->EDTUsuario, u"outro"_s);
    // SpeedButton1 gives up; the sub-window closes after the click returns, so QTRY_VERIFY waits
    // for it.
    WidgetDriver::click(d->SpeedButton1);
    QTRY_VERIFY(m_main->mdiArea()->subWindowList().isEmpty());

    const Connection::Target t = m_db->target();
    const ConnectionSettings s = ConnectionSettings::read();
    QCOMPARE(s.host, t.host);
    QCOMPARE(s.port, QString::number(t.port));
    QCOMPARE(s.user, t.user);
    QCOMPARE(s.database, m_db->name());
    QVERIFY(m_dm->isConnected());
    QCOMPARE(m_main->lbBanco->text(), before);
    m_main->updateMenus();
    QVERIFY(m_main->MenuPrincipal->menuAction()->isEnabled());
    // Giving up shows no message box at all.
    QCOMPARE(m_messages->count(), 0);
}

void TestDatabaseWindows::criarBanco_data()
{
    QTest::addColumn<QString>("script"); // "": the file dialog is cancelled; "<shipped>": sql/criabanco.sql
    QTest::addColumn<bool>("confirmed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("created"); // the database that must hold the five tables

    // The name carries the process id, so different runs create different databases, and the
    // cleanup in criarBanco drops it by the same formula.
    const QString name = u"tolvera_criado_%1"_s.arg(QCoreApplication::applicationPid());
    const QString schema = TestDatabase::sourcePath(u"sql/schema.sql"_s);
    // Three lines: create the database, switch to it, then load the schema file by its path with
    // SOURCE.
    const QString script = u"CREATE DATABASE %1;\nUSE %1;\nSOURCE %2\n"_s.arg(name, schema);
    QTest::newRow("script of this test") << script << true
                                         << u"Criação do Banco de Dados Foi Efetuada, Clique no Botão Conectar"_s << name;
    QTest::newRow("the shipped script") << u"<shipped>"_s << true
                                        << u"Criação do Banco de Dados Foi Efetuada, Clique no Botão Conectar"_s
                                        << u"RPA"_s;
    // With no file chosen there is no confirmation, no final message and nothing created.
    QTest::newRow("no file chosen") << QString() << false << QString() << QString();
    QTest::newRow("declined") << script << false << u"Criação de Banco de Dados Cancelada"_s << QString();
    QTest::newRow("failing statement") << script + u"CREATE TABLE usuarios (x INT);\n"_s << true
                                       << u"Não Foi Possível Criar o Banco de Dados do RPA\r\rErro na instrução da linha 4"_s
                                       << QString();
}

void TestDatabaseWindows::criarBanco()
{
    QFETCH(QString, script);
    QFETCH(bool, confirmed);
    QFETCH(QString, message);
    QFETCH(QString, created);

    QString path;
    if (script == u"<shipped>") {
        path = TConectaBanco::scriptFolder() + u"/criabanco.sql"_s;
    } else if (!script.isEmpty()) {
        path = m_dir.filePath(u"cria.sql"_s);
        QFile f(path);
        // Truncate matters because m_dir serves every row: a later, shorter script must not keep
        // the tail of an earlier one.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(script.toUtf8());
    }
    TConectaBanco *d = openDialog();
    QVERIFY(d);
    const Connection::Target t = m_db->target();
    // The fixture server listens on a port other than 3306, so a database made there shows that
    // the dialog used its port field.
    QVERIFY(t.port != 3306); // a server on another port than the default
    QVERIFY(d->EDTPorta->text() == QString::number(t.port));

    // Answers are used in the order the prompts come: No to the default parameters, then the user,
    // the password, the file dialog and the confirmation.
    m_messages->answerNo(); // not the default user and password
    m_messages->answerText(t.user);
    m_messages->answerText(t.password);
    if (path.isEmpty()) {
        m_messages->answerCancel();
    } else {
        m_messages->answerText(path);
        confirmed ? m_messages->answerYes() : m_messages->answerNo();
    }
    WidgetDriver::click(d->SpeedButton3);

    const QList<ScriptedMessages::Shown> shown = m_messages->shown();
    // Entries 0 to 2 are the parameter question and the two text prompts; entry 3 is the file
    // dialog, whose text is not checked.
    QCOMPARE(shown.at(0).text, u"Usar Parametros Padrão de Conexão para o MySQL ? "_s);
    QCOMPARE(shown.at(1).text, u"Usuário"_s);
    QCOMPARE(shown.at(2).text, u"Senha"_s);
    if (path.isEmpty()) {
        QCOMPARE(shown.size(), 4); // nothing after the cancelled file dialog
        QVERIFY(d->StatusBar1->currentMessage().isEmpty());
    } else {
        QCOMPARE(shown.at(4).text, u"Confirma a Criação do Banco de Dados do Sistema, Conforme Parametros Informados ? "_s);
        // The creation confirmation has No as its default button.
        QVERIFY(shown.at(4).defaultNo);
        QVERIFY2(m_messages->last().startsWith(message), qPrintable(m_messages->last()));
        QVERIFY(d->StatusBar1->currentMessage().isEmpty());
    }
    // Every queued answer must have been used, so no prompt was skipped.
    QCOMPARE(m_messages->pendingAnswers(), 0);

    // The count runs on m_dm's MySQL() connection when it is open, otherwise on the connection
    // registered as TDM::mySqlName.
    QSqlQuery q(m_dm->MySQL().isOpen() ? m_dm->MySQL() : QSqlDatabase::database(TDM::mySqlName));
    if (!created.isEmpty()) {
        QVERIFY(q.exec(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = '%1'"_s.arg(created)));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 8); // the eight tables of the schema
    }
    // What this test made goes.
    TestDatabase admin(u"criar_admin"_s, false);
    admin.exec(u"DROP DATABASE IF EXISTS tolvera_criado_%1"_s.arg(QCoreApplication::applicationPid()));
    if (created == u"RPA")
        admin.exec(u"DROP DATABASE IF EXISTS RPA"_s);
}

// Rows enough for the backup to take a moment, written on a session of the
// fixture's own: the program's connection waits only its short statement time-out.
void TestDatabaseWindows::addReceipts()
{
    TestDatabase filler(u"filler"_s, false);
    // Inserts 60000 rows numbered 1 to 60000 from the server's sequence table, with Bruto equal to
    // seq / 100: row 60000 has Bruto 600 and the text 'Serviço nº 60000' that the backup file is
    // searched for.
    QVERIFY_DB(filler, filler.exec(u"INSERT INTO `%1`.movimento (Numero, Servico, Bruto) "
                                   "SELECT seq, CONCAT('Serviço nº ', seq), seq / 100 FROM seq_1_to_60000"_s
                                       .arg(m_db->target().database)));
    // Utilitários must be enabled for the menu actions that callers trigger next.
    m_main->updateMenus();
    QVERIFY(m_main->Utilitarios->menuAction()->isEnabled());
}

QString TestDatabaseWindows::total()
{
    // Row count and sum of Bruto, joined by a space and read through the fixture's own session;
    // compared whole to detect data coming back, or cut at the space to get the count alone.
    return m_db->scalar(u"SELECT CONCAT(COUNT(*), ' ', SUM(Bruto)) FROM movimento"_s).toString();
}

void TestDatabaseWindows::backupShowsProgressAndSaves()
{
    addReceipts();
    QVERIFY(!m_main->lbtext->isVisible());
    const QString chosen = m_dir.filePath(u"copia"_s); // no extension: .SQL is added
    m_messages->answerText(chosen);
    QStringList seen;
    auto *commands = m_main->findChild<DatabaseCommands *>(u"DatabaseCommands"_s);
    QVERIFY(commands);
    // Collects each progress text emitted while the backup runs, for the check after it ends.
    connect(commands, &DatabaseCommands::progressShown, this, [&seen](const QString &text) { seen << text; });
    // trigger() returns while the backup is still running, which the checks below rely on.
    m_main->BackupdoBancodeDados1->trigger();
    QCOMPARE(m_messages->shown().first().suggested, u"RPADB.SQL"_s);

    // Under way: the progress line shows, the window keeps working, no second backup.
    QVERIFY(m_main->lbtext->isVisible());
    QVERIFY(m_main->lbtext->text().startsWith(u"Efetuando Backup da Base de Dados do RPA - Arquivo "_s));
    // The action stays disabled while a backup runs, so a second one cannot start.
    QVERIFY(!m_main->BackupdoBancodeDados1->isEnabled());
    // Two messages: the save dialog and the final notice, waited for up to a minute.
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->count(), 2, 60000);
    QCOMPARE(m_messages->last(), u"Backup Efetuado"_s);
    QCOMPARE(m_messages->lastKind(), u"message"_s);
    QVERIFY(!m_main->lbtext->isVisible());
    QVERIFY(m_main->BackupdoBancodeDados1->isEnabled());
    // At least one progress text must end like "Arquivo 2/5 (40%)...": a step from one to nine out
    // of five to nine, then a percentage.
    QVERIFY2(seen.filter(QRegularExpression(u"Arquivo [1-9]/[5-9] \\(\\d+%\\)\\.\\.\\.$"_s)).size() >= 1,
             qPrintable(seen.join(u'\n')));
    // The chosen name had no extension, so the file is found with .SQL added.
    QFile f(chosen + u".SQL"_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("'Serviço nº 60000'"));
}

void TestDatabaseWindows::restoreAsksFirstAndEndsTheProgram()
{
    addReceipts();
    const QString path = m_dir.filePath(u"RPADB.SQL"_s);
    // The backup is written directly through DatabaseBackup, not through the menu, before any row
    // is deleted.
    QVERIFY(DatabaseBackup(m_db->db()).writeFile(path));
    const QString before = total();
    // Totals were taken with all rows present; after this only rows 1 to 100 remain, so the totals
    // match again only if the restore brings the rest back.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento WHERE Numero > 100"_s));

    // A misclick: No leaves everything as it is.
    m_messages->answerText(path);
    m_messages->answerNo();
    m_main->RecuperaodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"Os dados atuais serão substituídos pelos do arquivo %1. Confirma?"_s.arg(path));
    QVERIFY(m_messages->shown().last().defaultNo); // Enter alone restores nothing
    // After No the program stays connected and open.
    QVERIFY(m_dm->isConnected());
    QVERIFY(m_main->isVisible());

    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->RecuperaodeDados1->trigger();
    QVERIFY(m_main->lbtext->isVisible());
    QVERIFY(m_main->lbtext->text().startsWith(u"Recuperando Dados do RPA - "_s));
    // The data module's connection is closed while the restore runs and the progress label shows.
    QVERIFY(!m_dm->isConnected()); // closed while the restore runs
    QTRY_COMPARE_WITH_TIMEOUT(m_messages->last(),
                              u"Recuperação de Dados Foi Efetuada, Será Necessário Re-Iniciar o Sistema"_s, 60000);
    QVERIFY(!m_main->isVisible()); // the program ends

    QString error;
    // The data module reconnects to the fixture's target; the totals must equal those taken before
    // the delete.
    QVERIFY2(m_dm->connectMyDB(m_db->target(), &error), qPrintable(error));
    QCOMPARE(total(), before);
}

void TestDatabaseWindows::failedRestoreKeepsDataAndConnection()
{
    addReceipts();
    const QString path = m_dir.filePath(u"cortado.sql"_s);
    QVERIFY(DatabaseBackup(m_db->db()).writeFile(path));
    QFile f(path);
    // Cutting the file to half its size leaves a dump that ends partway through.
    QVERIFY(f.resize(f.size() / 2));
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento WHERE Numero > 100"_s));
    // Totals are taken after the delete, so equal totals at the end mean the failed restore
    // changed nothing.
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

void TestDatabaseWindows::maintenance()
{
    addReceipts();
    const QString path = m_dir.filePath(u"manutencao.sql"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Two statements separated by a blank line, with CRLF endings; the second one would empty the
    // table.
    f.write("DELETE FROM movimento WHERE Numero > 10\r\n\r\nDELETE FROM movimento\r\n");
    f.close();

    m_messages->answerText(path);
    m_messages->answerNo();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"DELETE FROM movimento WHERE Numero > 10\r\r\rConfirma Processamento SQL ?"_s);
    QVERIFY(m_messages->shown().last().defaultNo);
    // After No, all 60000 rows remain.
    QCOMPARE(total().section(u' ', 0, 0), u"60000"_s);

    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->last(), u"Processamento Efetuado com Sucesso"_s);
    // Ten rows remain: the first statement ran, and the second, past the blank line, did not run,
    // since it would have left none.
    QCOMPARE(total().section(u' ', 0, 0), u"10"_s);

    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("DELETE FROM nada\r\n");
    f.close();
    m_messages->answerText(path);
    m_messages->answerYes();
    m_main->ManutenodoBancodeDados1->trigger();
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    // The error starts with the script's path, then the failure text after a \r.
    QVERIFY(m_messages->last().startsWith(path + u"\rHouve Erro no Processamento"_s));
}

QTEST_MAIN(TestDatabaseWindows)
#include "tst_databasewindows.moc"
