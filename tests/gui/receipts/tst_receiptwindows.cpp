/*
 * Drives the three receipt windows through key and mouse events against the test database:
 * TTelaMovimentoAutonomo for mode A, TTelaMovimentoEmpresa for O and TTelaMovMulti for any other
 * text. init creates the fixture database, the message queue and a KeyNavigator, and routes
 * ReportPreview through a runner that only collects each document; cleanup deletes the open window
 * and clears the runner. openWindow loads SampleReceipts' worked example for the mode, replaces
 * any window still open and waits for it to become active. enter then walks the panel field by
 * field with Tab, so tests check both the focus order and the amounts that the field exits
 * compute.
 */
#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "core/money/money.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbdateedit.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dblookupcombo.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/receipts/telamovimentoautonomo.h"
#include "gui/receipts/telamovimentoempresa.h"
#include "gui/receipts/telamovmulti.h"
#include "gui/reports/reportpreview.h"
#include "gui/controls/keynavigator.h"
#include "samplereceipts.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The three receipt windows driven as a user would, offscreen, against the real server.
class TestReceiptWindows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keyboardEntry_data();
    void keyboardEntry();
    void multiOrganizationIsPicked();
    void windowShowsItsModeAndWorker();
    void saveCheckFocusesItsControl();
    void impossibleDateKeepsTheFocus();
    void cloneFromTheGridMenu();
    void keepLastCheckBox();
    void leavingTheOrganizationSetsThePlace();
    void leavingTheWorkerSetsTheInssBase();
    void currentOrganizationCheckBox();
    void nameFilterIsLiteral();
    void printsTheReceiptsOwnRows();
    void keysDriveTheWindow();
    void savedReceiptFarAwayStandsAmongItsNeighbours();
    void tabLeavesTheGridForTheCheckBoxes_data();
    void tabLeavesTheGridForTheCheckBoxes();

private:
    // The window of the mode; the worked example's rows first unless asked not to.
    ReceiptScreen *openWindow(const QString &configuracao, bool withRows = true);
    // Types the first letters of a row into a selector, as a person picks one.
    void pick(QWidget *selector, const QString &text);
    // The defaults make up the worked example; callers give the date and the party and leave the
    // rest, so {u"10052000"_s} changes only the date.
    struct Entry
    {
        QString date = u"10052013"_s;
        QString party = u"ALFA"_s; // the organization in mode A, the worker otherwise
        QString service = u"CONSULTORIA"_s;
        QString place = u"CAMPINAS"_s;
        QString project = u"P1"_s;
        // A gross of 2800 gives the amounts keyboardEntry checks: ISS 140,00 (5%), INSS 308,00
        // (11%), IRPF 46,65, and net 2800 − 140 − 308 − 46,65 = 2.305,35.
        QString bruto = u"2800"_s;
    };
    // Include, then fill the panel field by field with the tab key, as far as the
    // alimony field (which has the focus at the end).
    void enter(ReceiptScreen *w, const Entry &e);
    void leave(QWidget *field);
    QString stored(int numero, const QString &columns);

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_boxes;
    std::unique_ptr<KeyNavigator> m_keys;
    // Every document sent to ReportPreview by the current test, in order.
    QList<ReportDocument> m_previewed;
    // The one open window; openWindow replaces it and cleanup deletes it.
    ReceiptScreen *m_window = nullptr;
};

void TestReceiptWindows::init()
{
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    m_boxes = std::make_unique<ScriptedMessages>();
    m_keys = std::make_unique<KeyNavigator>();
    m_previewed.clear();
    // The runner collects each document and returns 0 without showing a preview; it captures this,
    // so cleanup clears it.
    ReportPreview::setRunner([this](const ReportDocument &doc, QWidget *) {
        m_previewed << doc;
        return 0;
    });
}

void TestReceiptWindows::cleanup()
{
    delete m_window;
    m_window = nullptr;
    ReportPreview::setRunner({});
    m_keys.reset();
    m_boxes.reset();
    m_db.reset();
}

ReceiptScreen *TestReceiptWindows::openWindow(const QString &configuracao, bool withRows)
{
    // qFatal is used rather than QVERIFY, because QVERIFY cannot return from a function that
    // returns a pointer.
    if (withRows && !m_db->exec(SampleReceipts::workedExampleSql(configuracao)))
        qFatal("%s", qPrintable(m_db->error()));
    // The previous window is deleted first, so one test can open several modes in turn.
    delete m_window;
    ReceiptScreen *w = nullptr;
    // A and O pick their own window classes; any other text, such as M, opens TTelaMovMulti.
    if (configuracao == u"A")
        w = new TTelaMovimentoAutonomo;
    else if (configuracao == u"O")
        w = new TTelaMovimentoEmpresa;
    else
        w = new TTelaMovMulti;
    m_window = w;
    w->show();
    // Only a warning is given: the focus checks that follow fail instead.
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
    // The buttons are brought in line with the rows just read, before any click.
    w->updateButtons();
    return w;
}

void TestReceiptWindows::pick(QWidget *selector, const QString &text)
{
    // Letters typed within the keyboard interval add to the search: wait it out.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    if (!selector->hasFocus())
        selector->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(selector, text);
}

void TestReceiptWindows::leave(QWidget *field)
{
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::qWait(10); // the exit runs once the focus has settled
}

void TestReceiptWindows::enter(ReceiptScreen *w, const Entry &e)
{
    // Include puts the focus on the date, where typing starts.
    w->BTInclui->click();
    QCOMPARE(QApplication::focusWidget(), w->EDTData);
    WidgetDriver::type(w->EDTData, e.date);
    leave(w->EDTData);
    // The party selector depends on the mode: the worker's selector when the mode chooses the
    // worker, otherwise the organization's.
    QWidget *party = w->mode().choosesAutonomo ? static_cast<QWidget *>(w->EDTAutonomo) : w->EDTEmpresa;
    QCOMPARE(QApplication::focusWidget(), party);
    pick(party, e.party);
    leave(party);
    QCOMPARE(QApplication::focusWidget(), w->EDTServico);
    QTest::keyClicks(w->EDTServico, e.service);
    leave(w->EDTServico);
    WidgetDriver::type(w->EDTLocalidade, e.place);
    leave(w->EDTLocalidade);
    QTest::keyClicks(w->EDTProjeto, e.project);
    leave(w->EDTProjeto);
    // From here on the focus moves only after the exits have run, so QTRY waits for it.
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTBruto);
    QTest::keyClicks(w->EDTBruto, e.bruto);
    leave(w->EDTBruto);
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTINSSRecolhido);
    // INSS collected is left as computed, and Tab moves on to alimony.
    leave(w->EDTINSSRecolhido);
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTPensao);
}

QString TestReceiptWindows::stored(int numero, const QString &columns)
{
    // concat_ws joins the named columns with '/'; for example, "Liquido" for receipt 1 gives
    // "2305.35" in the server's decimal form.
    return m_db->scalar(u"select concat_ws('/', %1) from movimento where Numero = %2"_s.arg(columns).arg(numero))
        .toString();
}

void TestReceiptWindows::keyboardEntry_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("party");
    QTest::newRow("A") << u"A"_s << u"ALFA"_s;
    QTest::newRow("O") << u"O"_s << u"JOAO"_s;
    QTest::newRow("M") << u"M"_s << u"JOAO"_s;
}

// The panel filled with the keyboard: the focus order, the amounts computed on
// the way shown in their edits, Enter on the alimony saving, the list showing it.
void TestReceiptWindows::keyboardEntry()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, party);
    ReceiptScreen *w = openWindow(configuracao);

    enter(w, {u"10052013"_s, party});
    QCOMPARE(w->EDTISS->text(), u"140,00"_s);
    QCOMPARE(w->EDTINSS->text(), u"308,00"_s);
    QCOMPARE(w->EDTIRPF->text(), u"46,65"_s);
    QCOMPARE(w->EDTLiquido->text(), u"2.305,35"_s);
    QCOMPARE(w->EDTAdiantamentos->text(), u"0,00"_s);
    // Answers in order: Yes to saving, and in mode A a No to the print question that follows.
    m_boxes->answerYes();
    if (configuracao == u"A")
        m_boxes->answerNo(); // "Deseja Imprimir o Recibo ? "
    QTest::keyClick(w->EDTPensao, Qt::Key_Return); // Enter moves on, and so saves
    // The panel hides once the receipt is saved; on failure, the texts of the boxes shown are
    // printed.
    QTRY_VERIFY2(!w->PNEdicao->isVisible(), qPrintable(m_boxes->texts().join(u" | "_s)));
    QCOMPARE(stored(1, u"Liquido"_s), u"2305.35"_s);
    // Row 0 shows receipt 1, and its column 4 shows the net in display format.
    QCOMPARE(w->DBGrid->model()->index(0, 0).data().toString(), u"1"_s);
    QCOMPARE(w->DBGrid->model()->index(0, 4).data().toString(), u"2.305,35"_s);
}

void TestReceiptWindows::multiOrganizationIsPicked()
{
    // Mode M's organization selector, reached with the mouse, writes the receipt's.
    ReceiptScreen *w = openWindow(u"M"_s);
    w->BTInclui->click();
    pick(w->EDTEmpresa, u"BETA"_s);
    // The pick writes organization code 2 into the receipt row.
    QCOMPARE(w->Movimento->asInt(u"Empresa"_s), 2);
}

void TestReceiptWindows::windowShowsItsModeAndWorker()
{
    ReceiptScreen *a = openWindow(u"A"_s);
    QCOMPARE(a->windowTitle(), u" TOLVERA - [ Movimentação de RPAs - Autonomo JOAO DA SILVA ]"_s);
    QVERIFY(a->EDTAtual && a->EDTDireto && a->EDTManter && a->ClonarRecibo1);
    QCOMPARE(a->EDTAtual->text(), u"Filtrar Atual"_s);
    QCOMPARE(a->DBGrid->model()->headerData(2, Qt::Horizontal).toString(), u"Organização / Empresa"_s);
    a->BTInclui->click();
    QVERIFY(a->EDTISS->isReadOnly());
    QCOMPARE(a->EDTISS->focusPolicy(), Qt::NoFocus);
    // The computed ISS is read-only, unreachable by Tab, and shown on a light yellow base.
    QCOMPARE(a->EDTISS->palette().color(QPalette::Base), QColor(255, 255, 192));
    // The coloured captions stand inside their group's frame, clear of its top line.
    for (QWidget *amount : {static_cast<QWidget *>(a->EDTINSSRecolhido), static_cast<QWidget *>(a->EDTIRPF)}) {
        auto *group = qobject_cast<QGroupBox *>(amount->parentWidget());
        QVERIFY(group);
        // The frame's top line as drawn: the first dark row at the right of the title.
        const QImage drawn = group->grab().toImage();
        int line = -1;
        // Scans a column 10 pixels from the right edge, clear of the title, for the first pixel
        // darker than lightness 225.
        for (int y = 0; y < drawn.height() && line < 0; ++y)
            if (drawn.pixelColor(drawn.width() - 10, y).lightness() < 225)
                line = y;
        // The line must lie below the top row; otherwise the scan found nothing.
        QVERIFY(line > 0);
        const QRect frame(0, line, group->width(), group->height() - line);
        for (auto *label : group->findChildren<QLabel *>()) {
            // Only the label whose buddy is this amount is checked against the line.
            if (label->buddy() == amount)
                QVERIFY2(label->geometry().top() > frame.top() + 1,
                         qPrintable(u"%1 at %2, frame line at %3"_s.arg(label->text()).arg(label->y()).arg(frame.top())));
        }
        QVERIFY(amount->geometry().bottom() < frame.bottom());
    }
    // false because the worked example was already inserted by this test's first openWindow.
    ReceiptScreen *o = openWindow(u"O"_s, false);
    QCOMPARE(o->windowTitle(), u" TOLVERA - [ Movimentação de RPAs - Organização ]"_s);
    // Mode O has no current, direct or clone controls and no organization selector, but it keeps
    // the keep-last box.
    QVERIFY(!o->EDTAtual && !o->EDTDireto && !o->ClonarRecibo1 && o->EDTManter && !o->EDTEmpresa);
    QCOMPARE(o->DBGrid->model()->headerData(2, Qt::Horizontal).toString(), u"Autonomo"_s);
    ReceiptScreen *m = openWindow(u"M"_s, false);
    QCOMPARE(m->windowTitle(), u" TOLVERA - [ Movimentação de RPAs - MULTI ]"_s);
    QCOMPARE(m->EDTEmpresa->focusPolicy(), Qt::ClickFocus); // reached with the mouse only
    // The panel's place is fixed, so a scrolled or moved layout fails the comparison.
    QCOMPARE(m->panelArea(), QRect(97, 60, 539, 374)); // its own place, nothing scrolled
}

void TestReceiptWindows::saveCheckFocusesItsControl()
{
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTInclui->click();
    WidgetDriver::type(w->EDTBruto, u"-100"_s); // the gross edit takes a negative
    w->BTGrava->click();
    // Only the first failed check is reported: the missing organization.
    QCOMPARE(m_boxes->texts(), QStringList{u"Voce Esqueceu de Informar a Organização/Empresa"_s});
    QCOMPARE(w->lbStatus->text(), QString()); // no "Gravando Dados..." left behind
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTEmpresa);
    QVERIFY(w->PNEdicao->isVisible());
    // -100 stays in the row as -10000 cents after the refused save.
    QCOMPARE(Money::fromVariant(w->Movimento->value(u"Bruto"_s)).cents(), -10000);
}

void TestReceiptWindows::impossibleDateKeepsTheFocus()
{
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTInclui->click();
    // 31/02/2024 does not exist; the refusal box appears once the Tab exit runs.
    WidgetDriver::type(w->EDTData, u"31022024"_s);
    leave(w->EDTData);
    QTRY_COMPARE(m_boxes->texts(), QStringList{DBDateEdit::refusal});
    QCOMPARE(QApplication::focusWidget(), w->EDTData);
    // The refused date is not written to the row.
    QVERIFY(!w->Movimento->value(u"Data"_s).toDate().isValid());
    // 29/02/2024 exists in the leap year and is accepted.
    WidgetDriver::type(w->EDTData, u"29022024"_s);
    QCOMPARE(w->Movimento->value(u"Data"_s).toDate(), QDate(2024, 2, 29));
}

void TestReceiptWindows::cloneFromTheGridMenu()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto) VALUES (4, 1, 2, '2023-01-31', 'AULA', 'SANTOS', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    m_boxes->answerYes();
    w->ClonarRecibo1->trigger();
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(w->PNEdicao->isVisible());
    // Both clone checks expect a date thirty days later: 31/01/2023 gives 02/03/2023 here, and
    // 10/05/2013 gives 09/06/2013 in keysDriveTheWindow.
    QCOMPARE(w->EDTData->displayText(), u"02/03/2023"_s);
    QCOMPARE(w->EDTServico->text(), u"AULA"_s);
}

void TestReceiptWindows::keepLastCheckBox()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto) VALUES (3, 2, 2, '2013-05-02', 'AULA', 'SANTOS', 1000)"_s));
    ReceiptScreen *o = openWindow(u"O"_s);
    o->BTInclui->click();
    // Without the box ticked, a new receipt starts with an empty service.
    QCOMPARE(o->EDTServico->text(), QString());
    o->BTDesiste->click();
    o->EDTManter->click();
    o->BTInclui->click();
    // With the box ticked, the new receipt takes AULA from the existing one.
    QCOMPARE(o->EDTServico->text(), u"AULA"_s);
}

void TestReceiptWindows::leavingTheOrganizationSetsThePlace()
{
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTInclui->click();
    WidgetDriver::type(w->EDTLocalidade, u"JUNDIAI"_s);
    QVERIFY(w->Movimento->setValue(u"Empresa"_s, 1)); // what a pick writes (keyboardEntry picks)
    w->EDTEmpresa->setFocus(Qt::OtherFocusReason);
    leave(w->EDTEmpresa);
    // Leaving the organization replaces the typed JUNDIAI with organization 1's place, CAMPINAS.
    QCOMPARE(w->EDTLocalidade->text(), u"CAMPINAS"_s);
}

void TestReceiptWindows::leavingTheWorkerSetsTheInssBase()
{
    ReceiptScreen *w = openWindow(u"O"_s);
    // Set after the window opened, so the value must be read when the worker field is left.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 300 WHERE Codigo = 2"_s));
    w->BTInclui->click();
    QVERIFY(w->Movimento->setValue(u"Autonomo"_s, 2));
    w->EDTAutonomo->setFocus(Qt::OtherFocusReason);
    leave(w->EDTAutonomo);
    QCOMPARE(w->EDTINSSRecolhido->text(), u"300,00"_s);
}

void TestReceiptWindows::currentOrganizationCheckBox()
{
    // Receipts 1 and 3 belong to organization 1, and receipt 2 to organization 2.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) VALUES "
                                 u"(1, 1, 1, '2013-05-02', 1000), (2, 1, 2, '2013-05-03', 1000), "
                                 u"(3, 1, 1, '2013-05-04', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    QVERIFY(w->Movimento->locate(u"Numero"_s, 3));
    w->EDTAtual->click();
    QVERIFY(w->EDTAtual->isChecked());
    // Filtering on receipt 3's organization leaves receipts 1 and 3 and keeps 3 as the current
    // row.
    QCOMPARE(w->Movimento->recordCount(), 2);
    QCOMPARE(w->Movimento->asInt(u"Numero"_s), 3);
    // Not while a receipt is in the panel.
    w->BTInclui->click();
    // The box is locked while the panel is open and unlocked on giving up.
    QVERIFY(!w->EDTAtual->isEnabled());
    w->BTDesiste->click();
    QVERIFY(w->EDTAtual->isEnabled());
    w->EDTAtual->click();
    QVERIFY(!w->EDTAtual->isChecked());
    QCOMPARE(w->Movimento->recordCount(), 3);
}

void TestReceiptWindows::nameFilterIsLiteral()
{
    // The name holds a quote and a percent sign, both special in SQL text and LIKE patterns; the
    // filter must match them as typed.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (3, 'D''AVILA 100% LTDA');"
                                 u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) VALUES "
                                 u"(1, 1, 1, '2013-05-02', 1000), (2, 1, 2, '2013-05-03', 1000), "
                                 u"(3, 1, 3, '2013-05-04', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTFiltra->click();
    QTest::keyClicks(w->EDTFiltro, u"d'avila 100%"_s);
    // Moving the focus to the grid applies the filter.
    w->DBGrid->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(w->Movimento->recordCount(), 1);
    QCOMPARE(w->Movimento->asInt(u"Numero"_s), 3);
    w->EDTFiltro->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w->EDTFiltro, u"ZZZ"_s);
    w->DBGrid->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(w->Movimento->recordCount(), 0);
    w->EDTFiltro->setFocus(Qt::OtherFocusReason); // entering clears it
    w->DBGrid->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(w->Movimento->recordCount(), 3);
    // The cleared filter field hides again.
    QVERIFY(!w->EDTFiltro->isVisible());
}

void TestReceiptWindows::printsTheReceiptsOwnRows()
{
    // Mode O prints from the receipt's own organization, also when it is not the
    // lowest-code one.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto, Liquido) VALUES (1, 2, 2, '2013-05-02', 'AULA', 'SANTOS', 1000, 950)"_s));
    ReceiptScreen *w = openWindow(u"O"_s);
    w->BTImprime->click();
    QCOMPARE(m_previewed.size(), 1);
    QVERIFY(m_previewed.first().find(u"BETA COMERCIO"_s).isValid());
    QVERIFY(m_previewed.first().find(u"MARIA SOUZA"_s).isValid());
    // The lowest-code organization, ALFA, must not appear.
    QVERIFY(!m_previewed.first().find(u"ALFA SERVICOS"_s).isValid());
    // Mode A offers the print after the save.
    ReceiptScreen *a = openWindow(u"A"_s, false);
    enter(a, {u"10052013"_s, u"ALFA"_s});
    // Yes to saving and Yes to printing; a Tab out of alimony saves just as Enter does.
    m_boxes->answerYes();
    m_boxes->answerYes();
    leave(a->EDTPensao);
    QTRY_COMPARE(m_previewed.size(), 2);
    QVERIFY(m_previewed.last().find(u"2.305,35"_s).isValid());
    QVERIFY(m_previewed.last().find(u"ALFA SERVICOS"_s).isValid());
}

// The toolbar's keys and the clone's, through real key events where the focus is.
void TestReceiptWindows::keysDriveTheWindow()
{
    ReceiptScreen *w = openWindow(u"A"_s);
    QCOMPARE(w->BTInclui->toolTip(), u"Inlcui Registro (Insert)"_s);
    QCOMPARE(w->ClonarRecibo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(QApplication::focusWidget(), w->DBGrid); // the keys work from the start
    // Insert starts including and puts the focus on the date.
    QTest::keyClick(w->DBGrid, Qt::Key_Insert);
    QCOMPARE(w->receipts()->state(), RecordState::Including);
    QCOMPARE(QApplication::focusWidget(), w->EDTData);
    // Ctrl+Z gives up and hides the panel.
    QTest::keyClick(w->EDTData, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->receipts()->state(), RecordState::Browsing);
    QVERIFY(!w->PNEdicao->isVisible());

    enter(w, {});
    m_boxes->answerYes();
    m_boxes->answerNo(); // "Deseja Imprimir o Recibo ? "
    // Ctrl+S saves from the alimony field.
    QTest::keyClick(w->EDTPensao, Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY2(!w->PNEdicao->isVisible(), qPrintable(m_boxes->texts().join(u" | "_s)));
    QCOMPARE(stored(1, u"Liquido"_s), u"2305.35"_s);

    // F2 starts altering the current receipt, and Ctrl+Z gives that up again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QCOMPARE(w->receipts()->state(), RecordState::Altering);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w->receipts()->state(), RecordState::Browsing);

    m_boxes->answerYes();
    // Ctrl+D clones after a confirmation, with the date moved thirty days on.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_D, Qt::ControlModifier);
    QVERIFY2(m_boxes->last().endsWith(u"Confirma a Clonagem deste Recibo ? "_s), qPrintable(m_boxes->last()));
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(w->EDTData->displayText(), u"09/06/2013"_s);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!w->PNEdicao->isVisible());

    // Ctrl+P previews the current receipt, the one just saved.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(m_previewed.size(), 1);
    QVERIFY(m_previewed.first().find(u"2.305,35"_s).isValid());

    // Another station's receipt: F5 reads the list again.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto) VALUES (9, 1, 2, '2013-05-20', 'AULA', 'SANTOS', 1000)"_s));
    // The list still holds only the one receipt it read.
    QCOMPARE(w->Movimento->recordCount(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    QCOMPARE(w->Movimento->recordCount(), 2);

    QVERIFY(w->Movimento->locate(u"Numero"_s, 9));
    m_boxes->answerYes();
    // Ctrl+Delete removes the located receipt 9 after a confirmation.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    QVERIFY2(m_boxes->last().endsWith(u"Confirma a Exclusão do Recibo ? "_s), qPrintable(m_boxes->last()));
    QCOMPARE(m_db->scalar(u"select count(*) from movimento where Numero = 9"_s).toInt(), 0);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), w->EDTFiltro);
}

// A receipt that sorts far beyond the rows read: the save answers with the list
// standing on it alone, and the list then reads a screen on each side of it (not
// a page below it, which a view asks for when its current row is the last).
void TestReceiptWindows::savedReceiptFarAwayStandsAmongItsNeighbours()
{
    // Inserts 600 receipts numbered 101 to 700, dated one per day from 02/01/2000, so the list
    // does not read them all at once.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto) SELECT 100 + seq, 1, 1, DATE'2000-01-01' + INTERVAL seq DAY, 'AULA', "
                                 u"'SANTOS', 1000 FROM seq_1_to_600"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    Query *m = w->Movimento;
    // Scrolled down the rows read, as a user looking at older receipts.
    w->DBGrid->verticalScrollBar()->setValue(50);
    QVERIFY(m->canFetchMore());
    // 10/05/2000 sorts deep among those rows, beyond what the list has read.
    enter(w, {u"10052000"_s});
    m_boxes->answerYes();
    m_boxes->answerNo(); // "Deseja Imprimir o Recibo ? "
    w->save();
    const int numero = m_db->scalar(u"select max(Numero) from movimento"_s).toInt();
    // Right after the save the list holds only the saved receipt and is still settling.
    QCOMPARE(m->recordCount(), 1);
    QCOMPARE(m->asInt(u"Numero"_s), numero);
    QVERIFY(m->isSettling());

    QTRY_VERIFY(!m->isSettling());
    QCOMPARE(m->asInt(u"Numero"_s), numero);
    // Once settled, it also holds the neighbours: more than two rows and fewer than 100.
    QVERIFY2(m->recordCount() > 2 && m->recordCount() < 100, qPrintable(QString::number(m->recordCount())));
    // The full order the list uses, by date and then by number, both descending, read directly
    // from the table.
    const QList<QVariant> order = [&] {
        QList<QVariant> codes;
        QSqlQuery q(m_db->db());
        q.exec(u"select Numero from movimento order by Data desc, Numero desc"_s);
        while (q.next())
            codes << q.value(0);
        return codes;
    }();
    const int at = int(order.indexOf(QVariant(numero)));
    const int row = m->currentRow();
    QVERIFY(row > 0);
    for (int i = 0; i < m->recordCount(); ++i)
        QCOMPARE(m->value(i, u"Numero"_s).toInt(), order.at(at - row + i).toInt());
    // The grid's current row follows the query's.
    QCOMPARE(w->DBGrid->currentIndex().row(), row);
}

void TestReceiptWindows::tabLeavesTheGridForTheCheckBoxes_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::newRow("A") << u"A"_s;
    QTest::newRow("O") << u"O"_s;
    QTest::newRow("M") << u"M"_s;
}

// Tab goes from the list to each check box of the toolbar and back; Space ticks one.
void TestReceiptWindows::tabLeavesTheGridForTheCheckBoxes()
{
    QFETCH(QString, configuracao);
    ReceiptScreen *w = openWindow(configuracao);
    QList<QWidget *> boxes;
    // Boxes a mode does not have are null and are left out; mode O keeps only EDTManter.
    for (QCheckBox *b : {w->EDTAtual, w->EDTManter, w->EDTDireto})
        if (b)
            boxes << b;
    w->DBGrid->setFocus();
    QList<QWidget *> reached;
    // One Tab per box plus one back to the grid: in mode O, two Tabs reach EDTManter and then the
    // grid.
    for (int i = 0; i <= boxes.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget();
    }
    QCOMPARE(reached, boxes + QList<QWidget *>{w->DBGrid});
    // From the grid, EDTManter's index plus one Tabs reach it: two in mode A, where EDTAtual comes
    // first.
    for (qsizetype i = 0; i <= boxes.indexOf(w->EDTManter); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->EDTManter);
    QTest::keyClick(w->EDTManter, Qt::Key_Space);
    // Space ticks the focused box.
    QVERIFY(w->EDTManter->isChecked());
}

QTEST_MAIN(TestReceiptWindows)
#include "tst_receiptwindows.moc"
