#include "core/datamodule/tdm.h"
#include "core/settings/settingsstore.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbmaskedit.h"
#include "gui/registers/telaautonomos.h"
#include "gui/registers/telaempresas.h"
#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"
#include "eventloopgap.h"
#include "scriptedmessages.h"
#include "throwawayserver.h"
#include "widgetdriver.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The program while its server goes away and comes back. The server is this
// test's own: it is frozen and killed here, which the shared one must never be.
class TestReconnect : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void killedServerStartedAgain();
    void frozenServerLeavesTheWindowFree();
    void windowOpenedOnAFrozenServer();

private:
    bool menusEnabled() const;
    ThrowawayServer *m_server = nullptr;
    QTemporaryDir m_dir;
    TDM *m_dm = nullptr;
    TTelaPrincipal *m_main = nullptr;
    ScriptedMessages *m_boxes = nullptr;
};

void TestReconnect::initTestCase()
{
    m_server = new ThrowawayServer;
    QVERIFY2(m_server->isReady(), qPrintable(m_server->error()));
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
    QVERIFY(m_server->writeSettings());
    QVERIFY(SettingsStore::write(u"DB"_s, u"CheckTimeout"_s, u"1"_s));
}

void TestReconnect::init()
{
    m_boxes = new ScriptedMessages;
    m_dm = new TDM;
    QCOMPARE(m_dm->open(), QString());
    m_main = new TTelaPrincipal(m_dm);
    m_main->resize(1024, 768);
    m_main->show();
    QTRY_VERIFY_WITH_TIMEOUT(menusEnabled(), 2500);
    QCOMPARE(m_main->lbBanco->text(), u"BASE DE DADOS CONECTADA: RPA EM 127.0.0.1 "_s);
}

void TestReconnect::cleanup()
{
    m_server->thaw();
    if (m_server->pid() < 0)
        QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    delete m_main;
    m_main = nullptr;
    delete m_dm;
    m_dm = nullptr;
    delete m_boxes;
    m_boxes = nullptr;
}

void TestReconnect::cleanupTestCase()
{
    delete m_server;
}

bool TestReconnect::menusEnabled() const
{
    const bool on = m_main->MenuPrincipal->menuAction()->isEnabled();
    // The three menus always move together.
    if (m_main->Utilitarios->menuAction()->isEnabled() != on || m_main->Janelas->menuAction()->isEnabled() != on)
        qFatal("menus out of step");
    return on;
}

void TestReconnect::killedServerStartedAgain()
{
    m_main->DadosdoCliente1->trigger();
    auto *w = qobject_cast<TTelaAutonomos *>(m_main->mdiArea()->activeSubWindow()->widget());
    QVERIFY(w);
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    WidgetDriver::type(w->EDTNome, u"maria reconectada"_s);

    QVERIFY(m_server->kill());
    QTRY_VERIFY_WITH_TIMEOUT(!menusEnabled(), 3000);
    QCOMPARE(m_main->lbBanco->text(), u"CONEXÃO PERDIDA COM A BASE DE DADOS RPA EM 127.0.0.1 - TENTANDO RECONECTAR... "_s);
    QVERIFY(m_boxes->texts().isEmpty()); // losing the server is told by the status line, not by boxes

    // A save tried meanwhile fails at once, and the row stays pending in the panel.
    m_boxes->answerYes();
    QElapsedTimer clock;
    clock.start();
    w->BTGrava->click();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_boxes->texts(),
             (QStringList{u"Confirma a Inclusão/Alteração do Autonomo ? "_s,
                          u"Não Foi Possível Efetivar a Inclusão do Autonomo\r\rNão há conexão com o servidor de banco de "
                          u"dados; o programa volta a se conectar assim que ele responder."_s}));
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(w->EDTNome->text(), u"MARIA RECONECTADA"_s);
    m_boxes->clear();

    QVERIFY2(m_server->start(), qPrintable(m_server->error()));
    QTRY_VERIFY_WITH_TIMEOUT(menusEnabled(), 5000);
    QCOMPARE(m_main->lbBanco->text(), u"BASE DE DADOS CONECTADA: RPA EM 127.0.0.1 "_s);

    // The register window goes on: what was typed is still there and is saved
    // (alter takes up the pending row again, as after any failed save).
    w->BTAltera->click();
    QCOMPARE(w->state(), RecordState::Altering);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_boxes->texts(), QStringList{u"Confirma a Inclusão/Alteração do Autonomo ? "_s});
    QCOMPARE(w->state(), RecordState::Browsing);
    QSqlQuery q(m_dm->MyDB());
    QVERIFY(q.exec(u"SELECT Nome FROM autonomos WHERE CPF = '52998224725'"_s) && q.next());
    QCOMPARE(q.value(0).toString(), u"MARIA RECONECTADA"_s);
}

void TestReconnect::frozenServerLeavesTheWindowFree()
{
    // Statements would wait 30 s on a frozen server; the window must not.
    EventLoopGap gap;
    QVERIFY(m_server->freeze());
    QTRY_VERIFY_WITH_TIMEOUT(!menusEnabled(), 4000);
    QCOMPARE(m_main->lbBanco->text(), u"CONEXÃO PERDIDA COM A BASE DE DADOS RPA EM 127.0.0.1 - TENTANDO RECONECTAR... "_s);
    // Two looks that the frozen server held for their whole time-out, while the
    // window went on.
    QSignalSpy looks(m_dm, &TDM::checked);
    QTRY_VERIFY_WITH_TIMEOUT(looks.count() >= 2, 8000);
    QVERIFY2(gap.longest() < 1000, qPrintable(QString::number(gap.longest())));
    QVERIFY(m_server->thaw());
    QTRY_VERIFY_WITH_TIMEOUT(menusEnabled(), 4000);
    QCOMPARE(m_main->lbBanco->text(), u"BASE DE DADOS CONECTADA: RPA EM 127.0.0.1 "_s);
    QVERIFY(m_boxes->texts().isEmpty());
}

void TestReconnect::windowOpenedOnAFrozenServer()
{
    // The server stops answering and a register is opened before the monitor has
    // noticed: its statements wait for an answer that never comes. The window
    // waits a short statement time-out, not the long one of reports and backups.
    EventLoopGap gap;
    QVERIFY(m_server->freeze());
    QTimer::singleShot(0, m_main->NovoInventrio1, &QAction::trigger);
    QTRY_VERIFY_WITH_TIMEOUT(!menusEnabled(), 45000);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->mdiArea()->activeSubWindow(), 45000);
    const qint64 opened = gap.elapsed();
    QTRY_VERIFY(gap.lastBeat() > opened); // a beat after the window: the gap it left is measured
    gap.stop();
    qInfo("longest event-loop gap: %lld ms", gap.longest());
    QVERIFY2(gap.longest() < 3000, qPrintable(QString::number(gap.longest())));
    // Told in Portuguese, the driver's words after it.
    for (const QString &text : m_boxes->texts())
        QVERIFY2(text.contains(u"conexão com o servidor de banco de dados"_s)
                     && text.contains(u"o programa volta a se conectar assim que ele responder."_s),
                 qPrintable(text));

    // Back again: the list the lost link kept closed opens by itself.
    auto *w = qobject_cast<TTelaEmpresas *>(m_main->mdiArea()->activeSubWindow()->widget());
    QVERIFY(w);
    QVERIFY(m_server->thaw());
    QTRY_VERIFY_WITH_TIMEOUT(menusEnabled(), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(w->Empresas->isOpen(), 3000);
    QCOMPARE(w->state(), RecordState::Browsing);
}

QTEST_MAIN(TestReconnect)
#include "tst_reconnect.moc"
