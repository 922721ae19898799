/*
 * Exercises the eSocial window against a test database loaded once with ESocialFixture's SQL,
 * using a certificate pair generated into a temporary folder. Each test starts with the events
 * table emptied and a new ScriptedMessages. Cleanup fails a test that showed a box with no queued
 * answer or that left answers unused. fill chooses organization 1, the month, and the certificate
 * and output folder through scripted file dialogs. generate clicks Gerar and, when generation
 * starts, checks the window's locked state and waits for generationFinished.
 */
#include "esocialfixture.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "core/datamodule/tdm.h"
#include "gui/esocial/telaesocial.h"
#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The eSocial window: the menu item, Conferir, Gerar with the password asked, a
// second Gerar that rectifies only what the user gives a receipt number for.
class TestTelaESocial : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menuOpensTheWindow();
    void checkListsWhatIsMissing();
    void generateThenRectifyOne();
    void wrongPasswordWritesNothing();

private:
    void fill(TTelaESocial &w, const QString &folder);
    static void generate(TTelaESocial &w);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    QTemporaryDir m_dir;
    // Certificate files made once per run; fill picks m_p12.
    QString m_p12, m_pem;
};

void TestTelaESocial::initTestCase()
{
    // The folder must exist before makeCertificate writes into it.
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(ESocialFixture::makeCertificate(m_dir.path(), &m_p12, &m_pem, &error), qPrintable(error));
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    // The fixture's rows are loaded once per run; init empties only esocial_eventos, so events
    // generated in one test never reach the next.
    QVERIFY_DB(*m_db, m_db->exec(ESocialFixture::sql()));
}

void TestTelaESocial::init()
{
    m_messages = std::make_unique<ScriptedMessages>();
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM esocial_eventos"_s));
}

void TestTelaESocial::cleanup()
{
    // A box that had no queued answer, or a queued answer left unused, fails the test that caused
    // it.
    QCOMPARE(m_messages->unexpected(), QStringList());
    QCOMPARE(m_messages->pendingAnswers(), 0);
    m_messages.reset();
}

void TestTelaESocial::fill(TTelaESocial &w, const QString &folder)
{
    // Organization 1 is chosen by its item data, not by its position in the list.
    w.CBOrganizacao->setCurrentIndex(w.CBOrganizacao->findData(1));
    w.EDTMes->setText(u"06/2025"_s);
    // Each answer is queued before the click that opens its file dialog.
    m_messages->answerText(m_p12);
    WidgetDriver::click(w.BTCertificado);
    m_messages->answerText(folder);
    WidgetDriver::click(w.BTPasta);
    QCOMPARE(w.EDTCertificado->text(), m_p12);
    QCOMPARE(w.EDTPasta->text(), folder);
}

// Gerar returns at once: the events are made on a thread of their own while the
// window keeps its controls off, refuses to close, and waits for the end.
void TestTelaESocial::generate(TTelaESocial &w)
{
    QSignalSpy done(&w, &TTelaESocial::generationFinished);
    WidgetDriver::click(w.BTGerar);
    // When Gerar refuses before starting, the busy checks are skipped and the caller reads the
    // message instead.
    if (!w.isGenerating())
        return; // refused before it began
    QVERIFY(!w.BTGerar->isEnabled() && !w.BTConferir->isEnabled() && !w.CBOrganizacao->isEnabled());
    QVERIFY(w.PBProgresso->isVisibleTo(&w));
    // While generating, close() is refused and shows the wait notice, which the tests find at
    // shown index 3.
    QVERIFY(!w.close());
    // Waits up to a minute for generationFinished.
    QVERIFY(done.wait(60000));
    QVERIFY(w.BTGerar->isEnabled() && w.BTSair->isEnabled());
    QVERIFY(!w.PBProgresso->isVisibleTo(&w));
}

void TestTelaESocial::menuOpensTheWindow()
{
    // The main window is built here without a data module.
    TTelaPrincipal main(nullptr);
    main.show();
    QCOMPARE(main.ESocial1->text(), u"&eSocial"_s);
    main.ESocial1->trigger();
    const auto windows = main.mdiArea()->subWindowList();
    QCOMPARE(windows.size(), 1);
    auto *w = qobject_cast<TTelaESocial *>(windows.first()->widget());
    QVERIFY(w);
    QCOMPARE(w->CBOrganizacao->count(), 2); // ALFA and BETA, by name
    QCOMPARE(w->CBOrganizacao->itemText(0), u"1 - ALFA SERVICOS"_s);
}

void TestTelaESocial::checkListsWhatIsMissing()
{
    TTelaESocial w;
    // Organization 2 is chosen so that Conferir has something missing to report.
    w.CBOrganizacao->setCurrentIndex(w.CBOrganizacao->findData(2));
    w.EDTMes->setText(u"06/2025"_s);
    WidgetDriver::click(w.BTConferir);
    const QString text = w.MMResultado->toPlainText();
    QVERIFY2(text.contains(u"Organização 2 (BETA COMERCIO): falta a Lotação"_s), qPrintable(text));
    QVERIFY(text.contains(u"0 autônomo(s) com recibos em 06/2025"_s));
    // Conferir writes to the result memo and shows no box.
    QCOMPARE(m_messages->count(), 0);
}

void TestTelaESocial::generateThenRectifyOne()
{
    QTemporaryDir out;
    TTelaESocial w;
    fill(w, out.path());
    m_messages->answerText(QString::fromLatin1(ESocialFixture::password));
    generate(w);
    // Indexes 0 and 1 are fill's file dialogs, 2 is the password prompt, and 3 is the refused
    // close.
    QVERIFY(m_messages->shown().at(2).password); // the certificate's password is typed hidden
    QCOMPARE(m_messages->shown().at(3).text, u"Aguarde o fim da geração dos eventos."_s);
    QCOMPARE(m_messages->lastKind(), u"information"_s);
    QVERIFY2(m_messages->last().startsWith(u"11 evento(s) gerado(s), 0 retificador(es)"_s), qPrintable(m_messages->last()));
    QVERIFY(w.MMResultado->toPlainText().contains(u"DORA SEM CBO"_s));
    QVERIFY(QFileInfo::exists(out.path() + u"/eSocial/11222333000181/2025-06/resumo-eSocial-2025-06.pdf"_s));

    // Again: six events already written; a receipt number for the first only.
    m_messages->answerText(QString::fromLatin1(ESocialFixture::password));
    // The second run asks a receipt number for each of the six events already written: the first
    // gets one, and the five cancels skip the rest.
    m_messages->answerText(u"1.1.0000000000000000777"_s);
    for (int i = 0; i < 5; ++i)
        m_messages->answerCancel();
    generate(w);
    QVERIFY2(m_messages->last().startsWith(u"1 evento(s) gerado(s), 1 retificador(es)"_s), qPrintable(m_messages->last()));
    // The given number is stored on exactly one event.
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM esocial_eventos WHERE NrRecibo = '1.1.0000000000000000777'"_s).toInt(), 1);
    QVERIFY(w.MMResultado->toPlainText().contains(u"Não gerado de novo: "_s));
}

void TestTelaESocial::wrongPasswordWritesNothing()
{
    QTemporaryDir out;
    TTelaESocial w;
    fill(w, out.path());
    m_messages->answerText(u"errada"_s);
    generate(w);
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    QVERIFY(m_messages->last().startsWith(u"Senha do certificado incorreta"_s));
    // With the wrong password nothing is written to the output folder.
    QVERIFY(QDir(out.path()).isEmpty());
}

QTEST_MAIN(TestTelaESocial)
#include "tst_telaesocial.moc"
