/*
 * Drives the worker register (TTelaAutonomos) and the organization register (TTelaEmpresas)
 * through their buttons, keys, mouse clicks and edits. The tests check the toolbar's state
 * machine, the validation messages, what reaches the tables and the lists sent to print.
 * RegisterTest supplies m_db and m_boxes; init and cleanup pass fixture setup and teardown to it,
 * handing cleanup whichever top-level widget is in m_window. Box answers are scripted before the
 * action that raises the boxes, and their texts, kinds and default buttons are read back
 * afterwards. Printing goes through ReportPreview::setRunner with a lambda that captures the built
 * document, and each printing test clears the runner again before checking.
 */
#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "gui/registers/dependantsdialog.h"
#include "gui/registers/telaautonomos.h"
#include "gui/registers/telaempresas.h"
#include "registertest.h"
#include "reportlines.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbcheckbox.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbmaskedit.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/controls/keynavigator.h"
#include "gui/reports/reportpreview.h"

#include <QApplication>
#include <QMap>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QStatusBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The two registers driven as a user would, offscreen, against the real server.
class TestRegisters : public RegisterTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void toolbarFollowsStateAlsoBehindConfirmation();
    void refusalsWhileBusy_data();
    void refusalsWhileBusy();
    void codesStartAtOneAndReuseTheHighest();
    void organizationKeepsItsResponsible();
    void requiredFieldsInOrder();
    void declinedSaveKeepsRowPending();
    void leavingLastFieldSaves();
    void documentCheckOnLeavingTheEdit_data();
    void documentCheckOnLeavingTheEdit();
    void documentCheckOnlyForAMoveToAnotherField_data();
    void documentCheckOnlyForAMoveToAnotherField();
    void flagsAndHiddenColumnsOnSave();
    void numbersStoreWhatTheyShow();
    void textLimitsCountCharacters();
    void numberThatIsNoNumberKeepsTheFocus_data();
    void numberThatIsNoNumberKeepsTheFocus();
    void deleteRule_data();
    void deleteRule();
    void deleteNamesThePendingRow_data();
    void deleteNamesThePendingRow();
    void filterMatchesTypedTextLiterally();
    void failedInclusionGetsAFreshCode();
    void repeatedDocumentAsksFirst();
    void anotherStationsChangeIsNotOverwritten();
    void listThatFailedToRefreshRecovers();
    void listReportHasAllRowsInNameOrder();
    void organizationListTicksOnlyExempt();
    void rowIndicatorMarksTheCurrentRow();
    void panelScrollsInASmallWindow();
    void keysDriveTheToolbar();
    void dependantsOpenFromTheWorker();

private:
    template <typename W> W *openWindow();
    // The top-level widget cleanup passes to cleanupFixture. openWindow sets it, and tests that
    // build their own top level, such as an MDI area, set it themselves. A test that deletes it
    // opens another through openWindow before it ends.
    QWidget *m_window = nullptr;
};

void TestRegisters::init()
{
    initFixture();
}

void TestRegisters::cleanup()
{
    // Cleared before teardown, so the next test starts with no window even if cleanupFixture stops
    // on a failed check.
    QWidget *window = m_window;
    m_window = nullptr;
    cleanupFixture(window);
}

template <typename W> W *TestRegisters::openWindow()
{
    auto *w = new W;
    // Stored before showing, so cleanup receives the window even when it never becomes active.
    m_window = w;
    w->show();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
    // Called by hand, so a test's first checks see the toolbar for the current state without
    // waiting.
    w->updateButtons();
    return w;
}

// Encodes the toolbar as seven characters, '1' for each visible button, in the order Inclui,
// Altera, Exclui, Desiste, Grava, Filtra, Imprime. Browsing gives 1110011: include, alter, delete,
// filter and print.
static QString visibleButtons(RecordScreen *w)
{
    QString out;
    for (QToolButton *b : {w->BTInclui, w->BTAltera, w->BTExclui, w->BTDesiste, w->BTGrava, w->BTFiltra, w->BTImprime})
        out += b->isVisible() ? u'1' : u'0';
    return out;
}

void TestRegisters::toolbarFollowsStateAlsoBehindConfirmation()
{
    auto *w = openWindow<TTelaAutonomos>();
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(visibleButtons(w), u"1110011"_s);
    QVERIFY(!w->PNEdicao->isVisible());
    QVERIFY(w->DBGrid->isEnabled());

    // Including gives 1001100: include, cancel and save.
    w->BTInclui->click();
    QCOMPARE(w->state(), RecordState::Including);
    QTRY_COMPARE(visibleButtons(w), u"1001100"_s); // the 50 ms timer
    QVERIFY(w->PNEdicao->isVisible());
    QVERIFY(!w->DBGrid->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w->EDTCPF);

    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    WidgetDriver::type(w->EDTNome, u"maria"_s);
    std::pair<RecordState, QString> behindBox;
    // The lambda runs while the confirmation box is open and records the state and toolbar after
    // 120 ms, longer than the 50 ms timer. The state already reads ConfirmingSave, yet the toolbar
    // shows the browsing set.
    m_boxes->answerNo([&] {
        QTest::qWait(120); // the timer keeps running while the box is open
        behindBox = {w->state(), visibleButtons(w)};
    });
    w->BTGrava->click();
    QCOMPARE(behindBox, std::pair(RecordState::ConfirmingSave, u"1110011"_s));
    QCOMPARE(m_boxes->last(), u"Confirma a Inclusão/Alteração do Autonomo ? "_s);

    // Declined: browsing set on the toolbar, the row still in the panel.
    QCOMPARE(w->state(), RecordState::Browsing);
    QTRY_COMPARE(visibleButtons(w), u"1110011"_s);
    QVERIFY(w->PNEdicao->isVisible());
    QTRY_COMPARE(w->lbStatus->text(), QString()); // cleared by the timer while browsing

    // Altering gives 0101100: alter, cancel and save.
    w->BTAltera->click();
    QCOMPARE(w->state(), RecordState::Altering);
    QTRY_COMPARE(visibleButtons(w), u"0101100"_s);
    w->BTDesiste->click();
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(!w->PNEdicao->isVisible());
    // Neither the declined save nor the cancel stored anything.
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 0);
}

void TestRegisters::refusalsWhileBusy_data()
{
    // first and second are slot names invoked through the meta-object. message is the one refusal
    // the second call must show.
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("message");
    QTest::newRow("include twice") << u"include"_s << u"include"_s << u"Inclusão de Registro em Curso"_s;
    QTest::newRow("alter twice") << u"alter"_s << u"alter"_s << u"Alteração de Registro em Curso"_s;
    QTest::newRow("include while altering") << u"alter"_s << u"include"_s << u"Inclusão Não é Possível no Momento"_s;
    QTest::newRow("alter while including") << u"include"_s << u"alter"_s << u"Alteração Não é Possível no Momento"_s;
}

void TestRegisters::refusalsWhileBusy()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, message);
    // One stored organization, so altering has a current row to work on.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES (1, 'ALFA', '11222333000181')"_s));
    auto *w = openWindow<TTelaEmpresas>();
    // The buttons' slots, as the toolbar would call them whatever it shows.
    QVERIFY(QMetaObject::invokeMethod(w, qPrintable(first)));
    QVERIFY(QMetaObject::invokeMethod(w, qPrintable(second)));
    // The first call shows no box and the second exactly one; the state stays the one the first
    // call set.
    QCOMPARE(m_boxes->texts(), QStringList{message});
    QCOMPARE(w->state(), first == u"include"_s ? RecordState::Including : RecordState::Altering);
}

// The name that signs the organization's income statements.
void TestRegisters::organizationKeepsItsResponsible()
{
    auto *w = openWindow<TTelaEmpresas>();
    w->BTInclui->click();
    // On the organization screen EDTCPF holds the CNPJ.
    WidgetDriver::type(w->EDTCPF, u"11222333000181"_s);
    WidgetDriver::type(w->EDTNome, u"ALFA"_s);
    WidgetDriver::type(w->EDTResponsavel, u"maria contadora"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    // Stored upper-cased; the alteration below replaces it in place.
    QCOMPARE(m_db->scalar(u"select Responsavel from empresas where Empresa = 'ALFA'"_s).toString(), u"MARIA CONTADORA"_s);

    w->BTAltera->click();
    WidgetDriver::type(w->EDTResponsavel, u"JOAO"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_db->scalar(u"select Responsavel from empresas where Empresa = 'ALFA'"_s).toString(), u"JOAO"_s);
}

// Three inclusions into an empty table get codes 1, 2 and 3 in insert order, while the grid sorts
// them by name.
void TestRegisters::codesStartAtOneAndReuseTheHighest()
{
    auto *w = openWindow<TTelaEmpresas>();
    const QStringList cnpjs = {u"11222333000181"_s, u"11444777000161"_s, u"45723174000110"_s};
    const QStringList names = {u"BETA"_s, u"ALFA"_s, u"GAMA"_s};
    for (int i = 0; i < 3; ++i) {
        w->BTInclui->click();
        WidgetDriver::type(w->EDTCPF, cnpjs.at(i));
        WidgetDriver::type(w->EDTNome, names.at(i));
        m_boxes->answerYes();
        w->BTGrava->click();
        QCOMPARE(w->state(), RecordState::Browsing);
        QVERIFY(!w->PNEdicao->isVisible());
        QCOMPARE(m_db->scalar(u"select Codigo from empresas where Empresa = '%1'"_s.arg(names.at(i))).toInt(), i + 1);
        // The grid shows the stored rows in name order, the saved one current.
        QCOMPARE(w->Empresas->asString(u"Empresa"_s), names.at(i));
    }
    // Row 0 of the grid's model is ALFA, the second one inserted; column 2 shows its CNPJ with the
    // mask applied.
    QCOMPARE(w->DBGrid->model()->index(0, 1).data().toString(), u"ALFA"_s);
    QCOMPARE(w->DBGrid->model()->index(0, 2).data().toString(), u"11.444.777/0001-61"_s);

    // After code 3, the highest, is deleted, the next inclusion gets 3 again: the code is the
    // highest stored plus one.
    QVERIFY(w->Empresas->locate(u"Codigo"_s, 3));
    m_boxes->answerYes();
    w->BTExclui->click();
    // The question is the row's name, two carriage returns, then the question itself.
    QCOMPARE(m_boxes->last(), u"GAMA\r\rConfirma a Exclusão da Organização ? "_s);
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, cnpjs.at(2));
    WidgetDriver::type(w->EDTNome, u"DELTA"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_db->scalar(u"select Codigo from empresas where Empresa = 'DELTA'"_s).toInt(), 3);
}

void TestRegisters::requiredFieldsInOrder()
{
    auto *w = openWindow<TTelaAutonomos>();
    w->BTInclui->click();
    // Only the name is filled, so the CPF is reported first, gets the focus, and the row stays in
    // the panel.
    WidgetDriver::type(w->EDTNome, u"JOSE"_s);
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(), u"Voce Esqueceu de Informar o CPF do Autonomo"_s);
    QCOMPARE(QApplication::focusWidget(), w->EDTCPF);
    QCOMPARE(w->state(), RecordState::Including);
    QVERIFY(w->PNEdicao->isVisible());

    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    // Once the CPF is filled and the name emptied, the complaint moves to the name.
    w->EDTNome->selectAll();
    QTest::keyClick(w->EDTNome, Qt::Key_Delete);
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(), u"Voce Esqueceu de Informar o Nome do Autonomos"_s);
    QCOMPARE(QApplication::focusWidget(), w->EDTNome);
    QCOMPARE(w->lbStatus->text(), QString()); // nothing is being saved
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 0);
}

void TestRegisters::declinedSaveKeepsRowPending()
{
    // One stored row gives BTAltera something to alter.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'ANA', '11144477735')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    w->BTAltera->click();
    WidgetDriver::type(w->EDTNome, u"ANA MARIA"_s);
    // No keeps the typed name in the panel and leaves the stored name as it was.
    m_boxes->answerNo();
    w->BTGrava->click();
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(w->EDTNome->text(), u"ANA MARIA"_s);
    QCOMPARE(m_db->scalar(u"select Nome from autonomos"_s).toString(), u"ANA"_s);
    // A new inclusion would have to drop or store the pending row: neither happens.
    w->BTInclui->click();
    QCOMPARE(m_boxes->last(), u"Inclusão Não é Possível no Momento"_s);
    // Alter goes on with the same row; the save then stores it.
    w->BTAltera->click();
    QCOMPARE(w->state(), RecordState::Altering);
    QCOMPARE(w->EDTNome->text(), u"ANA MARIA"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_db->scalar(u"select Nome from autonomos"_s).toString(), u"ANA MARIA"_s);
    // Still one row: the resumed alteration updated the stored row instead of inserting a new one.
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 1);
}

void TestRegisters::leavingLastFieldSaves()
{
    auto *w = openWindow<TTelaAutonomos>();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"529.982.247-25"_s);
    WidgetDriver::type(w->EDTNome, u"PEDRO"_s);
    WidgetDriver::type(w->EDTServicoFixo, u"PINTURA"_s);
    m_boxes->answerYes();
    // Return in EDTServicoFixo, the last field, starts the save itself, and the single Yes answers
    // its confirmation.
    QTest::keyClick(w->EDTServicoFixo, Qt::Key_Return);
    QTRY_COMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 1);
    // The confirmation is the first box shown, so first() checks that no other box came before it.
    QCOMPARE(m_boxes->texts().first(), u"Confirma a Inclusão/Alteração do Autonomo ? "_s);
    QCOMPARE(m_db->scalar(u"select Servico from autonomos"_s).toString(), u"PINTURA"_s);
    QTRY_VERIFY(!w->PNEdicao->isVisible());

    // Leaving it with the mouse (a click into another field) asks too.
    w->BTAltera->click();
    // The focus is set with no key, and the click into EDTNome then leaves the last field, which
    // raises a second confirmation answered No.
    w->EDTServicoFixo->setFocus(Qt::OtherFocusReason);
    m_boxes->answerNo();
    QTest::mouseClick(w->EDTNome, Qt::LeftButton);
    // Two boxes so far: the inclusion's confirmation and this one.
    QTRY_COMPARE(m_boxes->count(), 2);
    QCOMPARE(m_boxes->last(), u"Confirma a Inclusão/Alteração do Autonomo ? "_s);
}

void TestRegisters::documentCheckOnLeavingTheEdit_data()
{
    QTest::addColumn<bool>("organization");
    QTest::addColumn<QString>("typed");
    // A non-empty message is the number as the mask shows it, two carriage returns, then the
    // verdict. stored is the digits kept in the current record.
    QTest::addColumn<QString>("message"); // empty: accepted
    QTest::addColumn<QString>("stored");
    QTest::newRow("cpf valid") << false << u"52998224725"_s << QString() << u"52998224725"_s;
    // A wrong check digit; the refusal shows the number masked.
    QTest::newRow("cpf wrong digit") << false << u"52998224726"_s << u"529.982.247-26\r\rCPF Inválido."_s << QString();
    // A run of one repeated digit is refused as well.
    QTest::newRow("cpf all equal") << false << u"11111111111"_s << u"111.111.111-11\r\rCPF Inválido."_s << QString();
    QTest::newRow("cpf empty") << false << QString() << QString() << QString(); // the save asks for it
    QTest::newRow("cnpj valid") << true << u"11222333000181"_s << QString() << u"11222333000181"_s;
    // Thirteen digits for a fourteen-digit CNPJ: the mask shows a space where the missing digit
    // goes.
    QTest::newRow("cnpj short") << true << u"1122233300018"_s << u"11.222.333/0001-8 \r\rCNPJ Inválido."_s << QString();
}

void TestRegisters::documentCheckOnLeavingTheEdit()
{
    QFETCH(bool, organization);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    // Both screens are used as RecordScreen, and the edits are found by object name as the base
    // control types, so one body serves both.
    RecordScreen *w = organization ? static_cast<RecordScreen *>(openWindow<TTelaEmpresas>())
                                   : static_cast<RecordScreen *>(openWindow<TTelaAutonomos>());
    auto *cpf = w->findChild<DBMaskEdit *>(u"EDTCPF"_s);
    auto *nome = w->findChild<DBEdit *>(u"EDTNome"_s);
    w->BTInclui->click();
    WidgetDriver::type(cpf, typed);
    // Tab leaves the edit, and leaving is when the document is checked.
    QTest::keyClick(cpf, Qt::Key_Tab);
    if (message.isEmpty()) {
        // A short wait lets any deferred box appear before checking that none did.
        QTest::qWait(20);
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(QApplication::focusWidget(), nome);
        // An accepted document is already in the screen query's current record, digits only,
        // before any save.
        Query *q = organization ? static_cast<TTelaEmpresas *>(w)->Empresas : static_cast<TTelaAutonomos *>(w)->Autonomos;
        QCOMPARE(q->asString(organization ? u"CNPJ"_s : u"CPF"_s), stored);
    } else {
        QTRY_COMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last(), message);
        QCOMPARE(QApplication::focusWidget(), cpf);
        // On refusal the focus goes back to the edit with all of its text selected.
        QCOMPARE(cpf->selectedText(), cpf->displayText());
    }
}

void TestRegisters::documentCheckOnlyForAMoveToAnotherField_data()
{
    QTest::addColumn<bool>("organization");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("action");
    // For example, a half-typed CNPJ quotes whatever the mask displays after 1122 was typed.
    QTest::addColumn<QString>("message"); // %1: the number as shown; empty: no box at all
    const QString cnpj = u"%1\r\rCNPJ Inválido."_s;
    QTest::newRow("cnpj empty, abandon") << true << QString() << u"abandon"_s << QString();
    QTest::newRow("cpf empty, abandon") << false << QString() << u"abandon"_s << QString();
    // Abandoning with a partial number shows no box: cancel is not a move to another field.
    QTest::newRow("cnpj half typed, abandon") << true << u"1122"_s << u"abandon"_s << QString();
    QTest::newRow("cnpj empty, save") << true << QString() << u"save"_s
                                      << u"Voce Esqueceu de Informar o CNPJ da Organização"_s;
    QTest::newRow("cpf empty, save") << false << QString() << u"save"_s
                                     << u"Voce Esqueceu de Informar o CPF do Autonomo"_s;
    // The save runs the document check, so a partial number is refused like a bad one.
    QTest::newRow("cnpj half typed, save") << true << u"1122"_s << u"save"_s << cnpj;
    QTest::newRow("cnpj half typed, title bar") << true << u"1122"_s << u"title bar"_s << QString();
    QTest::newRow("cnpj half typed, other window") << true << u"1122"_s << u"other window"_s << QString();
    QTest::newRow("cnpj empty, escape") << true << QString() << u"escape"_s << QString();
    // A click into another field is the one mouse move that checks the document.
    QTest::newRow("cnpj half typed, click a field") << true << u"1122"_s << u"click a field"_s << cnpj;
    QTest::newRow("cpf half typed, click a field") << false << u"529"_s << u"click a field"_s
                                                   << u"%1\r\rCPF Inválido."_s;
}

// In the program the registers are MDI children: a press on a speed button or on
// the frame hands the focus to the frame while the button is held, and a press
// in another window takes it there. Only a move to another field is checked.
void TestRegisters::documentCheckOnlyForAMoveToAnotherField()
{
    QFETCH(bool, organization);
    QFETCH(QString, typed);
    QFETCH(QString, action);
    QFETCH(QString, message);
    // The area is the top level handed to cleanup. The screen's subwindow is deleted on close, so
    // the QPointer sub becomes null when it goes.
    auto *area = new QMdiArea;
    m_window = area;
    RecordScreen *w = organization ? static_cast<RecordScreen *>(new TTelaEmpresas) : new TTelaAutonomos;
    QPointer<QMdiSubWindow> sub = area->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    auto *other = new QLineEdit;
    // The other subwindow starts at x 720, right of the screen's 700-pixel subwindow and inside
    // the 900-pixel area, so a press on it lands outside the screen.
    area->addSubWindow(other)->setGeometry(720, 0, 150, 60);
    area->resize(900, 620);
    area->show();
    QVERIFY(QTest::qWaitForWindowActive(area));
    // Placed after the area is shown and activated; updateButtons is called by hand, as openWindow
    // would.
    sub->setGeometry(0, 0, 700, 560);
    area->setActiveSubWindow(sub);
    w->updateButtons();
    auto *cpf = w->findChild<DBMaskEdit *>(u"EDTCPF"_s);
    auto *nome = w->findChild<DBEdit *>(u"EDTNome"_s);
    Query *q = organization ? static_cast<TTelaEmpresas *>(w)->Empresas : static_cast<TTelaAutonomos *>(w)->Autonomos;

    w->BTInclui->click();
    QTRY_VERIFY(w->BTDesiste->isVisible());
    WidgetDriver::type(nome, u"ALFA"_s);
    WidgetDriver::type(cpf, typed);
    // Taken after typing, because the refusal quotes the number as the mask shows it.
    const QString shown = cpf->displayText();
    // The button is held for 120 ms, so the events queued by the press run before the release.
    const auto press = [](QWidget *target, QPoint at) {
        QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::qWait(120);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    };
    if (action == u"abandon")
        WidgetDriver::click(w->BTDesiste);
    else if (action == u"save")
        WidgetDriver::click(w->BTGrava);
    else if (action == u"title bar")
        press(sub, QPoint(sub->width() / 2, (sub->height() - w->height()) / 2));
    else if (action == u"other window")
        press(other, other->rect().center());
    else if (action == u"escape")
        QTest::keyClick(cpf, Qt::Key_Escape);
    else if (action == u"click a field")
        press(nome, nome->rect().center());
    // Lets deferred focus handling and any box run before the checks.
    QTest::qWait(50);

    if (message.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList());
    } else {
        // At most one box: the save's required-field message, or the document refusal with the
        // shown number put in for %1.
        QCOMPARE(m_boxes->texts(), QStringList{message.contains(u"%1"_s) ? message.arg(shown) : message});
        QCOMPARE(QApplication::focusWidget(), cpf);
    }
    if (action == u"abandon") {
        QCOMPARE(w->state(), RecordState::Browsing);
        QVERIFY(!w->PNEdicao->isVisible());
    } else if (action == u"title bar") {
        m_boxes->answerYes(); // the row in the panel goes
        sub->close();         // the close button's release
        QTRY_VERIFY(sub.isNull());
    } else if (action == u"other window") {
        // The press moved the focus to the other subwindow's edit, and no box appeared.
        QCOMPARE(QApplication::focusWidget(), other);
    } else if (action == u"escape") {
        QVERIFY(QApplication::focusWidget() != cpf);
    }
    if (action == u"save")
        QVERIFY(q->isEditing()); // refused: nothing asked, nothing stored
    // Whatever the route, nothing reached the table.
    QCOMPARE(m_db->scalar(organization ? u"select count(*) from empresas"_s : u"select count(*) from autonomos"_s).toInt(), 0);
}

void TestRegisters::flagsAndHiddenColumnsOnSave()
{
    // A stored row with a pension amount, which no control shows, and the transport flag as
    // lower-case s.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF, DescPensao, Transportador) "
                                  "VALUES (1, 'ANA', '11144477735', 123.45, 's')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    QVERIFY(w->EDTTransportador->isChecked()); // "s" shows ticked
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    WidgetDriver::type(w->EDTNome, u"BRUNO"_s);
    // Ticks the retired flag on the new row.
    QTest::mouseClick(w->EDTAPosentado, Qt::LeftButton);
    WidgetDriver::type(w->EDTDependentes, u"2"_s);
    WidgetDriver::type(w->EDTINSSValor, u"1234,5"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    // Transport unticked stores F and retired ticked stores S, so the pair reads FS.
    QCOMPARE(m_db->scalar(u"select concat(Transportador, Aposentado) from autonomos where Nome = 'BRUNO'"_s).toString(), u"FS"_s);
    // The typed 1234,5 is stored as 1234.50 in the two-decimal column.
    QCOMPARE(m_db->scalar(u"select DESCINSS from autonomos where Nome = 'BRUNO'"_s).toString(), u"1234.50"_s);
    QCOMPARE(m_db->scalar(u"select DESCDependentes from autonomos where Nome = 'BRUNO'"_s).toString(), u"2.00"_s);
    // The pension amount, untouched by any control, stays NULL for a new row.
    QVERIFY(m_db->scalar(u"select DescPensao is null from autonomos where Nome = 'BRUNO'"_s).toBool());
    // The edit shows the stored value with dots grouping the thousands and a comma before the
    // decimals.
    QCOMPARE(w->EDTINSSValor->text(), u"1.234,50"_s);

    // Altering a row keeps what no control shows.
    QVERIFY(w->Autonomos->locate(u"Codigo"_s, 1));
    w->BTAltera->click();
    WidgetDriver::type(w->EDTNome, u"ANA LUCIA"_s);
    QTest::mouseClick(w->EDTTransportador, Qt::LeftButton); // untick
    m_boxes->answerYes();
    w->BTGrava->click();
    // The hidden pension amount survives the alteration, and unticking stores upper-case F.
    QCOMPARE(m_db->scalar(u"select DescPensao from autonomos where Codigo = 1"_s).toString(), u"123.45"_s);
    QCOMPARE(m_db->scalar(u"select Transportador from autonomos where Codigo = 1"_s).toString(), u"F"_s);
    QCOMPARE(m_db->scalar(u"select Nome from autonomos where Codigo = 1"_s).toString(), u"ANA LUCIA"_s);
}

// The dot groups thousands, the field's decimals round what is typed, and the
// stored value is what the edit shows when left.
void TestRegisters::numbersStoreWhatTheyShow()
{
    auto *w = openWindow<TTelaAutonomos>();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    WidgetDriver::type(w->EDTNome, u"BRUNO"_s);
    // Here the dot groups thousands, so 1.500 is fifteen hundred and shows as 1.500,00 after Tab.
    WidgetDriver::type(w->EDTINSSValor, u"1.500"_s);
    QTest::keyClick(w->EDTINSSValor, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->EDTDependentes);
    QCOMPARE(w->EDTINSSValor->text(), u"1.500,00"_s);
    // No fraction of a dependant: refused, not rounded.
    QTest::keyClicks(w->EDTDependentes, u"1,5"_s);
    QTest::keyClick(w->EDTDependentes, Qt::Key_Tab);
    // The refusal quotes what was typed, then the reason, and keeps the focus in the edit.
    QTRY_COMPARE(m_boxes->texts(), QStringList{u"1,5\r\rEste campo não aceita casas decimais."_s});
    QCOMPARE(QApplication::focusWidget(), w->EDTDependentes);
    m_boxes->clear();
    WidgetDriver::type(w->EDTDependentes, u"2"_s);
    QTest::keyClick(w->EDTDependentes, Qt::Key_Tab);
    QCOMPARE(w->EDTDependentes->text(), u"2"_s);
    // Unlike 1.500, 12.5 is taken as twelve and a half and shown as 12,50, with no box.
    QTest::keyClicks(w->EDTValorFixo, u"12.5"_s);
    QTest::keyClick(w->EDTValorFixo, Qt::Key_Tab);
    QCOMPARE(w->EDTValorFixo->text(), u"12,50"_s);
    QCOMPARE(m_boxes->count(), 0);
    m_boxes->answerYes();
    w->BTGrava->click();
    // The dependants count is stored with two decimals although its edit shows none.
    QCOMPARE(m_db->scalar(u"select concat_ws('|', DESCINSS, DESCDependentes, Valor) from autonomos"_s).toString(),
             u"1500.00|2.00|12.50"_s);

    // Stored values come back with each field's decimals.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 1234567.8, DESCDependentes = 3 WHERE Nome = 'BRUNO'"_s));
    // refresh rereads the rows, so the edits show the values changed directly in the table.
    QVERIFY(w->Autonomos->refresh());
    // 1234567.8 shows as 1.234.567,80: the column's two decimals and a dot for each group of
    // thousands.
    QCOMPARE(w->EDTINSSValor->text(), u"1.234.567,80"_s);
    QCOMPARE(w->EDTDependentes->text(), u"3"_s);
    QCOMPARE(w->EDTValorFixo->text(), u"12,50"_s);
    // Typing starts from the plain number.
    w->BTAltera->click();
    w->EDTINSSValor->setFocus(Qt::TabFocusReason);
    // On entry the grouping dots are removed and the decimals are kept.
    QCOMPARE(w->EDTINSSValor->text(), u"1234567,80"_s);
}

// A name of 80 characters fits its 80-character column even when one of them
// takes two UTF-16 units; a paste longer than the field is cut whole and told.
void TestRegisters::textLimitsCountCharacters()
{
    auto *w = openWindow<TTelaEmpresas>();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"11222333000181"_s);
    // 79 letters plus one emoji make 80 characters but 81 UTF-16 units, so a limit counted in
    // units would cut the emoji.
    const QString name = QString(79, u'B') + u"\U0001F600"_s;
    w->EDTNome->setFocus(Qt::OtherFocusReason);
    // insert puts the whole text in at once, as a paste does.
    w->EDTNome->insert(name);
    QCOMPARE(w->EDTNome->text(), name);
    QCOMPARE(m_boxes->count(), 0);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_db->scalar(u"select Empresa from empresas"_s).toString(), name);

    m_boxes->clear();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"11222333000181"_s);
    w->EDTNome->setFocus(Qt::OtherFocusReason);
    // 78 letters, two emoji and XYZ make 83 characters. The cut keeps the first 80, both emoji
    // whole, and drops XYZ.
    w->EDTNome->insert(QString(78, u'C') + u"\U0001F600\U0001F600XYZ"_s);
    QCOMPARE(w->EDTNome->text(), QString(QString(78, u'C') + u"\U0001F600\U0001F600"_s));
    QCOMPARE(m_boxes->texts(), QStringList{u"O texto foi cortado em 80 caracteres, o máximo deste campo."_s});
}

void TestRegisters::numberThatIsNoNumberKeepsTheFocus_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaving"); // by Tab, by a click into another field, or straight to save
    QTest::addColumn<QString>("reason");
    const QString invalid = u"Valor inválido. Digite o número como 1.234,56."_s;
    QTest::newRow("letters, tab") << u"12a"_s << u"tab"_s << invalid;
    QTest::newRow("misplaced dots, tab") << u"1.23.4"_s << u"tab"_s << invalid;
    QTest::newRow("letters, click") << u"R$ dez"_s << u"click"_s << invalid;
    QTest::newRow("two commas, save") << u"1,2,3"_s << u"save"_s << invalid;
    QTest::newRow("misplaced dots, save") << u"1.23.4"_s << u"save"_s << invalid;
    QTest::newRow("negative, tab") << u"-5"_s << u"tab"_s << u"Este campo não aceita valores negativos."_s;
    // Fourteen nines exceed the column's maximum, which the message quotes with its grouping.
    QTest::newRow("beyond the column, save")
        << u"99999999999999"_s << u"save"_s << u"Valor acima do máximo de 99.999.999.999,99"_s;
}

// Nothing is stored silently: the message names the text, the focus stays in
// the edit with its text, and the save does not run.
void TestRegisters::numberThatIsNoNumberKeepsTheFocus()
{
    QFETCH(QString, typed);
    QFETCH(QString, leaving);
    QFETCH(QString, reason);
    auto *w = openWindow<TTelaEmpresas>();
    auto *valor = w->findChild<DBNumericEdit *>(u"EDTValorFixo"_s);
    QVERIFY(valor);
    w->BTInclui->click();
    WidgetDriver::type(w->findChild<DBMaskEdit *>(u"EDTCPF"_s), u"11222333000181"_s);
    WidgetDriver::type(w->findChild<DBEdit *>(u"EDTNome"_s), u"ALFA"_s);
    // The bad text is left in the numeric edit, which is then left by the chosen route.
    WidgetDriver::type(valor, typed);
    if (leaving == u"tab")
        QTest::keyClick(valor, Qt::Key_Tab);
    else if (leaving == u"click")
        QTest::mouseClick(w->findChild<DBEdit *>(u"EDTNome"_s), Qt::LeftButton);
    else
        w->BTGrava->click();
    QTRY_COMPARE(m_boxes->count(), 1);
    // The box quotes the text exactly as typed, two carriage returns, then the reason.
    QCOMPARE(m_boxes->last(), typed + u"\r\r"_s + reason);
    QCOMPARE(QApplication::focusWidget(), valor);
    QCOMPARE(valor->text(), typed);
    // Leaving by Tab on a field does not save, and the save button refuses too.
    w->BTGrava->click();
    QCOMPARE(m_boxes->count(), 2);
    QCOMPARE(m_boxes->lastKind(), u"error"_s);
    // The save's refusal repeats the first message word for word, as an error box.
    QCOMPARE(m_boxes->last(), m_boxes->texts().first());
    QCOMPARE(m_db->scalar(u"select count(*) from empresas"_s).toInt(), 0);
    // The row is still being edited, so mending the value continues the same inclusion.
    QVERIFY(w->Empresas->isEditing());

    // Mended, the row saves with the value shown.
    WidgetDriver::type(valor, u"1.234,5"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    // 1.234,5 is stored as 1234.50.
    QCOMPARE(m_db->scalar(u"select Valor from empresas"_s).toString(), u"1234.50"_s);
}

void TestRegisters::deleteRule_data()
{
    QTest::addColumn<bool>("organization");
    QTest::addColumn<bool>("withReceipt");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("message");
    // left is how many of the target rows remain. answer counts only without a receipt, since a
    // receipt refuses without asking.
    QTest::addColumn<int>("left");
    QTest::newRow("worker with receipt") << false << true << false << u"ANA\r\rAutonomo Tem Movimento, Não Posso Excluir Cadastro"_s << 1;
    QTest::newRow("worker, no") << false << false << false << u"ANA\r\rConfirma a Exclusão do Autonomo ? "_s << 1;
    QTest::newRow("worker, yes") << false << false << true << u"ANA\r\rConfirma a Exclusão do Autonomo ? "_s << 0;
    QTest::newRow("organization with receipt") << true << true << false << u"ALFA\r\rOrganização Tem Movimento, Não Posso Excluir Cadastro"_s << 1;
    QTest::newRow("organization, yes") << true << false << true << u"ALFA\r\rConfirma a Exclusão da Organização ? "_s << 0;
}

void TestRegisters::deleteRule()
{
    QFETCH(bool, organization);
    QFETCH(bool, withReceipt);
    QFETCH(bool, answer);
    QFETCH(QString, message);
    QFETCH(int, left);
    // Two organizations, so a receipt can name one organization and a worker of the other.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES (1, 'ANA');"
                                  "INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'ALFA'), (2, 'OUTRA')"_s));
    // The receipt may belong to another organization: it still names the worker.
    if (withReceipt)
        QVERIFY_DB(*m_db, m_db->exec(organization ? u"INSERT INTO movimento (Numero, Autonomo, Empresa) VALUES (1, 9, 1)"_s
                                                  : u"INSERT INTO movimento (Numero, Autonomo, Empresa) VALUES (1, 1, 2)"_s));
    RecordScreen *w = organization ? static_cast<RecordScreen *>(openWindow<TTelaEmpresas>())
                                   : static_cast<RecordScreen *>(openWindow<TTelaAutonomos>());
    // With a receipt no answer is scripted: the refusal is an error box, not a question.
    if (!withReceipt) {
        if (answer)
            m_boxes->answerYes();
        else
            m_boxes->answerNo();
    }
    w->BTExclui->click();
    QCOMPARE(m_boxes->texts(), QStringList{message});
    QCOMPARE(m_boxes->lastKind(), withReceipt ? u"error"_s : u"confirm"_s);
    QCOMPARE(m_boxes->shown().last().defaultNo, !withReceipt); // Enter alone deletes nothing
    // Only code 1 is counted for organizations, because the second organization stays in every
    // case.
    QCOMPARE(m_db->scalar(organization ? u"select count(*) from empresas where Codigo = 1"_s
                                       : u"select count(*) from autonomos"_s).toInt(), left);
    QCOMPARE(w->state(), RecordState::Browsing);
}

void TestRegisters::deleteNamesThePendingRow_data()
{
    QTest::addColumn<bool>("alter");
    QTest::addColumn<bool>("answer");
    // The stored names in name order, joined by commas, or empty when none remain.
    QTest::addColumn<QString>("left");
    // The new row was never stored, so deleting it leaves the stored row alone.
    QTest::newRow("new row, yes drops it") << false << true << u"ANA"_s;
    QTest::newRow("altered row, no") << true << false << u"ANA"_s;
    // Deleting an altered row removes the stored row behind it, whatever name the panel shows.
    QTest::newRow("altered row, yes") << true << true << QString();
}

// After a declined save the panel still shows the pending row: the delete
// confirmation names that row, not the stored one behind it.
void TestRegisters::deleteNamesThePendingRow()
{
    QFETCH(bool, alter);
    QFETCH(bool, answer);
    QFETCH(QString, left);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'ANA', '11144477735')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    if (alter) {
        w->BTAltera->click();
    } else {
        w->BTInclui->click();
        WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    }
    WidgetDriver::type(w->EDTNome, u"BETO"_s);
    m_boxes->answerNo();
    w->BTGrava->click();
    QVERIFY(w->PNEdicao->isVisible());
    // Scripts the answer to the delete question that follows.
    answer ? m_boxes->answerYes() : m_boxes->answerNo();
    w->BTExclui->click();
    // Both the new and the altered case name the pending name, not the stored one.
    QCOMPARE(m_boxes->last(), u"BETO\r\rConfirma a Exclusão do Autonomo ? "_s);
    QCOMPARE(m_db->scalar(u"select coalesce(group_concat(Nome order by Nome), '') from autonomos"_s).toString(), left);
    QCOMPARE(w->state(), RecordState::Browsing);
}

void TestRegisters::filterMatchesTypedTextLiterally()
{
    // The names defeat a pattern or a quoted fragment: as a LIKE pattern, A_L would also match
    // ANAXLUZ, 10% would also match ZE 100, and a quote would end a string literal.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES "
                                  "(1, 'JOAO D''AVILA'), (2, 'MARIA 10% DESCONTO'), (3, 'ANA_LUZ'), (4, 'ANAXLUZ'), (5, 'ZE 100')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    QCOMPARE(w->Autonomos->recordCount(), 5);
    const QList<std::pair<QString, QStringList>> cases = {
        {u"D'AV"_s, {u"JOAO D'AVILA"_s}},
        {u"10%"_s, {u"MARIA 10% DESCONTO"_s}},
        {u"A_L"_s, {u"ANA_LUZ"_s}},
        {u"' OR '1'='1"_s, {}},
    };
    for (const auto &[text, names] : cases) {
        w->BTFiltra->click();
        QVERIFY(w->EDTFiltro->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->EDTFiltro);
        // Typed in lower case; the check just after it confirms the edit turned it upper case.
        QTest::keyClicks(w->EDTFiltro, text.toLower());
        QCOMPARE(w->EDTFiltro->text(), text); // typed in upper case
        // Return applies the filter, and the box stays visible while it holds text.
        QTest::keyClick(w->EDTFiltro, Qt::Key_Return);
        const auto shown = [w] {
            QStringList got;
            for (int i = 0; i < w->Autonomos->recordCount(); ++i)
                got << w->Autonomos->value(i, u"Nome"_s).toString();
            return got;
        };
        // The injected text matches nothing, so the list comes back empty rather than whole.
        QTRY_COMPARE(shown(), names);
        QVERIFY(w->EDTFiltro->isVisible());
    }
    // Entering the box empties it; leaving it empty shows every row and hides it.
    w->BTFiltra->click();
    QCOMPARE(w->EDTFiltro->text(), QString());
    QTest::keyClick(w->EDTFiltro, Qt::Key_Return);
    QTRY_COMPARE(w->Autonomos->recordCount(), 5);
    QVERIFY(!w->EDTFiltro->isVisible());
}

void TestRegisters::failedInclusionGetsAFreshCode()
{
    // The server refuses one name, as it might refuse any row.
    QVERIFY_DB(*m_db, m_db->exec(u"DELIMITER //\nCREATE TRIGGER recusa BEFORE INSERT ON empresas FOR EACH ROW "
                                  "BEGIN IF NEW.Empresa = 'RECUSADA' THEN SIGNAL SQLSTATE '45000' "
                                  "SET MESSAGE_TEXT = 'recusada'; END IF; END//"_s));
    auto *w = openWindow<TTelaEmpresas>();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"11222333000181"_s);
    WidgetDriver::type(w->EDTNome, u"RECUSADA"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    // The failure box adds the server's message after the fixed explanation.
    QCOMPARE(m_boxes->last(),
             u"Não Foi Possível Efetivar a Inclusão da Organização\r\rO banco de dados recusou a operação.\rrecusada"_s);
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(w->PNEdicao->isVisible());
    // The refused insert leaves no code in the current row, so the next attempt has to read one
    // afresh.
    QVERIFY(w->Empresas->value(u"Codigo"_s).isNull());
    // Taken up again with "Alterar" and refused again: still an inclusion.
    w->BTAltera->click();
    m_boxes->clear();
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(),
             u"Não Foi Possível Efetivar a Inclusão da Organização\r\rO banco de dados recusou a operação.\rrecusada"_s);
    m_boxes->clear();

    // Meanwhile another station takes code 1; the next save reads a fresh highest code.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (1, 'OUTRA ESTACAO')"_s));
    w->BTAltera->click();
    WidgetDriver::type(w->EDTNome, u"ACEITA"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    // Only the confirmation appears: code 1, now taken, never clashes, and the row is given 2.
    QCOMPARE(m_boxes->count(), 1); // the confirmation
    QCOMPARE(m_boxes->lastKind(), u"confirm"_s);
    QCOMPARE(m_db->scalar(u"select Codigo from empresas where Empresa = 'ACEITA'"_s).toInt(), 2);
    QVERIFY(!w->PNEdicao->isVisible());
}

void TestRegisters::repeatedDocumentAsksFirst()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'JOSE DA SILVA', '52998224725');"
                                  "INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES (1, 'ALFA', '11222333000181')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    w->BTInclui->click();
    WidgetDriver::type(w->EDTCPF, u"52998224725"_s);
    WidgetDriver::type(w->EDTNome, u"MARIA"_s);
    // The duplicate CPF is asked about before anything else, and No stops the save before its own
    // confirmation.
    m_boxes->answerNo();
    w->BTGrava->click();
    QCOMPARE(m_boxes->texts(), QStringList{u"Já existe um autônomo com este CPF: JOSE DA SILVA. Gravar assim mesmo?"_s});
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 1);

    // Saving anyway: both rows stay and keep working.
    w->BTAltera->click();
    // Two Yes answers: the duplicate question, then the confirmation.
    m_boxes->answerYes();
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(), u"Confirma a Inclusão/Alteração do Autonomo ? "_s);
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos where CPF = '52998224725'"_s).toInt(), 2);
    // Altering one of them names the other, never itself.
    QVERIFY(w->Autonomos->locate(u"Nome"_s, u"MARIA"_s));
    m_boxes->clear();
    w->BTAltera->click();
    // Again two answers, for the duplicate question and the confirmation.
    m_boxes->answerYes();
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(m_boxes->texts().first(), u"Já existe um autônomo com este CPF: JOSE DA SILVA. Gravar assim mesmo?"_s);

    // The worker screen is deleted here, and openWindow then puts the organization screen in
    // m_window for cleanup.
    delete m_window;
    auto *e = openWindow<TTelaEmpresas>();
    e->BTInclui->click();
    WidgetDriver::type(e->EDTCPF, u"11222333000181"_s);
    WidgetDriver::type(e->EDTNome, u"BETA"_s);
    m_boxes->clear();
    m_boxes->answerNo();
    e->BTGrava->click();
    QCOMPARE(m_boxes->texts(), QStringList{u"Já existe uma organização com este CNPJ: ALFA. Gravar assim mesmo?"_s});
    QCOMPARE(m_db->scalar(u"select count(*) from empresas"_s).toInt(), 1);
}

void TestRegisters::anotherStationsChangeIsNotOverwritten()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, Valor) "
                                  "VALUES (1, 'ALFA', '11222333000181', 'RECIFE', 10)"_s));
    auto *first = openWindow<TTelaEmpresas>();
    // A second screen on the same table, whose rows were read before the first screen saves.
    auto *second = new TTelaEmpresas;
    second->show();
    QVERIFY(QTest::qWaitForWindowExposed(second));

    // Each window is activated before its buttons are used.
    first->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(first));
    first->BTAltera->click();
    WidgetDriver::type(first->EDTLocalidade, u"OLINDA"_s);
    m_boxes->answerYes();
    first->BTGrava->click();
    QCOMPARE(m_db->scalar(u"select Localidade from empresas"_s).toString(), u"OLINDA"_s);
    // And another station adds a row.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (2, 'BETA')"_s));

    // The second window read the row before that change.
    second->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(second));
    second->BTAltera->click();
    // Only Valor changes in the second window, yet the save is refused because the row it read has
    // changed since.
    WidgetDriver::type(second->EDTValorFixo, u"20,00"_s);
    m_boxes->answerYes();
    second->BTGrava->click();
    QVERIFY2(m_boxes->last().startsWith(u"Outra estação alterou ou excluiu este registro"_s), qPrintable(m_boxes->last()));
    QCOMPARE(m_boxes->lastKind(), u"error"_s);
    // Neither the second window's value nor its stale Localidade overwrote the first save.
    QCOMPARE(m_db->scalar(u"select concat(Localidade, '/', Valor) from empresas"_s).toString(), u"OLINDA/10.00"_s);
    QCOMPARE(second->state(), RecordState::Browsing);
    QVERIFY(!second->PNEdicao->isVisible());
    // The second window now shows the stored row.
    QCOMPARE(second->Empresas->asString(u"Localidade"_s), u"OLINDA"_s);
    // The list is read again after the conflict: the other station's row is in it.
    QCOMPARE(second->Empresas->recordCount(), 2);
    // Deleted here, because only the first window is in m_window for cleanup.
    delete second;
}

void TestRegisters::listThatFailedToRefreshRecovers()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'JOSE', '52998224725')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    // With the table renamed, the next read fails.
    QVERIFY_DB(*m_db, m_db->exec(u"RENAME TABLE autonomos TO autonomos_fora"_s));
    // The rows read before stay, the same one current, until a reading succeeds.
    QVERIFY(!w->Autonomos->refresh());
    QVERIFY(w->Autonomos->isStale());
    QCOMPARE(w->Autonomos->recordCount(), 1);
    QCOMPARE(w->Autonomos->value(u"Nome"_s), QVariant(u"JOSE"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"RENAME TABLE autonomos_fora TO autonomos"_s));
    // The next action reads the list again instead of answering that it is closed.
    w->BTInclui->click();
    // No box: once the table is back, the action rereads the list without a word.
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(w->state(), RecordState::Including);
    QCOMPARE(w->Autonomos->recordCount(), 1);
    QVERIFY(!w->Autonomos->isStale());
}

// The detail lines of a laid-out list, each as its texts joined by "|".
void TestRegisters::listReportHasAllRowsInNameOrder()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF, INSS, ISSNumero) VALUES "
                                  "(1, 'ZELIA', '52998224725', '123', NULL), (2, 'ABEL', '11144477735', NULL, '99'),"
                                  "(3, 'MARIA', NULL, NULL, NULL)"_s));
    auto *w = openWindow<TTelaAutonomos>();
    // The grid shows one row only.
    w->BTFiltra->click();
    QTest::keyClicks(w->EDTFiltro, u"ZE"_s);
    QTest::keyClick(w->EDTFiltro, Qt::Key_Return);
    QTRY_COMPARE(w->Autonomos->recordCount(), 1);
    // A row stored elsewhere after the window opened is listed too.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES (4, 'BRUNA')"_s));

    ReportDocument shown;
    std::pair<RecordState, QString> during;
    // The runner takes the preview's place: it copies the document and, after 120 ms, records the
    // state and toolbar while printing is under way.
    ReportPreview::setRunner([&](const ReportDocument &doc, QWidget *) {
        shown = doc;
        QTest::qWait(120);
        during = {w->state(), visibleButtons(w)};
        return 0;
    });
    w->BTImprime->click();
    ReportPreview::setRunner({});
    // While printing the toolbar is 1110010, the print button itself hidden.
    QCOMPARE(during, std::pair(RecordState::Printing, u"1110010"_s));
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(shown.pageCount(), 1);
    QCOMPARE(shown.orientation, QPageLayout::Portrait);
    QVERIFY(shown.find(u"Relação de Autonomos"_s).isValid());
    QVERIFY(shown.find(u"TOLVERA - Sistema de Controle e Emissão de RPAs"_s).isValid());
    QVERIFY(shown.find(u"Página 1 de 1"_s).isValid());
    // The list rereads the whole table in name order, ignoring the grid's filter and including the
    // row added later. Each line is code, name, masked CPF, INSS and ISSNumero, blank where null,
    // as in 4|BRUNA|||.
    QCOMPARE(ReportLines::detail(shown), (QStringList{u"2|ABEL|111.444.777-35||99"_s, u"4|BRUNA|||"_s,
                                               u"3|MARIA|||"_s, u"1|ZELIA|529.982.247-25|123|"_s}));
    QCOMPARE(w->Autonomos->recordCount(), 1); // the grid keeps its filter
}

void TestRegisters::organizationListTicksOnlyExempt()
{
    // The exempt flag is given as S, s, F and NULL on four rows.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, IsentaINSS) VALUES "
                                  "(1, 'DELTA', '11222333000181', 'S'), (2, 'ALFA', NULL, 's'), (3, 'CAPA', NULL, 'F'),"
                                  "(4, 'BETA', NULL, NULL)"_s));
    auto *w = openWindow<TTelaEmpresas>();
    ReportDocument shown;
    ReportPreview::setRunner([&](const ReportDocument &doc, QWidget *) {
        shown = doc;
        return 0;
    });
    w->BTImprime->click();
    ReportPreview::setRunner({});
    QVERIFY(shown.find(u"Relação de Empresas"_s).isValid());
    QVERIFY(shown.find(u"Isenta INSS"_s).isValid());
    QList<bool> ticks;
    const QStringList lines = ReportLines::detail(shown, &ticks);
    QCOMPARE(lines.size(), 4);
    // With a null CNPJ, the line still starts with code and name.
    QVERIFY(lines.at(0).startsWith(u"2|ALFA|"_s));
    QCOMPARE(lines.at(3), u"1|DELTA|11.222.333/0001-81"_s);
    QCOMPARE(ticks, (QList<bool>{false, false, false, true})); // ALFA "s", BETA null, CAPA "F", DELTA "S"
    // RelEmp is no longer open once printing returns.
    QVERIFY(!w->RelEmp->isOpen());
}

// The indicator column stays narrow however many rows there are: it marks the
// current row and writes no row numbers that it would have to cut.
void TestRegisters::rowIndicatorMarksTheCurrentRow()
{
    QString values;
    for (int i = 1; i <= 15; ++i)
        values += u"%1(%2, 'NOME %3')"_s.arg(i > 1 ? u","_s : QString()).arg(i).arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES "_s + values));
    auto *w = openWindow<TTelaAutonomos>();
    w->resize(683, 469);
    QHeaderView *rows = w->DBGrid->verticalHeader();
    QCOMPARE(rows->width(), 12);
    // Counts pixels darker than grey level 90 inside a row's section, one pixel in from every edge
    // so borders are left out. More than zero means the row carries a mark.
    const auto marked = [rows](int row) {
        const QImage shot = rows->viewport()->grab().toImage();
        const int top = rows->sectionViewportPosition(row);
        int dark = 0;
        for (int y = top + 1; y < top + rows->sectionSize(row) - 1; ++y)
            for (int x = 1; x < shot.width() - 1; ++x)
                if (qGray(shot.pixel(x, y)) < 90)
                    ++dark;
        return dark;
    };
    QTRY_VERIFY(marked(0) > 0);
    QCOMPARE(marked(11), 0);
    // Seeking row 11 moves the mark there and clears it from row 0.
    w->Autonomos->seek(11);
    QTRY_VERIFY(marked(11) > 0);
    QCOMPARE(marked(0), 0);
    QCOMPARE(marked(9), 0);
}

// A window made smaller than its panel (tiled, dragged) scrolls the panel; the
// field being typed in is brought into sight.
void TestRegisters::panelScrollsInASmallWindow()
{
    auto *w = openWindow<TTelaAutonomos>();
    w->BTInclui->click();
    const QRect own = w->panelArea();
    QCOMPARE(own.size(), w->PNEdicao->size()); // room enough: nothing scrolls
    // 400 by 260 is smaller than the panel, so the area has to scroll.
    w->resize(400, 260);
    // The scroll area that holds the panel, two levels up.
    auto *area = w->PNEdicao->parentWidget()->parentWidget();
    QTRY_VERIFY(area->geometry().right() < w->width());
    // The area ends above the status bar, so no part of it is hidden behind that bar.
    QVERIFY(area->geometry().bottom() < w->StatusBar1->geometry().top());
    const auto bars = area->findChildren<QScrollBar *>();
    QTRY_VERIFY(std::any_of(bars.cbegin(), bars.cend(), [](QScrollBar *b) { return b->isVisible(); }));
    w->EDTServicoFixo->setFocus(Qt::TabFocusReason);
    // Where the typing goes: the start of the edit, whole in height.
    const QRect typing(w->EDTServicoFixo->mapTo(area, QPoint(0, 0)), QSize(40, w->EDTServicoFixo->height()));
    QVERIFY2(area->rect().contains(typing), "the focused field is out of sight");
    w->resize(683, 469);
    // Enlarged again, the area is back to the unscrolled size.
    QTRY_COMPARE(w->panelArea(), own);
}

// Every toolbar button has its key, named in its hint, and the key works where the
// focus is: in the list, and in a field of the panel that would use it for editing.
// Dependentes... (Alt+D, a mnemonic the offscreen platform does not deliver) on a worker
// being altered opens its dependants; a new worker has none yet.
void TestRegisters::dependantsOpenFromTheWorker()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'ZELIA', '52998224725')"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO dependentes (Autonomo, CPF, Nome, TipoDependente, DependenteIR) "
                                 "VALUES (1, '39053344705', 'ZECA', '03', 'S')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    w->DBGrid->setFocus();
    // Insert on the grid starts an inclusion; a worker not yet stored cannot have dependants.
    QTest::keyClick(w->DBGrid, Qt::Key_Insert);
    WidgetDriver::click(w->BTDependentes);
    QCOMPARE(m_boxes->lastKind(), u"error"_s);
    QCOMPARE(m_boxes->last(), u"Grave o Autonomo Antes de Informar os Dependentes"_s);
    // Ctrl+Z cancels the inclusion from wherever the focus is.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->state(), RecordState::Browsing);

    // F2 alters the stored worker, who has one dependant.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(w->state(), RecordState::Altering);
    QString title;
    int rows = -1;
    QTimer watch; // looks for the dialog once it is open, and closes it
    // The dialog blocks the click while it is open, so a timer firing every 20 ms from inside its
    // event loop reads the dialog and rejects it.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (auto *d = qobject_cast<DependantsDialog *>(QApplication::activeModalWidget())) {
            title = d->windowTitle();
            rows = d->GridDependentes->rowCount();
            d->reject();
        }
    });
    watch.start(20);
    WidgetDriver::click(w->BTDependentes);
    watch.stop();
    QCOMPARE(title, u"Dependentes de ZELIA"_s);
    QCOMPARE(rows, 1);
    // Closing the dialog leaves the worker still being altered.
    QCOMPARE(w->state(), RecordState::Altering);
}

void TestRegisters::keysDriveTheToolbar()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'ZELIA', '52998224725')"_s));
    auto *w = openWindow<TTelaAutonomos>();
    const QList<std::pair<QToolButton *, QString>> hints = {
        {w->BTInclui, u"Inlcui Registro (Insert)"_s},
        {w->BTAltera, u"Altera Registro Selecionado (F2)"_s},
        {w->BTExclui, u"Exclui Registro Selecionado (Ctrl+Delete)"_s},
        {w->BTDesiste, u"Desiste da Inclusão/Operação (Ctrl+Z)"_s},
        {w->BTGrava, u"Grava Dados (Ctrl+S)"_s},
        {w->BTImprime, u"Imprimir (Ctrl+P)"_s},
        {w->BTFiltra, u"Filtra Consulta (Ctrl+F)"_s}};
    // Each tooltip ends with the button's key in parentheses.
    for (const auto &[button, hint] : hints)
        QCOMPARE(button->toolTip(), hint);

    w->DBGrid->setFocus();
    QTest::keyClick(w->DBGrid, Qt::Key_Insert);
    QCOMPARE(w->state(), RecordState::Including);
    QCOMPARE(QApplication::focusWidget(), w->EDTCPF);
    WidgetDriver::type(w->EDTCPF, u"11144477735"_s);
    WidgetDriver::type(w->EDTNome, u"abel"_s);
    QTest::keyClick(w->EDTNome, Qt::Key_Z, Qt::ControlModifier); // not the field's undo
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(!w->PNEdicao->isVisible());

    // Insert works from whatever holds the focus after the cancel.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
    WidgetDriver::type(w->EDTCPF, u"11144477735"_s);
    WidgetDriver::type(w->EDTNome, u"abel"_s);
    m_boxes->answerYes();
    // Ctrl+S inside a field saves, and the name is stored upper-cased.
    QTest::keyClick(w->EDTNome, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_boxes->last(), u"Confirma a Inclusão/Alteração do Autonomo ? "_s);
    QCOMPARE(m_db->scalar(u"select Nome from autonomos where CPF = '11144477735'"_s).toString(), u"ABEL"_s);
    QCOMPARE(w->state(), RecordState::Browsing);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(w->state(), RecordState::Altering);
    WidgetDriver::type(w->EDTNome, u"abel lima"_s);
    m_boxes->answerYes();
    QTest::keyClick(w->EDTNome, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_db->scalar(u"select Nome from autonomos where CPF = '11144477735'"_s).toString(), u"ABEL LIMA"_s);

    // Another station adds a row: F5 reads the list again.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES (7, 'BRUNA')"_s));
    // Still 2 until F5 rereads the list.
    QCOMPARE(w->Autonomos->recordCount(), 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(w->Autonomos->recordCount(), 3);

    int printed = 0;
    // The comma expression counts the call, then returns 0.
    ReportPreview::setRunner([&](const ReportDocument &, QWidget *) { return ++printed, 0; });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    ReportPreview::setRunner({});
    QCOMPARE(printed, 1);

    QVERIFY(w->Autonomos->locate(u"Codigo"_s, 7));
    m_boxes->answerYes();
    // Ctrl+Delete asks about the current row, named first, and the Yes deletes it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY2(m_boxes->last().startsWith(u"BRUNA"_s), qPrintable(m_boxes->last()));
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos where Codigo = 7"_s).toInt(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(w->EDTFiltro->isVisible());
    QCOMPARE(QApplication::focusWidget(), w->EDTFiltro);
    // While the panel is up, the list's keys do nothing.
    w->DBGrid->setFocus();
    // Insert in the grid opens the panel for an inclusion, so the keys after it find the panel up.
    QTest::keyClick(w->DBGrid, Qt::Key_Insert);
    QCOMPARE(w->state(), RecordState::Including);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    // Neither the delete nor the alter key changed the state.
    QCOMPARE(w->state(), RecordState::Including);
}

// QTEST_MAIN creates the QApplication these widget tests need before running the slots.
QTEST_MAIN(TestRegisters)
#include "tst_registers.moc"
