#include "core/db/query.h"
#include "core/datamodule/tdm.h"
#include "core/receipts/receiptcalculation.h"
#include "gui/registers/telaparametros.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "gui/controls/dbedit.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/controls/dbradiogroup.h"
#include "gui/controls/keynavigator.h"
#include "widgetdriver.h"

#include <QApplication>

#include <QComboBox>
#include <QGroupBox>
#include <QStatusBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTelaParametros : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyTableGetsItsRowOnConfirm();
    void cancelOrTitleBarStoresNothing_data();
    void cancelOrTitleBarStoresNothing();
    void storedRowIsShown();
    void valueOutsideTheChoicesSelectsNone();
    void secondConfirmDoesNotOverwrite();
    void failedPostKeepsWindowInEdit();
    void firstRunTablesGivePublishedResults_data();
    void firstRunTablesGivePublishedResults();
    void typedValuesStoredAsShown();
    void ratesTakeZeroToHundred_data();
    void ratesTakeZeroToHundred();
    void enterOnConfirmaStores();
    void tablesChosenByDate();
    void changingAUsedTableAsksFirst();
    void newTableCopiesTheChosenOne();
    void officialTablesForAnOlderDatabase();

private:
    TTelaParametros *openWindow();
    TestDatabase *m_db = nullptr;
    ScriptedMessages *m_boxes = nullptr;
    QList<QPointer<TTelaParametros>> m_windows;
};

void TestTelaParametros::init()
{
    m_db = new TestDatabase(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    m_boxes = new ScriptedMessages;
}

void TestTelaParametros::cleanup()
{
    for (const auto &w : std::as_const(m_windows))
        delete w.data();
    m_windows.clear();
    delete m_boxes;
    delete m_db;
}

TTelaParametros *TestTelaParametros::openWindow()
{
    auto *w = new TTelaParametros;
    w->setAttribute(Qt::WA_DeleteOnClose);
    m_windows << w;
    w->show();
    return w;
}

static const QString kFirstRunRow =
    u"select concat_ws('|', Registro, RPANumero, Configuracao, ImpressaoRPA, coalesce(ISS, 'null'), "
    "coalesce(INSSMax, 'null'), coalesce(IR1Valor, 'null'), coalesce(LocalidadePadrao, 'null')) from parametros"_s;

void TestTelaParametros::emptyTableGetsItsRowOnConfirm()
{
    TTelaParametros *w = openWindow();
    QCOMPARE(w->windowTitle(), u" TOLVERA - [ TABELAS E PARAMETROS ]"_s);
    QCOMPARE(w->RGConfiguracao->selected(), 0);
    QCOMPARE(w->RGImpressao->selected(), 2);
    QVERIFY(!w->GBLocalidade->isVisible());
    w->SpeedButton4->click();
    QTRY_VERIFY(m_windows.first().isNull()); // closed
    QCOMPARE(m_db->scalar(u"select count(*) from parametros"_s).toInt(), 1);
    QCOMPARE(m_db->scalar(kFirstRunRow).toString(), u"1|1|O|D|null|null|null|null"_s);
    // Every other value of the row is empty too.
    QCOMPARE(m_db->scalar(u"select count(*) from parametros where coalesce(IR2Valor, IR3Valor, IR4Valor, IR5Valor, "
                           "IR1Aliquota, IR5Aliquota, IR1Deducao, IR5Deducao, IRDependente, IRAposentadoria, INSSMin, "
                           "INSSAliquota1, INSSAliquota2, INSSTranportador, IRDescontoSimplificado, IRReducaoAte, "
                           "IRReducaoMaxima, IRReducaoParcialAte, IRReducaoConstante, IRReducaoCoeficiente) is null"_s).toInt(), 1);
}

void TestTelaParametros::cancelOrTitleBarStoresNothing_data()
{
    QTest::addColumn<bool>("titleBar");
    QTest::addColumn<bool>("rowExists");
    QTest::newRow("cancel, empty table") << false << false;
    QTest::newRow("title bar, empty table") << true << false;
    QTest::newRow("cancel, row changed") << false << true;
    QTest::newRow("title bar, row changed") << true << true;
}

void TestTelaParametros::cancelOrTitleBarStoresNothing()
{
    QFETCH(bool, titleBar);
    QFETCH(bool, rowExists);
    if (rowExists)
        QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    w->EDTISS->setFocus();
    w->EDTISS->selectAll();
    QTest::keyClicks(w->EDTISS, u"7,5"_s);
    w->RGConfiguracao->choices().at(2)->click();
    if (titleBar)
        w->close();
    else
        w->SpeedButton5->click();
    QTRY_VERIFY(m_windows.first().isNull());
    if (rowExists)
        QCOMPARE(m_db->scalar(u"select concat(ISS, Configuracao) from parametros"_s).toString(), u"5.00O"_s);
    else
        QCOMPARE(m_db->scalar(u"select count(*) from parametros"_s).toInt(), 0);
}

void TestTelaParametros::storedRowIsShown()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET Configuracao = 'A', ImpressaoRPA = '2', RPANumero = 250"_s));
    TTelaParametros *w = openWindow();
    QCOMPARE(w->EDTINSSMax->text(), u"8.475,55"_s);
    QCOMPARE(w->EDTINSSAliquota1->text(), u"11,0"_s);
    QCOMPARE(w->EDTIRValor[1]->text(), u"2.826,65"_s);
    QCOMPARE(w->EDTIRAliquota[1]->text(), u"7,5"_s);
    QCOMPARE(w->EDTIRDeducao[4]->text(), u"908,73"_s);
    QCOMPARE(w->EDTIRDependente->text(), u"189,59"_s);
    QCOMPARE(w->EDTISS->text(), u"5,0"_s);
    QCOMPARE(w->EDTINSSMin->text(), QString());
    QCOMPARE(w->EDTRPANumero->text(), u"250"_s);
    QCOMPARE(w->EDTIRDescontoSimplificado->text(), u"607,20"_s);
    QCOMPARE(w->EDTIRReducaoAte->text(), u"5.000,00"_s);
    QCOMPARE(w->EDTIRReducaoMaxima->text(), u"312,89"_s);
    QCOMPARE(w->EDTIRReducaoParcialAte->text(), u"7.350,00"_s);
    QCOMPARE(w->EDTIRReducaoConstante->text(), u"978,62"_s);
    QCOMPARE(w->EDTIRReducaoCoeficiente->text(), u"0,133145"_s);
    QCOMPARE(w->RGConfiguracao->selected(), 1);
    QCOMPARE(w->RGImpressao->selected(), 1);
}

void TestTelaParametros::valueOutsideTheChoicesSelectsNone()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO parametros (Registro, Configuracao, ImpressaoRPA) VALUES (1, 'X', 'd')"_s));
    TTelaParametros *w = openWindow();
    QCOMPARE(w->RGConfiguracao->selected(), -1);
    QCOMPARE(w->RGImpressao->selected(), -1);
    for (QRadioButton *b : w->RGConfiguracao->choices())
        QVERIFY(!b->isChecked());
    w->SpeedButton4->click();
    QCOMPARE(m_db->scalar(u"select concat(Configuracao, ImpressaoRPA) from parametros"_s).toString(), u"Xd"_s);
}

void TestTelaParametros::secondConfirmDoesNotOverwrite()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    const QString ceiling = m_db->scalar(u"select INSSMax from parametros"_s).toString();
    TTelaParametros *a = openWindow();
    TTelaParametros *b = openWindow();
    a->RGConfiguracao->choices().at(1)->click(); // Autonomo
    b->RGConfiguracao->choices().at(2)->click(); // Multi
    b->EDTINSSMax->setFocus();
    b->EDTINSSMax->selectAll();
    QTest::keyClicks(b->EDTINSSMax, u"9000"_s);
    a->SpeedButton4->click();
    QCOMPARE(m_db->scalar(u"select Configuracao from parametros"_s).toString(), u"A"_s);
    // The second window read the row before that change: it is told, and shows the row as stored.
    b->SpeedButton4->click();
    QVERIFY2(m_boxes->last().startsWith(u"Outra estação alterou ou excluiu este registro"_s), qPrintable(m_boxes->last()));
    QCOMPARE(m_db->scalar(u"select concat(Configuracao, '|', INSSMax) from parametros"_s).toString(), u"A|"_s + ceiling);
    QVERIFY(b->isVisible());
    QCOMPARE(b->RGConfiguracao->selected(), 1);
    // Done again over the fresh row, it is stored, with the tax table's value typed
    // before (the table was not what the other station changed).
    b->RGConfiguracao->choices().at(2)->click();
    b->SpeedButton4->click();
    QCOMPARE(m_db->scalar(u"select concat(Configuracao, '|', INSSMax) from parametros"_s).toString(), u"M|9000.00"_s);
    QCOMPARE(m_db->scalar(u"select INSSMax from tabelas_impostos where Vigencia = '2026-01-01'"_s).toString(),
             u"9000.00"_s);
    QCOMPARE(m_db->scalar(u"select count(*) from parametros"_s).toInt(), 1);
}

void TestTelaParametros::failedPostKeepsWindowInEdit()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    QVERIFY_DB(*m_db, m_db->exec(u"DROP TABLE parametros"_s));
    w->SpeedButton4->click();
    QCOMPARE(m_boxes->lastKind(), u"error"_s);
    QVERIFY2(m_boxes->last().contains(u"parametros"_s), qPrintable(m_boxes->last()));
    QVERIFY(!m_windows.first().isNull());
    QVERIFY(w->Parametros->isEditing());
    w->SpeedButton5->click();
    QTRY_VERIFY(m_windows.first().isNull());
}

void TestTelaParametros::firstRunTablesGivePublishedResults_data()
{
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QString>("dependentes");
    QTest::addColumn<QString>("iss");
    QTest::addColumn<QString>("inss");
    QTest::addColumn<QString>("irrf");
    QTest::addColumn<QString>("liquido");
    // 3.000,00: INSS 330,00 is below the simplified discount; base 3.000,00 - 607,20
    // = 2.392,80 is exempt.
    QTest::newRow("3000") << u"3000"_s << u"0"_s << u"150,00"_s << u"330,00"_s << u"0,00"_s << u"2.520,00"_s;
    // 2.700,00: INSS 297,00; base 2.403,00 is exempt.
    QTest::newRow("2700 exempt") << u"2700"_s << u"0"_s << u"135,00"_s << u"297,00"_s << u"0,00"_s << u"2.268,00"_s;
    // 6.000,00, one dependant: INSS 660,00; base 5.150,41 at 27,5 %: 1.416,36275 - 908,73
    // = 507,63275, reduced by 978,62 - 0,133145 x 6.000,00 = 179,75.
    QTest::newRow("6000 one dependant") << u"6000"_s << u"1"_s << u"300,00"_s << u"660,00"_s << u"327,88"_s << u"4.712,12"_s;
    // 10.000,00: INSS at the ceiling, 11 % of 8.475,55 = 932,31; base 9.067,69: 2.493,61 - 908,73 = 1.584,88.
    QTest::newRow("10000 ceiling") << u"10000"_s << u"0"_s << u"500,00"_s << u"932,31"_s << u"1.584,88"_s << u"6.982,81"_s;
}

void TestTelaParametros::firstRunTablesGivePublishedResults()
{
    QFETCH(QString, bruto);
    QFETCH(QString, dependentes);
    QFETCH(QString, iss);
    QFETCH(QString, inss);
    QFETCH(QString, irrf);
    QFETCH(QString, liquido);
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/samples.sql"_s)));
    QCOMPARE(m_db->scalar(u"select count(*) from autonomos"_s).toInt(), 4);
    Query p;
    p.setSql(u"Select * from parametros"_s);
    QVERIFY2(p.open(), qPrintable(p.lastError()));
    ReceiptCalculation::Input in{};
    in.Bruto = Money::fromVariant(bruto);
    in.DESCDependentes = Decimal::fromText(dependentes).value();
    in.IsentaINSS = u"F"_s;
    in.parameters = ReceiptCalculation::Parameters::fromValues([&](const QString &f) { return p.value(f); });
    const auto r = ReceiptCalculation::calculate(in);
    QCOMPARE(r.ISS.toString(), iss);
    QCOMPARE(r.INSS.toString(), inss);
    QCOMPARE(r.IRPF.toString(), irrf);
    QCOMPARE(r.Liquido.toString(), liquido);
}

// Typed amounts and rates are stored as the window shows them; text that is no
// number is refused and the row is not confirmed.
void TestTelaParametros::ratesTakeZeroToHundred_data()
{
    QTest::addColumn<QString>("edit");
    for (const char *name : {"EDTIR1Aliquota", "EDTIR5Aliquota", "EDTINSSAliquota1", "EDTINSSAliquota2",
                             "EDTINSSTranportador", "EDTISS"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A rate beyond 100 % is refused in its edit, the focus kept; 100 itself is taken.
void TestTelaParametros::ratesTakeZeroToHundred()
{
    QFETCH(QString, edit);
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto *rate = w->findChild<DBNumericEdit *>(edit);
    QVERIFY(rate);
    WidgetDriver::type(rate, u"1.234"_s);
    QTest::keyClick(rate, Qt::Key_Tab);
    QTRY_COMPARE(m_boxes->texts(), QStringList{u"1.234\r\rValor acima do máximo de 100,0"_s});
    QTRY_COMPARE(QApplication::focusWidget(), rate);
    WidgetDriver::type(rate, u"100"_s);
    QTest::keyClick(rate, Qt::Key_Tab);
    QCOMPARE(rate->text(), u"100,0"_s);
    QCOMPARE(m_boxes->count(), 1);
}

void TestTelaParametros::typedValuesStoredAsShown()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    WidgetDriver::type(w->EDTIRDeducao[2], u"1.500"_s);
    QTest::keyClick(w->EDTIRDeducao[2], Qt::Key_Tab);
    QCOMPARE(w->EDTIRDeducao[2]->text(), u"1.500,00"_s);
    WidgetDriver::type(w->EDTISS, u"7,55"_s);
    QTest::keyClick(w->EDTISS, Qt::Key_Tab);
    QCOMPARE(w->EDTISS->text(), u"7,6"_s);
    WidgetDriver::type(w->EDTIRReducaoCoeficiente, u"0,1331455"_s);
    QTest::keyClick(w->EDTIRReducaoCoeficiente, Qt::Key_Tab);
    QCOMPARE(w->EDTIRReducaoCoeficiente->text(), u"0,133146"_s);
    WidgetDriver::type(w->EDTINSSMax, u"R$ 9.000"_s);
    // Confirmed straight from the edit.
    QTest::keyClick(w->EDTINSSMax, Qt::Key_Tab);

    WidgetDriver::type(w->EDTIRValor[0], u"2.428,8x"_s);
    WidgetDriver::click(w->SpeedButton4);
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last(), u"2.428,8x\r\rValor inválido. Digite o número como 1.234,56."_s);
    QTRY_COMPARE(QApplication::focusWidget(), w->EDTIRValor[0]);
    QVERIFY(!m_windows.first().isNull());
    QCOMPARE(m_db->scalar(u"select concat_ws('|', IR1Valor, IR3Deducao, ISS, INSSMax) from parametros"_s).toString(),
             u"2428.80|394.16|5.00|8475.55"_s);

    WidgetDriver::type(w->EDTIRValor[0], u"2.500"_s);
    WidgetDriver::click(w->SpeedButton4);
    QTRY_VERIFY(m_windows.first().isNull());
    QCOMPARE(m_boxes->count(), 1);

    // Text that is no number does not stand in the way of Cancela.
    TTelaParametros *again = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(again));
    WidgetDriver::type(again->EDTISS, u"cinco"_s);
    WidgetDriver::click(again->SpeedButton5);
    QTRY_VERIFY(m_windows.last().isNull());
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_db->scalar(u"select concat_ws('|', IR1Valor, IR3Deducao, ISS, INSSMax, IRReducaoCoeficiente) "
                           "from parametros"_s).toString(),
             u"2500.00|1500.00|7.60|9000.00|0.133146"_s);
}

// Enter moves from the last field to Confirma, and Enter there presses it.
void TestTelaParametros::enterOnConfirmaStores()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    KeyNavigator keys;
    TTelaParametros *w = openWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    WidgetDriver::type(w->EDTRPANumero, u"77"_s);
    QTest::keyClick(w->EDTRPANumero, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->SpeedButton4);
    QTest::keyClick(w->SpeedButton4, Qt::Key_Return);
    QTRY_VERIFY(m_windows.first().isNull()); // stored and closed
    QCOMPARE(m_db->scalar(u"select RPANumero from parametros"_s).toInt(), 77);
}

static QStringList choices(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

void TestTelaParametros::tablesChosenByDate()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    QCOMPARE(choices(w->CBVigencia), (QStringList{u"01/01/2026"_s, u"01/05/2025"_s, u"01/01/2025"_s, u"01/02/2024"_s}));
    QCOMPARE(w->EDTINSSMax->text(), u"8.475,55"_s);
    QCOMPARE(w->EDTIRReducaoAte->text(), u"5.000,00"_s);
    w->CBVigencia->setFocus();
    QTest::keyClick(w->CBVigencia, Qt::Key_Down); // the next one, older
    QCOMPARE(w->CBVigencia->currentText(), u"01/05/2025"_s);
    QCOMPARE(w->EDTINSSMax->text(), u"8.157,41"_s);
    QCOMPARE(w->EDTIRReducaoAte->text(), QString());
    QCOMPARE(w->EDTISS->text(), u"5,0"_s); // a setting, the same for every table
    w->EDTINSSMax->setFocus();
    w->EDTINSSMax->selectAll();
    QTest::keyClicks(w->EDTINSSMax, u"8100"_s);
    w->SpeedButton4->click();
    QTRY_VERIFY(m_windows.first().isNull());
    QCOMPARE(m_db->scalar(u"select INSSMax from tabelas_impostos where Vigencia = '2025-05-01'"_s).toString(),
             u"8100.00"_s);
    // The newest is still the parameters' copy.
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"8475.55"_s);
}

void TestTelaParametros::changingAUsedTableAsksFirst()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF) "
                                 "VALUES (1, 1, 1, '2026-02-10', 3000.00, 0.00)"_s));
    TTelaParametros *w = openWindow();
    QVERIFY2(w->StatusBar1->currentMessage().contains(u"1 recibos calculados"_s),
             qPrintable(w->StatusBar1->currentMessage()));
    w->EDTIRDependente->setFocus();
    w->EDTIRDependente->selectAll();
    QTest::keyClicks(w->EDTIRDependente, u"200"_s);
    m_boxes->answerNo();
    w->SpeedButton4->click();
    QCOMPARE(m_boxes->last(), u"1 recibos já foram calculados com esta tabela. Alterar assim mesmo?"_s);
    QVERIFY(!m_windows.first().isNull());
    QCOMPARE(m_db->scalar(u"select IRDependente from tabelas_impostos where Vigencia = '2026-01-01'"_s).toString(),
             u"189.59"_s);
    m_boxes->answerYes();
    w->SpeedButton4->click();
    QTRY_VERIFY(m_windows.first().isNull());
    QCOMPARE(m_db->scalar(u"select IRDependente from tabelas_impostos where Vigencia = '2026-01-01'"_s).toString(),
             u"200.00"_s);
    // Stored receipts are never computed again by themselves.
    QCOMPARE(m_db->scalar(u"select IRPF from movimento"_s).toString(), u"0.00"_s);
    // Nor deleted while used.
    TTelaParametros *again = openWindow();
    QTRY_VERIFY(again->isVisible());
    QVERIFY(again->BTExcluiVigencia->isEnabled());
    m_boxes->answerYes();
    again->BTExcluiVigencia->click();
    QCOMPARE(m_boxes->last(), u"1 recibos foram calculados com a tabela de 01/01/2026: ela não pode ser excluída."_s);
    QCOMPARE(m_db->scalar(u"select count(*) from tabelas_impostos"_s).toInt(), 4);
}

void TestTelaParametros::newTableCopiesTheChosenOne()
{
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    TTelaParametros *w = openWindow();
    m_boxes->answerText(u"15/03/2027"_s);
    w->BTNovaVigencia->click();
    QCOMPARE(m_boxes->last(), u"A vigência de uma tabela começa no primeiro dia de um mês: 15/03/2027 não é."_s);
    m_boxes->answerText(u"01/03/2027"_s);
    w->BTNovaVigencia->click();
    QCOMPARE(w->CBVigencia->currentText(), u"01/03/2027"_s);
    QCOMPARE(w->CBVigencia->count(), 5);
    QCOMPARE(m_db->scalar(u"select count(*) from tabelas_impostos t, tabelas_impostos n where t.Vigencia = "
                          "'2026-01-01' and n.Vigencia = '2027-03-01' and t.IR5Deducao = n.IR5Deducao and "
                          "t.INSSMax = n.INSSMax and t.IRReducaoCoeficiente = n.IRReducaoCoeficiente"_s)
                 .toInt(),
             1);
    // The new table is the newest: the parameters' copy follows it.
    w->EDTINSSMax->setFocus();
    w->EDTINSSMax->selectAll();
    QTest::keyClicks(w->EDTINSSMax, u"9000"_s);
    w->SpeedButton4->click();
    QTRY_VERIFY(m_windows.first().isNull());
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"9000.00"_s);
}

// A database of an older program: its parameters become the table of every date;
// the official ones are added on request, once.
void TestTelaParametros::officialTablesForAnOlderDatabase()
{
    QVERIFY_DB(*m_db, m_db->exec(u"DROP TABLE tabelas_impostos"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO parametros (Registro, Configuracao, ImpressaoRPA, INSSMax, ISS) "
                                 "VALUES (1, 'O', 'D', 5000.00, 3)"_s));
    TDM dm;
    QString error;
    QVERIFY2(dm.connectMyDB(m_db->target(), &error), qPrintable(error));
    TTelaParametros *w = openWindow();
    QCOMPARE(choices(w->CBVigencia), QStringList{u"01/01/1900"_s});
    QCOMPARE(w->EDTINSSMax->text(), u"5.000,00"_s);
    QVERIFY(!w->BTExcluiVigencia->isEnabled());
    m_boxes->answerYes();
    w->BTTabelasOficiais->click();
    QCOMPARE(m_boxes->last(), u"4 tabelas oficiais incluídas."_s);
    QCOMPARE(choices(w->CBVigencia).size(), 5);
    QCOMPARE(w->CBVigencia->currentText(), u"01/01/2026"_s);
    m_boxes->answerYes();
    w->BTTabelasOficiais->click();
    QCOMPARE(m_boxes->last(), u"Todas as tabelas oficiais já estavam cadastradas."_s);
    QCOMPARE(m_db->scalar(u"select INSSMax from parametros"_s).toString(), u"8475.55"_s);
}

QTEST_MAIN(TestTelaParametros)
#include "tst_telaparametros.moc"
