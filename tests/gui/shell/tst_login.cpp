#include "core/access/accesscontrol.h"
#include "core/datamodule/tdm.h"
#include "core/settings/cripto.h"
#include "core/settings/passwordhash.h"
#include "core/settings/settingsstore.h"
#include "gui/registers/telausuarios.h"
#include "gui/shell/logindialog.h"
#include "gui/shell/telaprincipal.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "gui/shell/backgroundmdiarea.h"

#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
const QString kRefused = u"Login e/ou Senha de Acesso Não Autorizados\r\rO Sistema Será Fechado."_s;
} // namespace

// The login before the main window and the idle confirmation, as a user meets them.
class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void login_data();
    void login();
    void enterInThePasswordEnters();
    void noUsersNoLogin();
    void idleConfirmation();
    void idleConfirmationThreeWrongEnds();
    void menuItems();

private:
    bool start(); // the data module on the fixture; the main window is made by each test
    // Runs the step once a login dialog is up; the dialog's own loop runs meanwhile.
    void whenDialog(std::function<void(LoginDialog *)> step);
    static void attempt(LoginDialog *d, const QString &name, const QString &password);
    void logInAsMaria();

    QTemporaryDir m_dir;
    TestDatabase *m_db = nullptr;
    ScriptedMessages *m_boxes = nullptr;
    TDM *m_dm = nullptr;
    TTelaPrincipal *m_main = nullptr;
    int m_ends = 0;
    bool m_stepRan = false;
    QPointer<QTimer> m_poll;
    qint64 m_now = 0; // the idle clock's time, moved by hand
};

void TestLogin::initTestCase()
{
    AccessControl::setEndProgram([this] { ++m_ends; });
}

void TestLogin::init()
{
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".ini"_s).toUtf8());
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    Cripto c;
    c.setText(u"VELHA"_s);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios (Codigo, Login, Senha, Nome, Perfil, Adm) VALUES "
                                 "(1, 'MARIA', '%1', 'Maria', 0, 0), (2, 'JOSE', '%2', 'José', 1, 0)"_s
                                     .arg(PasswordHash::hash(u"SENHA1"_s), c.criptoHex())));
    m_boxes = new ScriptedMessages;
    m_ends = 0;
    m_stepRan = false;
    m_now = 0;
}

void TestLogin::cleanup()
{
    delete m_poll;
    delete m_main;
    m_main = nullptr;
    delete m_dm;
    m_dm = nullptr;
    delete m_boxes;
    m_boxes = nullptr;
    delete m_db;
}

bool TestLogin::start()
{
    m_dm = new TDM;
    return m_db->writeSettings() && m_dm->open().isEmpty() && m_dm->isConnected();
}

void TestLogin::whenDialog(std::function<void(LoginDialog *)> step)
{
    m_stepRan = false;
    delete m_poll;
    auto *poll = new QTimer;
    m_poll = poll;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, step] {
        auto *d = qobject_cast<LoginDialog *>(QApplication::activeModalWidget());
        if (!d || !d->isVisible())
            return;
        poll->stop();
        m_stepRan = true;
        // The step waits like a person does, which may delete the timer and this closure.
        const auto run = step;
        poll->deleteLater();
        run(d);
    });
    poll->start();
}

void TestLogin::attempt(LoginDialog *d, const QString &name, const QString &password)
{
    if (!d->EDTNome->isReadOnly())
        WidgetDriver::type(d->EDTNome, name);
    WidgetDriver::type(d->EDTSenha, password);
    WidgetDriver::click(d->BTEntrar);
}

void TestLogin::login_data()
{
    QTest::addColumn<QStringList>("attempts"); // name, password, name, password...
    QTest::addColumn<bool>("cancel");          // "Desistir" after the attempts
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("user");         // empty: refused, program ended
    QTest::newRow("right") << QStringList{u"MARIA"_s, u"SENHA1"_s} << false << QStringList() << u"MARIA"_s;
    QTest::newRow("typed in lower case") << QStringList{u"maria"_s, u"senha1"_s} << false << QStringList()
                                         << u"MARIA"_s;
    QTest::newRow("older stored form") << QStringList{u"jose"_s, u"velha"_s} << false << QStringList() << u"JOSE"_s;
    QTest::newRow("two failures, then right")
        << QStringList{u"MARTA"_s, u"X"_s, u"MARIA"_s, u"X"_s, u"MARIA"_s, u"SENHA1"_s} << false
        << QStringList{u"Login Inexistente"_s, u"Senha Não Confere"_s} << u"MARIA"_s;
    QTest::newRow("three failures")
        << QStringList{u"MARTA"_s, u"X"_s, u"MARIA"_s, u"X"_s, u"MARIA"_s, u"Y"_s} << false
        << QStringList{u"Login Inexistente"_s, u"Senha Não Confere"_s, u"Senha Não Confere"_s, kRefused}
        << QString();
    QTest::newRow("Desistir") << QStringList() << true << QStringList{kRefused} << QString();
    QTest::newRow("one failure, then Desistir") << QStringList{u"MARIA"_s, u"X"_s} << true
                                                << QStringList{u"Senha Não Confere"_s, kRefused} << QString();
}

void TestLogin::login()
{
    QFETCH(QStringList, attempts);
    QFETCH(bool, cancel);
    QFETCH(QStringList, messages);
    QFETCH(QString, user);
    QVERIFY(start());
    QString caption, shownName;
    whenDialog([&](LoginDialog *d) {
        caption = d->windowTitle();
        QVERIFY(!d->BTEntrar->isEnabled()); // not without a name
        QCOMPARE(d->EDTSenha->echoMode(), QLineEdit::Password);
        for (int i = 0; i + 1 < attempts.size(); i += 2) {
            WidgetDriver::type(d->EDTNome, attempts.at(i));
            shownName = d->EDTNome->text();
            QVERIFY(d->BTEntrar->isEnabled());
            attempt(d, attempts.at(i), attempts.at(i + 1));
        }
        if (cancel)
            WidgetDriver::click(d->BTDesistir);
    });
    m_main = new TTelaPrincipal(m_dm);
    QVERIFY(m_stepRan);
    QCOMPARE(caption, u"Controle de Acesso"_s);
    QCOMPARE(m_boxes->texts(), messages);
    if (user.isEmpty()) {
        QVERIFY(m_main->accessDenied());
        QCOMPARE(m_ends, 1);
        QVERIFY(!m_main->isVisible());
        return;
    }
    QCOMPARE(shownName, shownName.toUpper());
    QVERIFY(!m_main->accessDenied());
    QCOMPARE(m_ends, 0);
    QCOMPARE(m_main->Senha->userName(), user);
    QCOMPARE(m_dm->usuarios()->asString(u"Login"_s), user);
    // Whatever form was stored, a successful login leaves a hash.
    QVERIFY(m_db->scalar(u"select Senha from usuarios where Login = '%1'"_s.arg(user)).toString().startsWith(u"$argon2id$"_s));
}

void TestLogin::enterInThePasswordEnters()
{
    QVERIFY(start());
    QStringList focus;
    whenDialog([&](LoginDialog *d) {
        QTest::qWait(50);
        focus << QApplication::focusWidget()->objectName();
        QTest::keyClicks(d->EDTNome, u"maria"_s);
        QTest::keyClick(d->EDTNome, Qt::Key_Return);
        focus << QApplication::focusWidget()->objectName();
        QTest::keyClicks(d->EDTSenha, u"senha1"_s);
        QTest::keyClick(d->EDTSenha, Qt::Key_Return); // one press enters
    });
    m_main = new TTelaPrincipal(m_dm);
    QCOMPARE(focus, (QStringList{u"EDTNome"_s, u"EDTSenha"_s}));
    QVERIFY(m_main->Senha->isLoggedIn());
}

void TestLogin::noUsersNoLogin()
{
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM usuarios"_s));
    QVERIFY(start());
    whenDialog([](LoginDialog *d) { d->reject(); }); // must not come up
    m_main = new TTelaPrincipal(m_dm);
    QVERIFY(!m_stepRan);
    QVERIFY(!m_main->Senha->isLoggedIn());
    QVERIFY(!m_main->accessDenied());
    // Nobody to change a password for.
    m_main->AlteraodeSenha1->trigger();
    QCOMPARE(m_boxes->texts(), QStringList{u"Nenhum Usuário Conectado\r\rA Senha Não Foi Alterada."_s});
}

void TestLogin::logInAsMaria()
{
    QVERIFY(start());
    whenDialog([](LoginDialog *d) { attempt(d, u"MARIA"_s, u"SENHA1"_s); });
    m_main = new TTelaPrincipal(m_dm);
    QVERIFY2(m_main->Senha->isLoggedIn(), qPrintable(m_boxes->texts().join(u'|')));
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
}

void TestLogin::idleConfirmation()
{
    logInAsMaria();
    if (QTest::currentTestFailed())
        return;
    IdleClock &idle = m_main->Senha->idle();
    idle.setClock([this] { return m_now; });
    idle.start();

    // The password changes meanwhile; the confirmation wants the new one.
    m_boxes->answerText(u"senha1"_s);
    m_boxes->answerText(u"nova"_s);
    m_boxes->answerText(u"nova"_s);
    m_main->AlteraodeSenha1->trigger();
    QCOMPARE(m_boxes->last(), u"Senha Alterada com Sucesso."_s);

    m_now += 179 * 1000;
    QTest::keyClick(m_main, Qt::Key_A);
    QTest::qWait(100);
    QVERIFY(!QApplication::activeModalWidget());

    // A pause, then the first mouse movement over any window brings it up.
    m_now += 179 * 1000 + 180 * 1000;
    QVERIFY(!QApplication::activeModalWidget()); // not when the pause ends
    QString caption, name;
    bool nameLocked = false;
    int beeps = -1;
    whenDialog([&](LoginDialog *d) {
        QSignalSpy beep(d, &LoginDialog::wrongPassword);
        caption = d->windowTitle();
        name = d->EDTNome->text();
        nameLocked = d->EDTNome->isReadOnly();
        attempt(d, {}, u"senha1"_s);
        QVERIFY(d->EDTSenha->text().isEmpty());
        beeps = int(beep.count());
        QTest::keyClicks(d->EDTSenha, u"nova"_s);
        QTest::keyClick(d->EDTSenha, Qt::Key_Return);
    });
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), QPointF(10, 10), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_main->Image6, &move);
    QTRY_VERIFY(m_stepRan);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(caption, u"Controle de Acesso - Confirmação"_s);
    QCOMPARE(name, u"MARIA"_s);
    QVERIFY(nameLocked);
    QCOMPARE(beeps, 1);
    QCOMPARE(m_ends, 0);
    QVERIFY(!idle.isDialogOpen());
    // Watching goes on from the answer.
    m_now += 10 * 1000;
    QVERIFY(!idle.input());
}

void TestLogin::idleConfirmationThreeWrongEnds()
{
    logInAsMaria();
    if (QTest::currentTestFailed())
        return;
    SettingsStore::write(u"Acesso"_s, u"TempoOcioso"_s, u"2"_s);
    IdleClock &idle = m_main->Senha->idle();
    idle.setClock([this] { return m_now; });
    idle.setLimitSeconds(AccessControl::idleLimitSetting());
    idle.start();
    m_now += 2000;
    int beeps = -1;
    whenDialog([&](LoginDialog *d) {
        QSignalSpy beep(d, &LoginDialog::wrongPassword);
        for (const QString &p : {u"A"_s, u"B"_s, u"C"_s})
            attempt(d, {}, p);
        beeps = int(beep.count());
    });
    QTest::keyClick(m_main, Qt::Key_B);
    QTRY_VERIFY(m_stepRan);
    QTRY_COMPARE(m_ends, 1);
    QCOMPARE(beeps, 3);
    QCOMPARE(m_boxes->texts(), QStringList{kRefused});
    QVERIFY(m_main->accessDenied());
}

void TestLogin::menuItems()
{
    logInAsMaria();
    if (QTest::currentTestFailed())
        return;
    m_main->UsuriosdoSistema1->trigger();
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    QVERIFY(sub);
    auto *w = qobject_cast<TTelaUsuarios *>(sub->widget());
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), u" TOLVERA - [ USUÁRIOS DO SISTEMA ]"_s);
    QCOMPARE(w->size(), QSize(632, 352));
    QVERIFY(!(sub->windowFlags() & Qt::WindowMaximizeButtonHint));
}

QTEST_MAIN(TestLogin)
#include "tst_login.moc"
