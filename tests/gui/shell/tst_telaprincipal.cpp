#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"
#include "gui/registers/recordscreen.h"
#include "core/settings/settingsstore.h"
#include "core/datamodule/tdm.h"
#include "core/db/connectionmonitor.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "gui/shell/focuscolor.h"
#include "gui/controls/dblookupcombo.h"
#include "gui/controls/keynavigator.h"
#include "gui/controls/windowlayout.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

class TestTelaPrincipal : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void statusText_data();
    void statusText();
    void receiptWindow_data();
    void receiptWindow();
    void captionsAndMenus_data();
    void captionsAndMenus();
    void statusLineWithoutDatabase();
    void cipherKeyComesFromSettings();
    void reportItemsFollowMode_data();
    void reportItemsFollowMode();
    void timerErrorIsShownOnce();
    void childWindowsListedAndTiled();
    void registersOpenFromTheMenu();
    void closingAsksTheWindowsFirst();
    void modeChosenInParametersTakesEffect();
    void enterMovesAndFocusColours();
    void enterStaysWithStandardDialogs();
    void selfClosingChildTakesItsFrame_data();
    void selfClosingChildTakesItsFrame();
    void fitsTheScreen();
    void keyboardReachesMenusAndWindows();

private:
    bool connect(TestDatabase &tdb);
    // The first-run tables in the database, connected, the main window shown.
    bool showWithTaxTables(TestDatabase &tdb);
    QTemporaryDir m_dir;
    TDM *m_dm = nullptr;
    TTelaPrincipal *m_main = nullptr;
};

void TestTelaPrincipal::init()
{
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + u".ini"_s).toUtf8());
    m_dm = new TDM;
}

void TestTelaPrincipal::cleanup()
{
    delete m_main;
    m_main = nullptr;
    delete m_dm;
    m_dm = nullptr;
}

bool TestTelaPrincipal::connect(TestDatabase &tdb)
{
    return tdb.writeSettings() && m_dm->open().isEmpty() && m_dm->isConnected();
}

bool TestTelaPrincipal::showWithTaxTables(TestDatabase &tdb)
{
    if (!tdb.runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)) || !connect(tdb))
        return false;
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    return true;
}

void TestTelaPrincipal::statusText_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("text");
    QTest::newRow("connected") << true << u"rpa"_s << u"Servidor1"_s << false
                               << u"BASE DE DADOS CONECTADA: RPA EM SERVIDOR1 "_s;
    QTest::newRow("localhost") << true << u"RPA"_s << u"localhost"_s << false
                               << u"BASE DE DADOS CONECTADA: RPA EM LOCALHOST "_s;
    QTest::newRow("accents") << true << u"recibos_são"_s << u"h"_s << false
                             << u"BASE DE DADOS CONECTADA: RECIBOS_SÃO EM H "_s;
    QTest::newRow("office server over TLS") << true << u"RPA"_s << u"192.0.2.1"_s << true
                                            << u"BASE DE DADOS CONECTADA: RPA EM 192.0.2.1 (TLS) "_s;
    QTest::newRow("none") << false << u"rpa"_s << u"x"_s << true << u"Nenhuma Base de Dados Conectada "_s;
}

void TestTelaPrincipal::statusText()
{
    QFETCH(bool, connected);
    QFETCH(QString, database);
    QFETCH(QString, server);
    QFETCH(bool, tls);
    QFETCH(QString, text);
    QCOMPARE(TTelaPrincipal::statusText(connected, database, server, tls), text);
}

void TestTelaPrincipal::receiptWindow_data()
{
    using W = TTelaPrincipal::ReceiptWindow;
    QTest::addColumn<QString>("mode");
    QTest::addColumn<W>("window");
    QTest::newRow("O") << u"O"_s << W::Organizacao;
    QTest::newRow("A") << u"A"_s << W::Autonomo;
    QTest::newRow("M") << u"M"_s << W::Multi;
    QTest::newRow("m") << u"m"_s << W::None;
    QTest::newRow("o") << u"o"_s << W::None;
    QTest::newRow("empty") << QString() << W::None;
    QTest::newRow("blank") << u" "_s << W::None;
}

void TestTelaPrincipal::receiptWindow()
{
    using W = TTelaPrincipal::ReceiptWindow;
    QFETCH(QString, mode);
    QFETCH(W, window);
    QCOMPARE(TTelaPrincipal::receiptWindowFor(mode), window);
}

void TestTelaPrincipal::captionsAndMenus_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    const QList<std::pair<const char *, const char *>> items = {
        {"NovoInventrio1", "Cadastro da(s) Organização(ões)"},
        {"DadosdoCliente1", "Cadastro do(s) Autonomo(s)"},
        {"ImportarCadastrodeProdutos1", "Movimentação de Recibos"},
        {"RelAuto", "Relatório de Recibos por Autonomo"},
        {"RelProj", "Relatório de Recibos por Projeto"},
        {"RelOrg", "Relatórios de Recibos por Organização/Empresa"},
        {"Comprovante1", "Comprovante de Rendimentos"},
        {"ExportarDadosdoInventrio1", "Parametros e Tabelas"},
        {"UsuriosdoSistema1", "Usuários do Sistema"},
        {"AlteraodeSenha1", "Cadastramento/Alteração de Senha"},
        {"SairdoSistema1", "Sair do Sistema"},
        {"BackupdoBancodeDados1", "Backup do Banco de Dados"},
        {"RecuperaodeDados1", "Recuperação de Dados"},
        {"ManutenodoBancodeDados1", "Manutenção do Banco de Dados"},
        {"HistricodeAtualizaes1", "Histórico de Atualizações"},
        {"OrganizaremCascata1", "Organizar em Cascata"},
        {"OrganizarnaVertical1", "Organizar na Vertical"},
        {"OrganizarnaHorizontal1", "Organizar na Horizontal"},
        {"AtalhosdoTeclado1", "Atalhos do Teclado"},
    };
    for (const auto &[name, caption] : items)
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromUtf8(caption);
}

void TestTelaPrincipal::captionsAndMenus()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    m_main = new TTelaPrincipal(m_dm);
    QCOMPARE(m_main->windowTitle(), u" TOLVERA - Sistema de Emissão e Controle de RPAs - [v. 13/05.14]"_s);
    auto *action = m_main->findChild<QAction *>(name);
    QVERIFY(action);
    // The texts as they read; one letter of each is its key with Alt or in its menu.
    const auto shown = [](QString text) {
        return text.count(u'&') == 1 ? text.remove(u'&') : u"<no single key letter in %1>"_s.arg(text);
    };
    QCOMPARE(shown(action->text()), caption);
    QCOMPARE(shown(m_main->MenuPrincipal->title()), u"Menu Principal"_s);
    QCOMPARE(shown(m_main->Utilitarios->title()), u"Utilitários"_s);
    QCOMPARE(shown(m_main->Janelas->title()), u"Janelas"_s);
    QCOMPARE(shown(m_main->Relatrios1->title()), u"Relatórios"_s);
}

void TestTelaPrincipal::statusLineWithoutDatabase()
{
    SettingsStore::write(u"DB"_s, u"Port"_s, u"33O6"_s);
    m_dm->open();
    m_main = new TTelaPrincipal(m_dm);
    QCOMPARE(m_main->lbBanco->text(), u"Nenhum Banco de Dados Conectado  "_s); // before showing
    m_main->show();
    QCOMPARE(m_main->lbBanco->text(), u"Nenhuma Base de Dados Conectada "_s);
    m_main->updateMenus();
    QVERIFY(!m_main->MenuPrincipal->menuAction()->isEnabled());
    QVERIFY(!m_main->Utilitarios->menuAction()->isEnabled());
    QVERIFY(!m_main->Janelas->menuAction()->isEnabled());
    QVERIFY(m_main->Image6->isEnabled());
}

void TestTelaPrincipal::cipherKeyComesFromSettings()
{
    QVERIFY(SettingsStore::write(u"Defaults"_s, u"CipherKey"_s, u"246813"_s));
    m_main = new TTelaPrincipal(m_dm);
    QCOMPARE(m_main->cripto().key(), u"246813"_s);
}

void TestTelaPrincipal::reportItemsFollowMode_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<bool>("organizationMode");
    QTest::newRow("O") << u"'O'"_s << true;
    QTest::newRow("A") << u"'A'"_s << false;
    QTest::newRow("M") << u"'M'"_s << false;
    QTest::newRow("o") << u"'o'"_s << false;
    QTest::newRow("empty") << u"''"_s << false;
    QTest::newRow("null") << u"NULL"_s << false;
}

void TestTelaPrincipal::reportItemsFollowMode()
{
    QFETCH(QString, insert);
    QFETCH(bool, organizationMode);
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(u"INSERT INTO parametros (Registro, Configuracao) VALUES (1, %1)"_s.arg(insert)));
    QVERIFY(connect(tdb));
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    QCOMPARE(m_main->lbBanco->text(), TTelaPrincipal::statusText(true, tdb.name(), tdb.target().host));
    m_main->updateMenus();
    QVERIFY(m_main->MenuPrincipal->menuAction()->isEnabled());
    // The mode is read off the window's thread; it shows within a tick.
    QTRY_VERIFY_WITH_TIMEOUT(m_main->RelAuto->isVisible() == organizationMode
                                 && m_main->RelOrg->isVisible() == !organizationMode, 2500);
    QCOMPARE(m_main->RelProj->isVisible(), organizationMode);
    QCOMPARE(m_main->RelOrg->isVisible(), !organizationMode);

    // A change of mode shows at the next tick, without a restart.
    QVERIFY_DB(tdb, tdb.exec(organizationMode ? u"UPDATE parametros SET Configuracao = 'A'"_s
                                              : u"UPDATE parametros SET Configuracao = 'O'"_s));
    QTRY_COMPARE_WITH_TIMEOUT(m_main->RelOrg->isVisible(), organizationMode, 2500);
}

void TestTelaPrincipal::timerErrorIsShownOnce()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY(connect(tdb));
    QVERIFY_DB(tdb, tdb.exec(u"DROP TABLE parametros"_s));
    ScriptedMessages boxes;
    m_dm->monitor()->setPeriod(std::chrono::milliseconds(100));
    m_main = new TTelaPrincipal(m_dm);
    m_main->Timer1->setInterval(100);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 2500);
    // Two more looks at the server, and the menu ticks with them.
    QSignalSpy looks(m_dm, &TDM::checked);
    QSignalSpy ticks(m_main->Timer1, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(looks.count() >= 2 && ticks.count() >= 2, 5000);
    m_main->updateMenus();
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.lastKind(), u"error"_s);
    QVERIFY2(boxes.last().contains(u"parametros"_s), qPrintable(boxes.last()));
}

void TestTelaPrincipal::childWindowsListedAndTiled()
{
    m_main = new TTelaPrincipal(m_dm);
    m_main->resize(1024, 768);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    auto *a = new QWidget;
    a->setWindowTitle(u" TOLVERA - [ Cadastro de Autonomos ]"_s);
    a->resize(683, 469);
    auto *b = new QWidget;
    b->setWindowTitle(u" TOLVERA - [ Cadastro de Autonomos ]"_s);
    b->resize(420, 142);
    QMdiSubWindow *sa = m_main->openChild(a);
    QMdiSubWindow *sb = m_main->openChild(b);
    emit m_main->Janelas->aboutToShow();
    int listed = 0;
    for (QAction *act : m_main->Janelas->actions())
        if (act->text().endsWith(u" TOLVERA - [ Cadastro de Autonomos ]"_s))
            ++listed;
    QCOMPARE(listed, 2);

    m_main->OrganizarnaVertical1->trigger();
    QCOMPARE(sa->geometry().top(), sb->geometry().top());
    QVERIFY(sa->geometry().right() < sb->geometry().left());
    m_main->OrganizarnaHorizontal1->trigger();
    QCOMPARE(sa->geometry().left(), sb->geometry().left());
    QVERIFY(sa->geometry().bottom() < sb->geometry().top());
    // Cascade gives each window back its own size, one a title bar below the other.
    m_main->OrganizaremCascata1->trigger();
    QCOMPARE(a->size(), QSize(683, 469));
    QCOMPARE(b->size(), QSize(420, 142));
    QVERIFY(sb->geometry().top() > sa->geometry().top());

    // A closed child frees itself and leaves the list.
    QPointer<QWidget> gone(a);
    sa->close();
    QTRY_VERIFY(gone.isNull());
    emit m_main->Janelas->aboutToShow();
    listed = 0;
    for (QAction *act : m_main->Janelas->actions())
        if (act->text().endsWith(u" TOLVERA - [ Cadastro de Autonomos ]"_s))
            ++listed;
    QCOMPARE(listed, 1);
}

void TestTelaPrincipal::registersOpenFromTheMenu()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY(connect(tdb));
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    // Each choice opens a new window, even of a kind already open.
    m_main->DadosdoCliente1->trigger();
    m_main->DadosdoCliente1->trigger();
    m_main->NovoInventrio1->trigger();
    QStringList titles;
    for (QMdiSubWindow *w : m_main->mdiArea()->subWindowList())
        titles << w->widget()->windowTitle();
    QCOMPARE(titles, (QStringList{u" TOLVERA - [ Cadastro de Autonomos ]"_s, u" TOLVERA - [ Cadastro de Autonomos ]"_s,
                                  u" TOLVERA - [ Cadastro de Organizações ]"_s}));
}

// Ending the program asks a register with a row in its panel first; the user may
// stay and save it.
void TestTelaPrincipal::closingAsksTheWindowsFirst()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY(connect(tdb));
    ScriptedMessages boxes;
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    m_main->DadosdoCliente1->trigger();
    auto *w = qobject_cast<RecordScreen *>(m_main->mdiArea()->activeSubWindow()->widget());
    QVERIFY(w);
    w->BTInclui->click();
    boxes.answerNo();
    m_main->close();
    QCOMPARE(boxes.texts(), QStringList{u"Existem dados não gravados. Descartar?"_s});
    QVERIFY(m_main->isVisible());
    QVERIFY(w->PNEdicao->isVisible());
    boxes.answerYes();
    m_main->close();
    QVERIFY(!m_main->isVisible());
}

void TestTelaPrincipal::modeChosenInParametersTakesEffect()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, showWithTaxTables(tdb));
    QTRY_VERIFY_WITH_TIMEOUT(!m_main->RelOrg->isVisible(), 2500); // mode "O"
    QVERIFY(m_main->RelAuto->isVisible());
    m_main->ExportarDadosdoInventrio1->trigger();
    QMdiSubWindow *sub = m_main->mdiArea()->activeSubWindow();
    QVERIFY(sub);
    QCOMPARE(sub->widget()->windowTitle(), u" TOLVERA - [ TABELAS E PARAMETROS ]"_s);
    const QList<QRadioButton *> choices = sub->widget()->findChildren<QRadioButton *>();
    choices.at(1)->click(); // "Autonomo"
    QCOMPARE(choices.at(1)->text(), u"Autonomo"_s);
    sub->widget()->findChild<QPushButton *>(u"SpeedButton4"_s)->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_main->RelOrg->isVisible(), 2500);
    QVERIFY(!m_main->RelAuto->isVisible());
    QVERIFY(!m_main->RelProj->isVisible());
}

void TestTelaPrincipal::enterMovesAndFocusColours()
{
    m_main = new TTelaPrincipal(m_dm);
    QWidget form;
    KeyNavigator::enableFor(&form);
    auto *layout = new QVBoxLayout(&form);
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    auto *memo = new QPlainTextEdit(&form);
    auto *third = new QLineEdit(&form);
    auto *selector = new DBLookupCombo(&form);
    selector->addItems({u"ALFA SERVICOS"_s, u"BETA COMERCIO"_s});
    selector->setEnabled(true);
    auto *confirma = new QPushButton(u"Confirma"_s, &form);
    for (QWidget *w : {static_cast<QWidget *>(first), static_cast<QWidget *>(second), static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(third), static_cast<QWidget *>(selector),
                       static_cast<QWidget *>(confirma)})
        layout->addWidget(w);
    settleLayoutBeforeShow(&form, true);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    first->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), first);
    QCOMPARE(first->palette().color(QPalette::Base), FocusColor::color);
    QCOMPARE(first->font().family(), u"Arial"_s);
    QCOMPARE(first->font().pointSize(), 8);

    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), second);
    QVERIFY(first->palette().color(QPalette::Base) != FocusColor::color);
    QCOMPARE(second->palette().color(QPalette::Base), FocusColor::color);
    QTest::keyClick(second, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), first);
    QTest::keyClick(first, Qt::Key_Down);
    QTest::keyClick(second, Qt::Key_Enter);
    QCOMPARE(QApplication::focusWidget(), memo);
    // A multi-line edit keeps Enter for itself.
    QTest::keyClick(memo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), memo);
    QCOMPARE(memo->toPlainText(), u"\n"_s);
    QTest::keyClick(memo, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), memo);

    // A selector takes the colour too, as it is drawn: a button face, not a text base.
    third->setFocus();
    QTest::keyClick(third, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), selector);
    QCOMPARE(selector->palette().color(QPalette::Button), FocusColor::color);
    const QImage face = selector->grab().toImage();
    const QColor middle = face.pixelColor(face.width() - 40, face.height() / 2);
    QVERIFY2(middle.green() - middle.red() >= 12, qPrintable(middle.name())); // green, not the grey face
    // Enter on a push button presses it.
    QTest::keyClick(selector, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), confirma);
    QSignalSpy pressed(confirma, &QPushButton::clicked);
    QTest::keyClick(confirma, Qt::Key_Return);
    QCOMPARE(pressed.size(), 1);
}

// Enter moves between fields only in the program's own forms: in Qt's file
// dialog, opened from such a form, it still accepts the typed name.
void TestTelaPrincipal::enterStaysWithStandardDialogs()
{
    m_main = new TTelaPrincipal(m_dm);
    QWidget form;
    KeyNavigator::enableFor(&form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QFileDialog dialog(&form, u"Salvar PDF"_s, m_dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(u"fileNameEdit"_s);
    QVERIFY(name);
    dialog.activateWindow();
    name->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), name);
    QTest::keyClicks(name, u"relatorio.pdf"_s);
    QTest::keyClick(name, Qt::Key_Return);
    QTRY_VERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selectedFiles(), QStringList{m_dir.filePath(u"relatorio.pdf"_s)});
}

void TestTelaPrincipal::selfClosingChildTakesItsFrame_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Confirma") << u"SpeedButton4"_s;
    QTest::newRow("Cancela") << u"SpeedButton5"_s;
    QTest::newRow("the frame's close") << QString();
}

// Confirma and Cancela close the parameters window: its MDI frame goes with it,
// from the screen and from the window list.
void TestTelaPrincipal::selfClosingChildTakesItsFrame()
{
    QFETCH(QString, how);
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, showWithTaxTables(tdb));
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    m_main->ExportarDadosdoInventrio1->trigger();
    QPointer<QMdiSubWindow> sub = m_main->mdiArea()->activeSubWindow();
    QVERIFY(sub);
    if (how.isEmpty())
        sub->close();
    else
        QTest::mouseClick(sub->widget()->findChild<QPushButton *>(how), Qt::LeftButton);
    QTRY_VERIFY(sub.isNull());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 0);
    emit m_main->Janelas->aboutToShow();
    for (QAction *act : m_main->Janelas->actions())
        QVERIFY2(!act->text().contains(u"TABELAS E PARAMETROS"_s), qPrintable(act->text()));
}

// On a screen smaller than the layout's minimum the maximised window keeps to
// the free area, its bottom panel included.
void TestTelaPrincipal::fitsTheScreen()
{
    m_main = new TTelaPrincipal(m_dm);
    m_main->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_main));
    const QRect free = m_main->screen()->availableGeometry();
    QVERIFY2(free.width() < 1024 || free.height() < 768, "the test screen is not smaller than the layout");
    QTRY_VERIFY2(free.contains(m_main->frameGeometry()), qPrintable(u"%1x%2"_s.arg(m_main->width()).arg(m_main->height())));
    const QRect picture(m_main->Image6->mapToGlobal(QPoint(0, 0)), m_main->Image6->size());
    QVERIFY(free.contains(picture));
    // Shrunk as far as it goes, it still fits: its minimum keeps to the screen.
    m_main->showNormal();
    m_main->resize(200, 200);
    QTRY_VERIFY2(m_main->frameGeometry().width() <= free.width() && m_main->frameGeometry().height() <= free.height(),
                 qPrintable(u"%1x%2"_s.arg(m_main->width()).arg(m_main->height())));
    QVERIFY(m_main->width() >= 200 && m_main->height() >= 200);
}

// Without the mouse: the menus by their letters and F10, a different letter for
// each item of a menu, the child windows by Ctrl+Tab and Ctrl+F4, the list of keys.
void TestTelaPrincipal::keyboardReachesMenusAndWindows()
{
    TestDatabase tdb(u"fixture"_s);
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY(connect(tdb));
    ScriptedMessages boxes;
    m_main = new TTelaPrincipal(m_dm);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    const auto letters = [](const QList<QAction *> &actions) {
        QStringList keys;
        for (const QAction *a : actions) {
            const qsizetype at = a->text().indexOf(u'&');
            if (!a->isSeparator() && !a->property("windowList").toBool() && at >= 0)
                keys << a->text().mid(at + 1, 1).toUpper();
        }
        return keys;
    };
    for (QWidget *m : {static_cast<QWidget *>(m_main->menuBar()), static_cast<QWidget *>(m_main->MenuPrincipal),
                       static_cast<QWidget *>(m_main->Relatrios1), static_cast<QWidget *>(m_main->Utilitarios),
                       static_cast<QWidget *>(m_main->Janelas)}) {
        const QStringList keys = letters(m->actions());
        QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    }
    QTRY_VERIFY(m_main->MenuPrincipal->menuAction()->isEnabled());

    QTest::keyClick(m_main, Qt::Key_F10);
    QTRY_VERIFY(m_main->MenuPrincipal->isVisible());
    QTest::keyClick(m_main->MenuPrincipal, Qt::Key_A); // "Cadastro do(s) &Autonomo(s)"
    QTRY_COMPARE(m_main->mdiArea()->subWindowList().size(), 1);
    QCOMPARE(m_main->mdiArea()->activeSubWindow()->widget()->windowTitle(), u" TOLVERA - [ Cadastro de Autonomos ]"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_M, Qt::AltModifier);
    QTRY_VERIFY(m_main->MenuPrincipal->isVisible());
    QTest::keyClick(m_main->MenuPrincipal, Qt::Key_O); // "Cadastro da(s) &Organização(ões)"
    QTRY_COMPARE(m_main->mdiArea()->subWindowList().size(), 2);
    QMdiSubWindow *organizations = m_main->mdiArea()->activeSubWindow();
    QCOMPARE(organizations->widget()->windowTitle(), u" TOLVERA - [ Cadastro de Organizações ]"_s);

    QTRY_VERIFY(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(m_main->mdiArea()->activeSubWindow() != organizations);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(m_main->mdiArea()->activeSubWindow(), organizations);
    QPointer<QMdiSubWindow> closing(organizations);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_VERIFY(closing.isNull());
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 1);

    // The window left takes the focus.
    QVERIFY(m_main->mdiArea()->activeSubWindow());
    QVERIFY(m_main->mdiArea()->activeSubWindow()->widget()->isAncestorOf(
        m_main->mdiArea()->activeSubWindow()->widget()->focusWidget()));
    // The offscreen platform leaves a closed menu as the active window.
    m_main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_main));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_J, Qt::AltModifier);
    QTRY_VERIFY(m_main->Janelas->isVisible());
    QTest::keyClick(m_main->Janelas, Qt::Key_T); // "Atalhos do &Teclado"
    QTRY_COMPARE(boxes.lastKind(), u"information"_s);
    for (const QString &line : {u"Insert: Inclui"_s, u"Ctrl+Z: Desiste"_s, u"F10: Abre o menu"_s, u"Ctrl+F4: Fecha a janela"_s})
        QVERIFY2(boxes.last().contains(line), qPrintable(line));
}

QTEST_MAIN(TestTelaPrincipal)
#include "tst_telaprincipal.moc"
