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
#include <QLabel>
#include <QLineEdit>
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

    void workedExamplesThroughTheWindow_data();
    void workedExamplesThroughTheWindow();
    void multiKeepsOrganizationsApart();
    void windowShowsItsModeAndWorker();
    void saveChecks_data();
    void saveChecks();
    void impossibleDateKeepsTheFocus();
    void cloneIsThirtyDaysLater_data();
    void cloneIsThirtyDaysLater();
    void keepLastData();
    void placeDefaultIncludingVersusAltering();
    void workerSelectorSetsTheInssBase();
    void deleteAsksOnce_data();
    void deleteAsksOnce();
    void currentOrganizationFilter();
    void nameFilterIsLiteral();
    void declinedSaveThenFieldExitKeepsOtherValues();
    void closingDuringInclusionDiscards();
    void printsTheReceiptsOwnRows();

private:
    // The window of the mode; the worked example's rows first unless asked not to.
    ReceiptScreen *openWindow(const QString &configuracao, bool withRows = true);
    // Types the first letters of a row into a selector, as a person picks one.
    void pick(QWidget *selector, const QString &text);
    struct Entry
    {
        QString date = u"10052013"_s;
        QString party = u"ALFA"_s; // the organization in mode A, the worker otherwise
        QString service = u"CONSULTORIA"_s;
        QString place = u"CAMPINAS"_s;
        QString project = u"P1"_s;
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
    QList<ReportDocument> m_previewed;
    ReceiptScreen *m_window = nullptr;
};

void TestReceiptWindows::init()
{
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    m_boxes = std::make_unique<ScriptedMessages>();
    m_keys = std::make_unique<KeyNavigator>();
    m_previewed.clear();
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
    if (withRows && !m_db->exec(SampleReceipts::workedExampleSql(configuracao)))
        qFatal("%s", qPrintable(m_db->error()));
    delete m_window;
    ReceiptScreen *w = nullptr;
    if (configuracao == u"A")
        w = new TTelaMovimentoAutonomo;
    else if (configuracao == u"O")
        w = new TTelaMovimentoEmpresa;
    else
        w = new TTelaMovMulti;
    m_window = w;
    w->show();
    if (!QTest::qWaitForWindowActive(w))
        qWarning("window not active");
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
    w->BTInclui->click();
    QCOMPARE(QApplication::focusWidget(), w->EDTData);
    WidgetDriver::type(w->EDTData, e.date);
    leave(w->EDTData);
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
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTBruto);
    QTest::keyClicks(w->EDTBruto, e.bruto);
    leave(w->EDTBruto);
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTINSSRecolhido);
    leave(w->EDTINSSRecolhido);
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTPensao);
}

QString TestReceiptWindows::stored(int numero, const QString &columns)
{
    return m_db->scalar(u"select concat_ws('/', %1) from movimento where Numero = %2"_s.arg(columns).arg(numero))
        .toString();
}

void TestReceiptWindows::workedExamplesThroughTheWindow_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("party");
    QTest::addColumn<QString>("inssEmpresa"); // of the two receipts; empty: none stored
    QTest::newRow("A") << u"A"_s << u"ALFA"_s << u"560.00 400.00"_s;
    QTest::newRow("O") << u"O"_s << u"JOAO"_s << u"560.00 400.00"_s;
    QTest::newRow("M") << u"M"_s << u"JOAO"_s << QString();
}

void TestReceiptWindows::workedExamplesThroughTheWindow()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, party);
    QFETCH(QString, inssEmpresa);
    ReceiptScreen *w = openWindow(configuracao);
    const bool a = configuracao == u"A";

    enter(w, {u"10052013"_s, party});
    // Leaving the gross amount computed the receipt on the screen.
    QCOMPARE(w->EDTISS->text(), u"140,00"_s);
    QCOMPARE(w->EDTINSS->text(), u"308,00"_s);
    QCOMPARE(w->EDTIRPF->text(), u"46,65"_s);
    QCOMPARE(w->EDTLiquido->text(), u"2.305,35"_s);
    QCOMPARE(w->EDTAdiantamentos->text(), u"0,00"_s);
    m_boxes->answerYes();
    if (a)
        m_boxes->answerNo(); // "Deseja Imprimir o Recibo ? "
    leave(w->EDTPensao); // leaving the alimony saves
    QTRY_VERIFY2(!w->PNEdicao->isVisible(), qPrintable(m_boxes->texts().join(u" | "_s)));
    QStringList expectedBoxes{u"Confirma a Inclusão/Alteração do Recibo ? "_s};
    if (a)
        expectedBoxes << u"Deseja Imprimir o Recibo ? "_s;
    QCOMPARE(m_boxes->texts(), expectedBoxes);
    QCOMPARE(stored(1, u"Data, Empresa, Autonomo, Localidade, Bruto, ISS, Adiantamentos, INSS, IRPF, Liquido"_s),
             u"2013-05-10/1/1/CAMPINAS/2800.00/140.00/0.00/308.00/46.65/2305.35"_s);
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(w->Movimento->asInt(u"Numero"_s), 1);

    m_boxes->clear();
    enter(w, {u"20052013"_s, party, u"CONSULTORIA II"_s, u"CAMPINAS"_s, u"P1"_s, u"2000"_s});
    m_boxes->answerYes();
    if (a)
        m_boxes->answerNo();
    QTest::keyClick(w->EDTPensao, Qt::Key_Return); // Enter moves on, and so saves
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    QCOMPARE(stored(2, u"Bruto, ISS, Adiantamentos, INSS, IRPF, Liquido"_s),
             u"2000.00/100.00/2800.00/132.00/326.10/1441.90"_s);
    QCOMPARE(m_db->scalar(u"select concat_ws(' ', min(INSSEmpresa), max(INSSEmpresa)) from movimento"_s).toString(),
             inssEmpresa.isEmpty() ? QString() : u"400.00 560.00"_s);
    // The newest receipt heads the list.
    QCOMPARE(w->DBGrid->model()->index(0, 0).data().toString(), u"2"_s);
    QCOMPARE(w->DBGrid->model()->index(0, 4).data().toString(), u"1.441,90"_s);
}

void TestReceiptWindows::multiKeepsOrganizationsApart()
{
    ReceiptScreen *w = openWindow(u"M"_s);
    enter(w, {u"10052013"_s, u"JOAO"_s});
    m_boxes->answerYes();
    leave(w->EDTPensao);
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    // The same worker in the same month for the other organization: a month of its own.
    w->BTInclui->click();
    QCOMPARE(w->Movimento->asInt(u"Empresa"_s), 1); // the organization of the receipt under the cursor
    pick(w->EDTEmpresa, u"BETA"_s);
    QCOMPARE(w->Movimento->asInt(u"Empresa"_s), 2);
    WidgetDriver::type(w->EDTData, u"20052013"_s);
    leave(w->EDTData);
    pick(w->EDTAutonomo, u"JOAO"_s);
    leave(w->EDTAutonomo);
    QTest::keyClicks(w->EDTServico, u"AULA"_s);
    WidgetDriver::type(w->EDTLocalidade, u"SANTOS"_s);
    WidgetDriver::type(w->EDTBruto, u"2800"_s);
    leave(w->EDTBruto);
    QTRY_COMPARE(w->EDTINSS->text(), u"308,00"_s);
    m_boxes->answerYes();
    w->BTGrava->click();
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    QCOMPARE(stored(2, u"Empresa, Adiantamentos, INSS, IRPF, Liquido"_s), u"2/0.00/308.00/46.65/2305.35"_s);
    QVERIFY(m_db->scalar(u"select INSSEmpresa from movimento where Numero = 2"_s).isNull());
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
    QCOMPARE(a->EDTISS->palette().color(QPalette::Base), QColor(255, 255, 192));
    QCOMPARE(a->Movimento->asInt(u"Autonomo"_s), 1);
    QCOMPARE(a->Movimento->value(u"Data"_s).toDate(), QDate::currentDate());
    ReceiptScreen *o = openWindow(u"O"_s, false);
    QCOMPARE(o->windowTitle(), u" TOLVERA - [ Movimentação de RPAs - Organização ]"_s);
    QVERIFY(!o->EDTAtual && !o->EDTDireto && !o->ClonarRecibo1 && o->EDTManter && !o->EDTEmpresa);
    QCOMPARE(o->DBGrid->model()->headerData(2, Qt::Horizontal).toString(), u"Autonomo"_s);
    ReceiptScreen *m = openWindow(u"M"_s, false);
    QCOMPARE(m->windowTitle(), u" TOLVERA - [ Movimentação de RPAs - MULTI ]"_s);
    QCOMPARE(m->EDTEmpresa->focusPolicy(), Qt::ClickFocus); // reached with the mouse only
    QCOMPARE(m->PNEdicao->geometry(), QRect(97, 60, 539, 374));
}

void TestReceiptWindows::saveChecks_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("clear"); // the field left empty or zero
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("A organization") << u"A"_s << u"Empresa"_s << u"Voce Esqueceu de Informar a Organização/Empresa"_s
                                    << u"EDTEmpresa"_s;
    QTest::newRow("A service") << u"A"_s << u"Servico"_s
                               << u"Voce Esqueceu de Informar a Descrição da Prestação do Serviço"_s << u"EDTServico"_s;
    QTest::newRow("A place") << u"A"_s << u"Localidade"_s
                             << u"Voce Esqueceu de Informar a Localidade da Prestação do Serviço"_s
                             << u"EDTLocalidade"_s;
    QTest::newRow("A gross 0") << u"A"_s << u"Bruto"_s << u"Voce Esqueceu de Informar o Valor da Prestação do Serviço"_s
                               << u"EDTBruto"_s;
    QTest::newRow("A date") << u"A"_s << u"Data"_s << u"Informe uma Data Válida para o Recibo"_s << u"EDTData"_s;
    QTest::newRow("O worker") << u"O"_s << u"Autonomo"_s << u"Voce Esqueceu de Informar o Autonomo"_s
                              << u"EDTAutonomo"_s;
    QTest::newRow("O gross 0, two blanks") << u"O"_s << u"Bruto"_s
                                           << u"Voce Esqueceu de Informar o  Valor da Prestação do Serviço"_s
                                           << u"EDTBruto"_s;
    QTest::newRow("O negative gross passes") << u"O"_s << u"negative"_s << QString() << QString();
}

void TestReceiptWindows::saveChecks()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, clear);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    ReceiptScreen *w = openWindow(configuracao);
    enter(w, {u"10052013"_s, configuracao == u"A" ? u"ALFA"_s : u"JOAO"_s});
    if (clear == u"Data") {
        WidgetDriver::type(w->EDTData, QString());
        QTest::keyClick(w->EDTData, Qt::Key_Backspace);
    } else if (clear == u"Bruto") {
        WidgetDriver::type(w->EDTBruto, u"0"_s);
    } else if (clear == u"negative") {
        WidgetDriver::type(w->EDTBruto, u"-100"_s);
    } else {
        w->Movimento->setValue(clear, clear == u"Empresa" || clear == u"Autonomo" ? QVariant(0) : QVariant());
    }
    if (message.isEmpty()) {
        m_boxes->answerYes();
        w->BTGrava->click();
        QCOMPARE(m_boxes->texts(), QStringList{u"Confirma a Inclusão/Alteração do Recibo ? "_s});
        QCOMPARE(stored(1, u"Bruto, ISS, INSS, Liquido"_s), u"-100.00/-5.00/0.00/-95.00"_s);
        return;
    }
    w->BTGrava->click();
    QCOMPARE(m_boxes->texts(), QStringList{message});
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), focus);
    QCOMPARE(w->state(), RecordState::Including);
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 0);
}

void TestReceiptWindows::impossibleDateKeepsTheFocus()
{
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTInclui->click();
    WidgetDriver::type(w->EDTData, u"31022024"_s);
    leave(w->EDTData);
    QTRY_COMPARE(m_boxes->texts(), QStringList{DBDateEdit::refusal});
    QCOMPARE(QApplication::focusWidget(), w->EDTData);
    QVERIFY(!w->Movimento->value(u"Data"_s).toDate().isValid());
    WidgetDriver::type(w->EDTData, u"29022024"_s);
    QCOMPARE(w->Movimento->value(u"Data"_s).toDate(), QDate(2024, 2, 29));
}

void TestReceiptWindows::cloneIsThirtyDaysLater_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("31 January") << QDate(2023, 1, 31) << QDate(2023, 3, 2);
    QTest::newRow("31 January, leap year") << QDate(2024, 1, 31) << QDate(2024, 3, 1);
}

void TestReceiptWindows::cloneIsThirtyDaysLater()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, "
                                 u"Localidade, Bruto, INSS_Rec, PensaoPaga, ISS, INSS, IRPF, Liquido) VALUES "
                                 u"(4, 1, 2, '%1', 'AULA', 'P9', 'SANTOS', 1000, 50, 20, 50, 110, 0, 840)"_s
                                     .arg(from.toString(Qt::ISODate))));
    ReceiptScreen *w = openWindow(u"A"_s);
    m_boxes->answerYes();
    w->ClonarRecibo1->trigger();
    QCOMPARE(m_boxes->last(), u"BETA COMERCIO\r\rAULA\r\rConfirma a Clonagem deste Recibo ? "_s);
    QCOMPARE(w->state(), RecordState::Including);
    QVERIFY(w->PNEdicao->isVisible());
    QCOMPARE(w->EDTData->displayText(), to.toString(u"dd/MM/yyyy"_s));
    Query *q = w->Movimento;
    QCOMPARE(q->asInt(u"Numero"_s), 0);
    QCOMPARE(q->asInt(u"Empresa"_s), 2);
    QCOMPARE(q->asString(u"Projeto"_s), u"P9"_s);
    QCOMPARE(Money::fromVariant(q->value(u"INSS_Rec"_s)).cents(), 5000);
    QVERIFY(q->value(u"ISS"_s).isNull()); // computed again on the way, not carried
    m_boxes->answerYes();
    m_boxes->answerNo();
    w->BTGrava->click();
    QCOMPARE(stored(5, u"Data, Empresa, Servico, Bruto"_s), to.toString(Qt::ISODate) + u"/2/AULA/1000.00"_s);
}

void TestReceiptWindows::keepLastData()
{
    // An empty list: nothing to keep, and the zero base replaces the worker's own.
    ReceiptScreen *w = openWindow(u"A"_s);
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 150"_s));
    w->BTInclui->click();
    QCOMPARE(Money::fromVariant(w->Movimento->value(u"INSS_Rec"_s)).cents(), 15000); // the worker's base
    w->BTDesiste->click();
    w->EDTManter->click();
    w->BTInclui->click();
    QCOMPARE(w->Movimento->asInt(u"Empresa"_s), 0);
    QCOMPARE(w->Movimento->asString(u"Servico"_s), QString());
    QVERIFY(Money::fromVariant(w->Movimento->value(u"INSS_Rec"_s)).isZero());
    QVERIFY(Money::fromVariant(w->Movimento->value(u"Bruto"_s)).isZero());
    w->BTDesiste->click();

    // Mode O keeps the previous worker, service, place, project and amounts, and
    // the organization is set anew.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, "
                                 u"Localidade, Bruto, INSS_Rec, PensaoPaga) VALUES "
                                 u"(3, 2, 2, '2013-05-02', 'AULA', 'P9', 'SANTOS', 1000, 50, 20)"_s));
    ReceiptScreen *o = openWindow(u"O"_s, false);
    o->EDTManter->click();
    o->BTInclui->click();
    QCOMPARE(stored(3, u"Autonomo, Servico, Localidade, Projeto, Bruto, INSS_Rec, PensaoPaga"_s),
             QStringList({o->Movimento->asString(u"Autonomo"_s), o->Movimento->asString(u"Servico"_s),
                          o->Movimento->asString(u"Localidade"_s), o->Movimento->asString(u"Projeto"_s),
                          o->Movimento->asString(u"Bruto"_s), o->Movimento->asString(u"INSS_Rec"_s),
                          o->Movimento->asString(u"PensaoPaga"_s)})
                 .join(u'/'));
    QCOMPARE(o->Movimento->asInt(u"Empresa"_s), 1); // the lowest code, not the remembered 2
    QCOMPARE(o->Movimento->value(u"Data"_s).toDate(), QDate::currentDate());
}

void TestReceiptWindows::placeDefaultIncludingVersusAltering()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto) VALUES (1, 1, 2, '2013-05-02', 'AULA', 'RIO CLARO', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    // Including: the organization's place, always, over what was typed.
    w->BTInclui->click();
    WidgetDriver::type(w->EDTLocalidade, u"JUNDIAI"_s);
    pick(w->EDTEmpresa, u"ALFA"_s);
    leave(w->EDTEmpresa);
    QCOMPARE(w->EDTLocalidade->text(), u"CAMPINAS"_s);
    w->BTDesiste->click();

    // Altering: a place that is filled stays; an empty one takes the default.
    w->BTAltera->click();
    pick(w->EDTEmpresa, u"ALFA"_s);
    leave(w->EDTEmpresa);
    QCOMPARE(w->EDTLocalidade->text(), u"RIO CLARO"_s);
    WidgetDriver::type(w->EDTLocalidade, QString());
    QTest::keyClick(w->EDTLocalidade, Qt::Key_Backspace);
    w->EDTEmpresa->setFocus(Qt::OtherFocusReason);
    leave(w->EDTEmpresa);
    QCOMPARE(w->EDTLocalidade->text(), u"CAMPINAS"_s);
}

void TestReceiptWindows::workerSelectorSetsTheInssBase()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto, INSS_Rec) VALUES (1, 1, 1, '2013-05-02', 'AULA', 'SANTOS', 1000, 75)"_s));
    ReceiptScreen *w = openWindow(u"O"_s);
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 300 WHERE Codigo = 2"_s));
    // Also while altering, over the receipt's own base.
    w->BTAltera->click();
    pick(w->EDTAutonomo, u"MARIA"_s);
    leave(w->EDTAutonomo);
    QCOMPARE(w->EDTINSSRecolhido->text(), u"300,00"_s);
}

void TestReceiptWindows::deleteAsksOnce_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("question");
    QTest::newRow("A") << u"A"_s << u"ALFA SERVICOS\r\rConfirma a Exclusão do Recibo ? "_s;
    QTest::newRow("O") << u"O"_s << u"JOAO DA SILVA\r\rConfirma a Exclusão do Recibo Autonomo ? "_s;
}

void TestReceiptWindows::deleteAsksOnce()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, question);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) VALUES "
                                 u"(1, 1, 1, '2013-05-02', 1000)"_s));
    ReceiptScreen *w = openWindow(configuracao);
    m_boxes->answerNo();
    w->BTExclui->click();
    QCOMPARE(m_boxes->texts(), QStringList{question});
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 1);
    m_boxes->answerYes();
    w->BTExclui->click();
    QCOMPARE(m_boxes->count(), 2);
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 0);
    QCOMPARE(w->Movimento->recordCount(), 0);
}

void TestReceiptWindows::currentOrganizationFilter()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) VALUES "
                                 u"(1, 1, 1, '2013-05-02', 1000), (2, 1, 2, '2013-05-03', 1000), "
                                 u"(3, 1, 1, '2013-05-04', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    QVERIFY(w->Movimento->locate(u"Numero"_s, 3));
    w->EDTAtual->click();
    QVERIFY(w->EDTAtual->isChecked());
    QCOMPARE(w->Movimento->recordCount(), 2);
    QCOMPARE(w->Movimento->asInt(u"Numero"_s), 3);

    // A new receipt of the other organization is stored and leaves the list.
    enter(w, {u"10052013"_s, u"BETA"_s});
    m_boxes->answerYes();
    m_boxes->answerNo();
    leave(w->EDTPensao);
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    QCOMPARE(stored(4, u"Empresa"_s), u"2"_s);
    QCOMPARE(w->Movimento->recordCount(), 2);
    QVERIFY(!w->Movimento->locate(u"Numero"_s, 4));

    w->EDTAtual->click();
    QCOMPARE(w->Movimento->recordCount(), 4);
}

void TestReceiptWindows::nameFilterIsLiteral()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa) VALUES (3, 'D''AVILA 100% LTDA');"
                                 u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto) VALUES "
                                 u"(1, 1, 1, '2013-05-02', 1000), (2, 1, 2, '2013-05-03', 1000), "
                                 u"(3, 1, 3, '2013-05-04', 1000)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    w->BTFiltra->click();
    QTest::keyClicks(w->EDTFiltro, u"d'avila 100%"_s);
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
    QVERIFY(!w->EDTFiltro->isVisible());
}

void TestReceiptWindows::declinedSaveThenFieldExitKeepsOtherValues()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, INSS, "
                                 u"PensaoPaga) VALUES (1, 1, 1, '2013-05-02', 2800, 46.65, 308, 0)"_s));
    ReceiptScreen *w = openWindow(u"A"_s);
    enter(w, {u"20052013"_s, u"ALFA"_s, u"AULA"_s, u"CAMPINAS"_s, u"P1"_s, u"2000"_s});
    QCOMPARE(w->EDTAdiantamentos->text(), u"2.800,00"_s);
    m_boxes->answerNo();
    leave(w->EDTPensao);
    QTRY_COMPARE(w->state(), RecordState::Browsing);
    QVERIFY(w->PNEdicao->isVisible());
    // Browsing with the panel open: the month's other values stay as they were.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = 1000 WHERE Numero = 1"_s));
    WidgetDriver::type(w->EDTBruto, u"2500"_s);
    leave(w->EDTBruto);
    QTRY_COMPARE(w->EDTISS->text(), u"125,00"_s);
    QCOMPARE(w->EDTAdiantamentos->text(), u"2.800,00"_s);
    // Include is refused while the receipt is pending; alter goes on with it.
    w->BTInclui->click();
    QCOMPARE(m_boxes->last(), u"Inclusão Não é Possível no Momento"_s);
    w->BTAltera->click();
    QCOMPARE(w->state(), RecordState::Altering);
    m_boxes->answerYes();
    m_boxes->answerNo();
    w->BTGrava->click();
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    QCOMPARE(stored(2, u"Bruto, Adiantamentos"_s), u"2500.00/1000.00"_s); // the save computes it again
}

void TestReceiptWindows::closingDuringInclusionDiscards()
{
    ReceiptScreen *w = openWindow(u"O"_s);
    enter(w, {u"10052013"_s, u"JOAO"_s});
    QVERIFY(w->close());
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(m_db->scalar(u"select count(*) from movimento"_s).toInt(), 0);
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
    QVERIFY(!m_previewed.first().find(u"ALFA SERVICOS"_s).isValid());
    // Mode A offers the print after the save.
    ReceiptScreen *a = openWindow(u"A"_s, false);
    enter(a, {u"10052013"_s, u"ALFA"_s});
    m_boxes->answerYes();
    m_boxes->answerYes();
    leave(a->EDTPensao);
    QTRY_COMPARE(m_previewed.size(), 2);
    QVERIFY(m_previewed.last().find(u"2.305,35"_s).isValid());
    QVERIFY(m_previewed.last().find(u"ALFA SERVICOS"_s).isValid());
}

QTEST_MAIN(TestReceiptWindows)
#include "tst_receiptwindows.moc"
