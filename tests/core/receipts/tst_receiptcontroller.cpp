#include "core/db/query.h"
#include "core/money/money.h"
#include "core/receipts/receiptcontroller.h"
#include "core/db/taxtablesupgrade.h"
#include "core/receipts/receiptstore.h"
#include "core/text/format.h"
#include "samplereceipts.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include <QDate>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The receipt window as its controller sees it: every request recorded.
class FakeReceiptView : public RecordView, public ReceiptView
{
public:
    struct Printed
    {
        int numero;
        bool direct;
        RecordState state; // the controller's, while printing
    };

    const RecordController *controller = nullptr;
    bool panel = false;
    bool lists = false;
    QStringList focused; // every control asked for, in order; "DBGrid" for the grid
    QString status;
    QString caption;
    QList<Printed> printed;

    void showPanel(bool visible) override { panel = visible; }
    void focusControl(const QString &objectName) override { focused << objectName; }
    void focusGrid() override { focused << u"DBGrid"_s; }
    void setStatus(const QString &text) override { status = text; }
    void showFilterBox(bool) override {}
    void focusFilterBox() override {}
    void clearFilterBox() override {}
    void runListReport() override {}
    void setCaption(const QString &text) override { caption = text; }
    void openLists(bool open) override { lists = open; }
    void printReceipt(int numero, bool toPrinter) override { printed.append({numero, toPrinter, controller->state()}); }
};

// What a person types into the panel.
struct Entry
{
    QDate date{2013, 5, 10};
    int party = 1; // the organization in mode A, the worker otherwise
    QString service = u"CONSULTORIA"_s;
    QString place = u"CAMPINAS"_s;
    QString project = u"P1"_s;
    QString bruto = u"2800.00"_s;
    QString pensao = {}; // left as it is when empty
};

// The toolbar of a state as the visible buttons: inclui altera exclui desiste
// grava filtra imprime, "-" when the buttons stay as they are.
QString buttonsOf(RecordState state)
{
    const auto b = RecordController::buttonsFor(state);
    if (!b)
        return u"-"_s;
    QString out;
    for (bool visible : {b->inclui, b->altera, b->exclui, b->desiste, b->grava, b->filtra, b->imprime})
        out += visible ? u'1' : u'0';
    return out;
}

const QString browsingButtons = u"1110011"_s;
const QString includingButtons = u"1001100"_s;
const QString alteringButtons = u"0101100"_s;

const QString confirmSave = u"Confirma a Inclusão/Alteração do Recibo ? "_s;
const QString askPrint = u"Deseja Imprimir o Recibo ? "_s;

// A receipt of worker 1 for organization `empresa`, with only what the list needs.
QString receiptRow(int numero, int empresa, const QDate &data, int autonomo = 1)
{
    return u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, Bruto) VALUES "
           u"(%1, %2, %3, '%4', 'AULA', 'RIO CLARO', 1000);"_s.arg(numero)
               .arg(autonomo)
               .arg(empresa)
               .arg(data.toString(Qt::ISODate));
}

} // namespace

// The receipt screen's rules without a window: the controller of each operating
// mode over a recording view, against the real server.
class TestReceiptController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void workedExamples_data();
    void workedExamples();
    void registersFeedTheCalculation_data();
    void registersFeedTheCalculation();
    void multiKeepsOrganizationsApart();
    void dateChoosesTheTaxTable();
    void showAndIncludeByMode_data();
    void showAndIncludeByMode();
    void statesAndButtons();
    void saveChecks_data();
    void saveChecks();
    void saveFailuresKeepTheReceipt_data();
    void saveFailuresKeepTheReceipt();
    void saveOfAReceiptChangedElsewhere();
    void amountsComputedAgainAreToldBeforePrinting();
    void declinedSaveKeepsTheReceiptPending();
    void cloneIsThirtyDaysLater_data();
    void cloneIsThirtyDaysLater();
    void cloneNeedsAReceiptAndAYes_data();
    void cloneNeedsAReceiptAndAYes();
    void editingRefusesCloneAndDelete_data();
    void editingRefusesCloneAndDelete();
    void deleteAsksOnce_data();
    void deleteAsksOnce();
    void keepLastData();
    void placeDefaultIncludingVersusAltering();
    void workerSelectorSetsTheInssBase();
    void currentOrganizationFilter();
    void printing();
    void savedReceiptPastThePagesRead();
    void closingDuringInclusionAsks();

private:
    // The controller of the mode over a new view, shown unless asked not to; the
    // worked example's rows first unless asked not to.
    bool open(const QString &configuracao, bool withRows = true, bool show = true);
    QString openFailure() const;
    // Include, then the panel's fields in the window's order, each exit as the
    // window reports it, as far as the alimony field.
    bool enter(const Entry &e);
    QString stored(int numero, const QString &columns);
    int receiptCount();

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_boxes;
    std::unique_ptr<FakeReceiptView> m_view;
    std::unique_ptr<Query> m_movimento;
    std::unique_ptr<ReceiptController> m_receipts;
};

void TestReceiptController::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    m_boxes = std::make_unique<ScriptedMessages>();
}

void TestReceiptController::cleanup()
{
    m_receipts.reset();
    m_movimento.reset();
    m_view.reset();
    m_boxes.reset();
    m_db.reset();
}

bool TestReceiptController::open(const QString &configuracao, bool withRows, bool show)
{
    if (withRows && !m_db->exec(SampleReceipts::workedExampleSql(configuracao)))
        return false;
    m_receipts.reset();
    m_movimento = std::make_unique<Query>(m_db->connectionName());
    m_movimento->setFields(ReceiptStore::fields() << u"Nome"_s);
    m_view = std::make_unique<FakeReceiptView>();
    m_receipts = std::make_unique<ReceiptController>(m_movimento.get(), *ReceiptMode::forConfiguracao(configuracao),
                                                     m_view.get(), m_view.get());
    m_view->controller = m_receipts.get();
    return !show || m_receipts->show();
}

QString TestReceiptController::openFailure() const
{
    return m_db->error() + m_boxes->texts().join(u" | "_s);
}

bool TestReceiptController::enter(const Entry &e)
{
    Query &q = *m_movimento;
    ReceiptController &c = *m_receipts;
    c.include();
    const bool byWorker = c.mode().choosesAutonomo;
    bool ok =
        q.isEditing() && q.setValue(u"Data"_s, e.date) && q.setValue(byWorker ? u"Autonomo"_s : u"Empresa"_s, e.party);
    if (byWorker)
        c.workerChosen();
    else
        c.organizationChosen();
    ok = ok && q.setValue(u"Servico"_s, e.service) && q.setValue(u"Localidade"_s, e.place)
         && q.setValue(u"Projeto"_s, e.project);
    c.projectEntered();
    ok = ok && q.setValue(u"Bruto"_s, e.bruto);
    c.grossEntered();
    c.inssPaidEntered();
    if (!e.pensao.isEmpty())
        ok = ok && q.setValue(u"PensaoPaga"_s, e.pensao);
    return ok;
}

QString TestReceiptController::stored(int numero, const QString &columns)
{
    return m_db->scalar(u"select concat_ws('/', %1) from movimento where Numero = %2"_s.arg(columns).arg(numero))
        .toString();
}

int TestReceiptController::receiptCount()
{
    return m_db->scalar(u"select count(*) from movimento"_s).toInt();
}

// The status line names the table a receipt was computed with; a new date computes
// again with its own table.
void TestReceiptController::dateChoosesTheTaxTable()
{
    QVERIFY2(open(u"O"_s), qPrintable(openFailure()));
    const QString columns = TaxTablesUpgrade::columns().join(u", "_s);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO tabelas_impostos (Vigencia, %1) SELECT '2024-02-01', %1 FROM parametros;"
                                 "INSERT INTO tabelas_impostos (Vigencia, %1) SELECT '2025-01-01', %1 FROM parametros;"
                                 "UPDATE tabelas_impostos SET INSSMax = 2000.00 WHERE Vigencia = '2025-01-01'"_s.arg(
                                     columns)));
    QVERIFY(enter({QDate(2023, 12, 1)}));
    QCOMPARE(m_view->status, u"Data anterior à tabela de impostos mais antiga: calculado com a tabela de 01/02/2024."_s);
    QCOMPARE(m_movimento->asString(u"INSS"_s), u"308.00"_s);
    m_movimento->setValue(u"Data"_s, QDate(2025, 2, 10));
    m_receipts->dateEntered();
    QCOMPARE(m_view->status, u"Impostos calculados com a tabela de 01/01/2025."_s);
    QCOMPARE(m_movimento->asString(u"INSS"_s), u"220.00"_s); // 11 % of the 2.000,00 ceiling
}

void TestReceiptController::workedExamples_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("inssEmpresa"); // of the two receipts; empty: none stored
    QTest::newRow("A") << u"A"_s << u"400.00 560.00"_s;
    QTest::newRow("O") << u"O"_s << u"400.00 560.00"_s;
    QTest::newRow("M") << u"M"_s << QString();
}

void TestReceiptController::workedExamples()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, inssEmpresa);
    QVERIFY2(open(configuracao), qPrintable(openFailure()));
    const bool a = configuracao == u"A";
    Query &q = *m_movimento;

    QVERIFY(enter({}));
    QCOMPARE(m_view->focused, QStringList({u"EDTData"_s, u"EDTBruto"_s, u"EDTINSSRecolhido"_s, u"EDTPensao"_s}));
    // Leaving the gross amount computed the receipt in the panel.
    QCOMPARE(QStringList({q.asString(u"ISS"_s), q.asString(u"INSS"_s), q.asString(u"IRPF"_s), q.asString(u"Liquido"_s),
                          q.asString(u"Adiantamentos"_s)}),
             QStringList({u"140.00"_s, u"308.00"_s, u"46.65"_s, u"2305.35"_s, u"0.00"_s}));
    m_boxes->answerYes();
    if (a)
        m_boxes->answerNo();      // the print question
    m_receipts->alimonyEntered(); // leaving the alimony saves
    QStringList expectedBoxes{confirmSave};
    if (a)
        expectedBoxes << askPrint;
    QCOMPARE(m_boxes->texts(), expectedBoxes);
    QCOMPARE(m_view->status, u"Gravando Dados..."_s);
    QVERIFY(!m_view->panel);
    QVERIFY(!m_view->lists);
    QVERIFY(m_view->printed.isEmpty());
    QCOMPARE(stored(1, u"Data, Empresa, Autonomo, Localidade, Bruto, ISS, Adiantamentos, INSS, IRPF, Liquido"_s),
             u"2013-05-10/1/1/CAMPINAS/2800.00/140.00/0.00/308.00/46.65/2305.35"_s);
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QCOMPARE(q.asInt(u"Numero"_s), 1);

    // The second receipt of the month, saved with the button.
    m_boxes->clear();
    QVERIFY(enter({{2013, 5, 20}, 1, u"CONSULTORIA II"_s, u"CAMPINAS"_s, u"P1"_s, u"2000.00"_s}));
    QCOMPARE(q.asString(u"Adiantamentos"_s), u"2800.00"_s);
    m_boxes->answerYes();
    if (a)
        m_boxes->answerNo();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), expectedBoxes);
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(2, u"Bruto, ISS, Adiantamentos, INSS, IRPF, Liquido"_s),
             u"2000.00/100.00/2800.00/132.00/326.10/1441.90"_s);
    QCOMPARE(m_db->scalar(u"select concat_ws(' ', min(INSSEmpresa), max(INSSEmpresa)) from movimento"_s).toString(),
             inssEmpresa);
    // The newest receipt heads the list.
    QCOMPARE(q.value(0, u"Numero"_s).toInt(), 2);
    QCOMPARE(q.value(0, u"Liquido"_s).toString(), u"1441.90"_s);
}

void TestReceiptController::registersFeedTheCalculation_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("change"); // to the registers, before the receipt is entered
    QTest::addColumn<QString>("pensao");
    QTest::addColumn<QString>("expected"); // ISS, Adiantamentos, INSS, IRPF, Liquido stored
    QTest::newRow("A, organization exempt") << u"A"_s << u"UPDATE empresas SET IsentaINSS = 'S' WHERE Codigo = 1"_s
                                            << QString() << u"140.00/0.00/560.00/27.75/2072.25"_s;
    QTest::newRow("O, lower-case s is not exempt")
        << u"O"_s << u"UPDATE empresas SET IsentaINSS = 's' WHERE Codigo = 1"_s << QString()
        << u"140.00/0.00/308.00/46.65/2305.35"_s;
    QTest::newRow("M, worker pays his own ISS")
        << u"M"_s << u"UPDATE autonomos SET ISSNumero = '12345' WHERE Codigo = 1"_s << QString()
        << u"0.00/0.00/308.00/46.65/2445.35"_s;
    // Mode A takes the worker's base when the receipt starts, the others when the
    // worker is chosen.
    QTest::newRow("A, the worker's INSS base at the ceiling")
        << u"A"_s << u"UPDATE autonomos SET DESCINSS = 4000 WHERE Codigo = 1"_s << QString()
        << u"140.00/0.00/0.00/79.50/2580.50"_s;
    QTest::newRow("O, the worker's INSS base below the ceiling")
        << u"O"_s << u"UPDATE autonomos SET DESCINSS = 3000 WHERE Codigo = 1"_s << QString()
        << u"140.00/0.00/110.00/63.00/2487.00"_s;
    QTest::newRow("M, no dependants") << u"M"_s << u"UPDATE autonomos SET DESCDependentes = 0 WHERE Codigo = 1"_s
                                      << QString() << u"140.00/0.00/308.00/59.40/2292.60"_s;
    QTest::newRow("O, alimony") << u"O"_s << QString() << u"100.00"_s << u"140.00/0.00/308.00/39.15/2312.85"_s;
}

void TestReceiptController::registersFeedTheCalculation()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, change);
    QFETCH(QString, pensao);
    QFETCH(QString, expected);
    QVERIFY2(open(configuracao), qPrintable(openFailure()));
    if (!change.isEmpty())
        QVERIFY_DB(*m_db, m_db->exec(change));
    Entry e;
    e.pensao = pensao;
    QVERIFY(enter(e));
    m_boxes->answerYes();
    if (configuracao == u"A")
        m_boxes->answerNo();
    m_receipts->alimonyEntered();
    QCOMPARE(stored(1, u"ISS, Adiantamentos, INSS, IRPF, Liquido"_s), expected);
}

void TestReceiptController::multiKeepsOrganizationsApart()
{
    QVERIFY2(open(u"M"_s), qPrintable(openFailure()));
    Query &q = *m_movimento;
    m_receipts->include();
    QCOMPARE(q.asInt(u"Empresa"_s), 1); // an empty list: the lowest code
    m_receipts->abandon();

    // A receipt for organization 2, then the same worker in the same month for
    // organization 1: a month of its own.
    QVERIFY(enter({}));
    QVERIFY(q.setValue(u"Empresa"_s, 2));
    m_boxes->answerYes();
    m_receipts->alimonyEntered();
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(1, u"Empresa"_s), u"2"_s);
    QVERIFY(enter({{2013, 5, 20}, 1, u"AULA"_s, u"SANTOS"_s}));
    QCOMPARE(q.asInt(u"Empresa"_s), 2); // the organization of the receipt under the cursor
    QVERIFY(q.setValue(u"Empresa"_s, 1));
    m_receipts->grossEntered();
    QCOMPARE(q.asString(u"INSS"_s), u"308.00"_s);
    m_boxes->answerYes();
    m_receipts->save();
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(2, u"Empresa, Adiantamentos, INSS, IRPF, Liquido"_s), u"1/0.00/308.00/46.65/2305.35"_s);
    QVERIFY(m_db->scalar(u"select INSSEmpresa from movimento where Numero = 2"_s).isNull());
}

void TestReceiptController::showAndIncludeByMode_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("caption"); // empty: the window keeps its own
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("autonomo");
    QTest::addColumn<qint64>("inssRec"); // cents, the worker's base is 150,00
    QTest::newRow("A") << u"A"_s << u" TOLVERA - [ Movimentação de RPAs - Autonomo JOAO DA SILVA ]"_s << 0 << 1
                       << qint64(15000);
    QTest::newRow("O") << u"O"_s << QString() << 1 << 0 << qint64(0);
    QTest::newRow("M") << u"M"_s << QString() << 1 << 0 << qint64(0);
}

void TestReceiptController::showAndIncludeByMode()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, caption);
    QFETCH(int, empresa);
    QFETCH(int, autonomo);
    QFETCH(qint64, inssRec);
    // Organization 1 is the lowest code, not the first by name.
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::workedExampleSql(configuracao)
                                 + u"UPDATE empresas SET Codigo = 3 WHERE Codigo = 1;"
                                   u"UPDATE empresas SET Codigo = 1 WHERE Codigo = 2;"
                                   u"UPDATE autonomos SET DESCINSS = 150 WHERE Codigo = 1;"_s));
    QVERIFY2(open(configuracao, false), qPrintable(openFailure()));
    QCOMPARE(m_view->caption, caption);
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    m_receipts->include();
    const Query &q = *m_movimento;
    QCOMPARE(q.state(), Query::State::Insert);
    QCOMPARE(q.asInt(u"Numero"_s), 0);
    QCOMPARE(q.asInt(u"Empresa"_s), empresa);
    QCOMPARE(q.asInt(u"Autonomo"_s), autonomo);
    QCOMPARE(q.value(u"Data"_s).toDate(), QDate::currentDate());
    QCOMPARE(Money::fromVariant(q.value(u"INSS_Rec"_s)).cents(), inssRec);
    QVERIFY(m_view->panel);
    QVERIFY(m_view->lists);
    QCOMPARE(m_view->focused, QStringList{u"EDTData"_s});
    QCOMPARE(m_boxes->count(), 0);
}

void TestReceiptController::statesAndButtons()
{
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2})));
    QVERIFY2(open(u"A"_s, true, false), qPrintable(openFailure()));
    ReceiptController &c = *m_receipts;
    QCOMPARE(c.state(), RecordState::Unopened);
    QCOMPARE(buttonsOf(c.state()), u"-"_s);
    c.alter();
    QCOMPARE(m_boxes->last(), u"Alteração Não é Possível no Momento"_s);
    QVERIFY(c.show());
    QCOMPARE(buttonsOf(c.state()), browsingButtons);

    c.include();
    QCOMPARE(c.state(), RecordState::Including);
    QCOMPARE(buttonsOf(c.state()), includingButtons);
    c.include();
    QCOMPARE(m_boxes->last(), u"Inclusão de Registro em Curso"_s);
    c.alter();
    QCOMPARE(m_boxes->last(), u"Alteração Não é Possível no Momento"_s);
    QCOMPARE(c.state(), RecordState::Including);
    c.abandon();
    QCOMPARE(c.state(), RecordState::Browsing);
    QVERIFY(!m_view->panel && !m_view->lists && !m_movimento->isEditing());
    QCOMPARE(m_movimento->recordCount(), 1);

    c.alter();
    QCOMPARE(c.state(), RecordState::Altering);
    QCOMPARE(buttonsOf(c.state()), alteringButtons);
    QVERIFY(m_view->panel && m_view->lists);
    QCOMPARE(m_view->focused.last(), u"EDTData"_s);
    c.alter();
    QCOMPARE(m_boxes->last(), u"Alteração de Registro em Curso"_s);
    c.include();
    QCOMPARE(m_boxes->last(), u"Inclusão Não é Possível no Momento"_s);
    QCOMPARE(c.state(), RecordState::Altering);
    QCOMPARE(m_boxes->count(), 5);

    // The save's question is asked with the browsing toolbar.
    RecordState asking = RecordState::Unopened;
    m_boxes->answerYes([&] { asking = c.state(); });
    m_boxes->answerNo();
    c.save();
    QCOMPARE(asking, RecordState::ConfirmingSave);
    QCOMPARE(buttonsOf(asking), browsingButtons);
    QCOMPARE(c.state(), RecordState::Browsing);
    QCOMPARE(c.savedState(), RecordState::Altering);
    QVERIFY(!m_view->panel && !m_view->lists);

    c.print();
    QCOMPARE(m_view->printed.size(), 1);
    QCOMPARE(m_view->printed.first().state, RecordState::Printing);
    QCOMPARE(buttonsOf(RecordState::Printing), u"1110010"_s);
    QCOMPARE(c.state(), RecordState::Browsing);
}

void TestReceiptController::saveChecks_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QStringList>("clear"); // fields left empty or zero; "blank place", "negative" gross
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("A organization") << u"A"_s << QStringList{u"Empresa"_s}
                                    << u"Voce Esqueceu de Informar a Organização/Empresa"_s << u"EDTEmpresa"_s;
    QTest::newRow("A service") << u"A"_s << QStringList{u"Servico"_s}
                               << u"Voce Esqueceu de Informar a Descrição da Prestação do Serviço"_s << u"EDTServico"_s;
    QTest::newRow("A place") << u"A"_s << QStringList{u"Localidade"_s}
                             << u"Voce Esqueceu de Informar a Localidade da Prestação do Serviço"_s
                             << u"EDTLocalidade"_s;
    QTest::newRow("A place, blanks only")
        << u"A"_s << QStringList{u"blank place"_s}
        << u"Voce Esqueceu de Informar a Localidade da Prestação do Serviço"_s << u"EDTLocalidade"_s;
    QTest::newRow("A gross 0") << u"A"_s << QStringList{u"Bruto"_s}
                               << u"Voce Esqueceu de Informar o Valor da Prestação do Serviço"_s << u"EDTBruto"_s;
    QTest::newRow("A date") << u"A"_s << QStringList{u"Data"_s} << u"Informe uma Data Válida para o Recibo"_s
                            << u"EDTData"_s;
    QTest::newRow("A date before the rest") << u"A"_s << QStringList{u"Bruto"_s, u"Servico"_s, u"Data"_s}
                                            << u"Informe uma Data Válida para o Recibo"_s << u"EDTData"_s;
    QTest::newRow("O worker") << u"O"_s << QStringList{u"Autonomo"_s} << u"Voce Esqueceu de Informar o Autonomo"_s
                              << u"EDTAutonomo"_s;
    QTest::newRow("O gross 0, two blanks")
        << u"O"_s << QStringList{u"Bruto"_s} << u"Voce Esqueceu de Informar o  Valor da Prestação do Serviço"_s
        << u"EDTBruto"_s;
    QTest::newRow("M worker before the service") << u"M"_s << QStringList{u"Servico"_s, u"Autonomo"_s}
                                                 << u"Voce Esqueceu de Informar o Autonomo"_s << u"EDTAutonomo"_s;
    QTest::newRow("O negative gross passes") << u"O"_s << QStringList{u"negative"_s} << QString() << QString();
}

void TestReceiptController::saveChecks()
{
    QFETCH(QString, configuracao);
    QFETCH(QStringList, clear);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QVERIFY2(open(configuracao), qPrintable(openFailure()));
    QVERIFY(enter({}));
    Query &q = *m_movimento;
    for (const QString &field : std::as_const(clear)) {
        if (field == u"negative") {
            QVERIFY(q.setValue(u"Bruto"_s, u"-100.00"_s));
            m_receipts->grossEntered();
        }
        else if (field == u"Bruto")
            QVERIFY(q.setValue(field, u"0.00"_s));
        else if (field == u"blank place")
            QVERIFY(q.setValue(u"Localidade"_s, u"   "_s));
        else
            QVERIFY(q.setValue(field, field == u"Empresa" || field == u"Autonomo" ? QVariant(0) : QVariant()));
    }
    m_view->focused.clear();
    if (message.isEmpty()) {
        m_boxes->answerYes();
        m_receipts->save();
        QCOMPARE(m_boxes->texts(), QStringList{confirmSave});
        QCOMPARE(stored(1, u"Bruto, ISS, INSS, Liquido"_s), u"-100.00/-5.00/0.00/-95.00"_s);
        return;
    }
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList{message});
    QCOMPARE(m_view->focused, QStringList{focus});
    QCOMPARE(m_receipts->state(), RecordState::Including);
    QVERIFY(m_view->panel);
    QVERIFY(m_movimento->isEditing());
    QCOMPARE(receiptCount(), 0);
}

void TestReceiptController::saveFailuresKeepTheReceipt_data()
{
    QTest::addColumn<bool>("including");
    QTest::addColumn<QString>("message");
    // The server's reason after the fixed text.
    const QString reason = u"\r\rO banco de dados recusou a operação.\rrecusado"_s;
    QTest::newRow("inclusion") << true << u"Não Foi Possível Efetivar a Inclusão do RPA"_s + reason;
    QTest::newRow("alteration") << false << u"Não Foi Possível Efetivar as Alterações do RPA"_s + reason;
}

void TestReceiptController::saveFailuresKeepTheReceipt()
{
    QFETCH(bool, including);
    QFETCH(QString, message);
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 4, 2}))); // a month of its own
    QVERIFY2(open(u"O"_s), qPrintable(openFailure()));
    // The server refuses the write while the table recusa has a row.
    QVERIFY_DB(*m_db, m_db->exec(u"CREATE TABLE recusa (n INT);\nINSERT INTO recusa VALUES (1);"_s));
    QSqlQuery trigger(m_db->db());
    QVERIFY_SQL(trigger, exec(u"CREATE TRIGGER recusa_recibo BEFORE %1 ON movimento FOR EACH ROW "
                              u"BEGIN IF (SELECT COUNT(*) FROM recusa) > 0 THEN "
                              u"SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'recusado'; END IF; END"_s.arg(
                                  including ? u"INSERT"_s : u"UPDATE"_s)));
    if (including) {
        QVERIFY(enter({}));
    } else {
        m_receipts->alter();
        QVERIFY(m_movimento->setValue(u"Bruto"_s, u"2800.00"_s));
    }
    m_boxes->answerYes();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList({confirmSave, message}));
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    // The receipt stays in the panel as typed, to be saved again.
    QVERIFY(m_view->panel);
    QVERIFY(m_movimento->isEditing());
    QCOMPARE(m_movimento->asString(u"Bruto"_s), u"2800.00"_s);
    QCOMPARE(stored(1, u"Bruto"_s), u"1000.00"_s);
    QCOMPARE(receiptCount(), 1);

    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM recusa"_s));
    m_boxes->clear();
    m_boxes->answerYes();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList{confirmSave});
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(including ? 2 : 1, u"Bruto, Liquido"_s), u"2800.00/2305.35"_s);
}

void TestReceiptController::saveOfAReceiptChangedElsewhere()
{
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2})));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    m_receipts->alter();
    QVERIFY(m_movimento->setValue(u"Bruto"_s, u"3000.00"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = 2900 WHERE Numero = 1"_s));
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(2, 1, {2013, 5, 3}))); // and adds a receipt
    m_boxes->answerYes();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(),
             QStringList({confirmSave, u"Outra estação alterou ou excluiu este registro depois que ele foi lido. "
                                       u"Nada foi gravado; o registro foi lido novamente."_s}));
    // Shown as it is now, the panel put away.
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QVERIFY(!m_view->panel && !m_view->lists);
    QCOMPARE(m_movimento->asString(u"Bruto"_s), u"2900.00"_s);
    QCOMPARE(m_movimento->asInt(u"Numero"_s), 1);
    QCOMPARE(stored(1, u"Bruto"_s), u"2900.00"_s);
    // The list was read again: the other station's receipt is in it.
    QCOMPARE(m_movimento->recordCount(), 2);

    // With nothing in the panel the save has nothing to write.
    m_boxes->clear();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList{u"Erro ao Tentar Gravar Dados"_s});
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
}

// Another station saves a receipt of the same month between the confirmation of
// the panel's amounts and the save: the save computes on what is stored, and the user
// hears the new amounts before the print question.
void TestReceiptController::amountsComputedAgainAreToldBeforePrinting()
{
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    QVERIFY(enter({}));
    QCOMPARE(m_movimento->asString(u"Liquido"_s), u"2305.35"_s);
    // The other station's receipt is stored while the confirmation is on screen.
    bool inserted = false;
    m_boxes->answerYes([&] { inserted = m_db->exec(receiptRow(50, 1, {2013, 5, 2})); });
    m_boxes->answerNo(); // no printing
    m_receipts->alimonyEntered();
    QVERIFY(inserted);
    QCOMPARE(m_boxes->texts().size(), 3);
    QCOMPARE(m_boxes->texts().at(0), confirmSave);
    QCOMPARE(m_boxes->texts().at(2), askPrint);
    const QString told = m_boxes->texts().at(1);
    const QStringList now = stored(51, u"Adiantamentos, IRPF, Liquido"_s).split(u'/');
    QCOMPARE(now.first(), u"1000.00"_s);
    for (const QString &line :
         {u"O recibo 51 foi gravado com valores calculados de novo"_s,
          u"Outros Vlr. no Mês: %1 (a tela mostrava %2)"_s.arg(Format::money(Money::fromVariant(now.at(0))),
                                                                Format::money(Money::fromVariant(u"0.00"_s))),
          u"I.R.R.F.: %1 (a tela mostrava %2)"_s.arg(Format::money(Money::fromVariant(now.at(1))),
                                                     Format::money(Money::fromVariant(u"46.65"_s))),
          u"Valor Líquido: %1 (a tela mostrava %2)"_s.arg(Format::money(Money::fromVariant(now.at(2))),
                                                          Format::money(Money::fromVariant(u"2305.35"_s)))})
        QVERIFY2(told.contains(line), qPrintable(told));
    // The same amounts again: nothing to tell.
    m_boxes->clear();
    m_receipts->alter();
    m_boxes->answerYes();
    m_boxes->answerNo();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList({confirmSave, askPrint}));
}

void TestReceiptController::declinedSaveKeepsTheReceiptPending()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, IRPF, INSS, "
                                 u"PensaoPaga) VALUES (1, 1, 1, '2013-05-02', 2800, 46.65, 308, 0)"_s));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    Query &q = *m_movimento;
    QVERIFY(enter({{2013, 5, 20}, 1, u"AULA"_s, u"CAMPINAS"_s, u"P1"_s, u"2000.00"_s}));
    QCOMPARE(q.asString(u"Adiantamentos"_s), u"2800.00"_s);
    m_boxes->answerNo();
    m_receipts->alimonyEntered();
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QVERIFY(m_view->panel);
    QVERIFY(q.isEditing());
    QCOMPARE(receiptCount(), 1);
    // Browsing with the panel open: the month's other values stay as they were.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = 1000 WHERE Numero = 1"_s));
    QVERIFY(q.setValue(u"Bruto"_s, u"2500.00"_s));
    m_receipts->grossEntered();
    QCOMPARE(q.asString(u"ISS"_s), u"125.00"_s);
    QCOMPARE(q.asString(u"Adiantamentos"_s), u"2800.00"_s);
    // Include is refused while the receipt is pending; alter goes on with it.
    m_receipts->include();
    QCOMPARE(m_boxes->last(), u"Inclusão Não é Possível no Momento"_s);
    m_receipts->alter();
    QCOMPARE(m_receipts->state(), RecordState::Altering);
    m_boxes->answerYes();
    m_boxes->answerNo();
    m_receipts->save();
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(2, u"Bruto, Adiantamentos"_s), u"2500.00/1000.00"_s); // the save computes it again
}

void TestReceiptController::cloneIsThirtyDaysLater_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::newRow("31 January") << QDate(2023, 1, 31) << QDate(2023, 3, 2);
    QTest::newRow("31 January, leap year") << QDate(2024, 1, 31) << QDate(2024, 3, 1);
}

void TestReceiptController::cloneIsThirtyDaysLater()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, "
                                 u"Localidade, Bruto, INSS_Rec, PensaoPaga, ISS, INSS, IRPF, Liquido) VALUES "
                                 u"(4, 1, 2, '%1', 'AULA', 'P9', 'SANTOS', 1000, 50, 20, 50, 110, 0, 840)"_s.arg(
                                     from.toString(Qt::ISODate))));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    m_boxes->answerYes();
    m_receipts->cloneReceipt();
    QCOMPARE(m_boxes->texts(), QStringList{u"BETA COMERCIO\r\rAULA\r\rConfirma a Clonagem deste Recibo ? "_s});
    QCOMPARE(m_receipts->state(), RecordState::Including);
    QVERIFY(m_view->panel && m_view->lists);
    QCOMPARE(m_view->focused, QStringList{u"EDTData"_s});
    const Query &q = *m_movimento;
    QCOMPARE(q.state(), Query::State::Insert);
    QCOMPARE(q.value(u"Data"_s).toDate(), to);
    QCOMPARE(q.asInt(u"Numero"_s), 0);
    QCOMPARE(q.asInt(u"Autonomo"_s), 1);
    QCOMPARE(q.asInt(u"Empresa"_s), 2);
    QCOMPARE(q.asString(u"Servico"_s), u"AULA"_s);
    QCOMPARE(q.asString(u"Localidade"_s), u"SANTOS"_s);
    QCOMPARE(q.asString(u"Projeto"_s), u"P9"_s);
    QCOMPARE(Money::fromVariant(q.value(u"Bruto"_s)).cents(), 100000);
    QCOMPARE(Money::fromVariant(q.value(u"INSS_Rec"_s)).cents(), 5000);
    QCOMPARE(Money::fromVariant(q.value(u"PensaoPaga"_s)).cents(), 2000);
    QVERIFY(q.value(u"ISS"_s).isNull()); // computed again on the way, not carried
    QVERIFY(q.value(u"Liquido"_s).isNull());
    m_boxes->answerYes();
    m_boxes->answerNo();
    m_receipts->save();
    QCOMPARE(stored(5, u"Data, Empresa, Servico, Bruto"_s), to.toString(Qt::ISODate) + u"/2/AULA/1000.00"_s);
}

void TestReceiptController::cloneNeedsAReceiptAndAYes_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<bool>("withReceipt");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("declined") << u"A"_s << true
                              << QStringList{u"ALFA SERVICOS\r\rAULA\r\rConfirma a Clonagem deste Recibo ? "_s};
    QTest::newRow("empty list") << u"A"_s << false << QStringList();
    QTest::newRow("mode O has none") << u"O"_s << true << QStringList();
}

void TestReceiptController::cloneNeedsAReceiptAndAYes()
{
    QFETCH(QString, configuracao);
    QFETCH(bool, withReceipt);
    QFETCH(QStringList, boxes);
    if (withReceipt)
        QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2})));
    QVERIFY2(open(configuracao), qPrintable(openFailure()));
    if (!boxes.isEmpty())
        m_boxes->answerNo();
    m_receipts->cloneReceipt();
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QVERIFY(!m_movimento->isEditing());
    QVERIFY(!m_view->panel && !m_view->lists);
}

void TestReceiptController::editingRefusesCloneAndDelete_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<RecordState>("state");
    QTest::newRow("including") << u"including"_s << RecordState::Including;
    QTest::newRow("altering") << u"altering"_s << RecordState::Altering;
    QTest::newRow("pending after a declined save") << u"pending"_s << RecordState::Browsing;
}

void TestReceiptController::editingRefusesCloneAndDelete()
{
    QFETCH(QString, situation);
    QFETCH(RecordState, state);
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2})));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    Query &q = *m_movimento;
    if (situation == u"altering") {
        m_receipts->alter();
    } else {
        QVERIFY(enter({}));
        if (situation == u"pending") {
            m_boxes->answerNo();
            m_receipts->save();
            m_boxes->clear();
        }
    }
    const Query::State editing = q.state();
    const QDate date = q.value(u"Data"_s).toDate();
    m_receipts->cloneReceipt(); // silently nothing
    QCOMPARE(m_boxes->count(), 0);
    m_receipts->remove();
    QCOMPARE(m_boxes->texts(), QStringList{u"Exclusão Não é Possível no Momento"_s});
    QCOMPARE(m_receipts->state(), state);
    QCOMPARE(q.state(), editing);
    QCOMPARE(q.value(u"Data"_s).toDate(), date);
    QVERIFY(m_view->panel);
    QCOMPARE(receiptCount(), 1);
}

void TestReceiptController::deleteAsksOnce_data()
{
    QTest::addColumn<QString>("configuracao");
    QTest::addColumn<QString>("question");
    QTest::newRow("A") << u"A"_s << u"ALFA SERVICOS\r\rConfirma a Exclusão do Recibo ? "_s;
    QTest::newRow("O") << u"O"_s << u"JOAO DA SILVA\r\rConfirma a Exclusão do Recibo Autonomo ? "_s;
    QTest::newRow("M") << u"M"_s << u"JOAO DA SILVA\r\rConfirma a Exclusão do Recibo Autonomo ? "_s;
}

void TestReceiptController::deleteAsksOnce()
{
    QFETCH(QString, configuracao);
    QFETCH(QString, question);
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2})));
    QVERIFY2(open(configuracao), qPrintable(openFailure()));
    m_boxes->answerNo();
    m_receipts->remove();
    QCOMPARE(m_boxes->texts(), QStringList{question});
    QVERIFY(m_boxes->shown().last().defaultNo);
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QCOMPARE(receiptCount(), 1);
    m_boxes->answerYes();
    m_receipts->remove();
    QCOMPARE(m_boxes->texts(), QStringList({question, question}));
    QCOMPARE(m_receipts->state(), RecordState::Browsing);
    QCOMPARE(receiptCount(), 0);
    QCOMPARE(m_movimento->recordCount(), 0);
    QVERIFY(!m_view->panel);
    // An empty list has nothing to delete and asks nothing.
    m_receipts->remove();
    QCOMPARE(m_boxes->count(), 2);
}

void TestReceiptController::keepLastData()
{
    // An empty list: nothing to keep, and the zero base replaces the worker's own.
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    Query *q = m_movimento.get();
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 150"_s));
    m_receipts->include();
    QCOMPARE(Money::fromVariant(q->value(u"INSS_Rec"_s)).cents(), 15000); // the worker's base
    m_receipts->abandon();
    m_receipts->setKeepLast(true);
    m_receipts->include();
    QCOMPARE(q->asInt(u"Empresa"_s), 0);
    QCOMPARE(q->asString(u"Servico"_s), QString());
    QVERIFY(Money::fromVariant(q->value(u"INSS_Rec"_s)).isZero());
    QVERIFY(Money::fromVariant(q->value(u"Bruto"_s)).isZero());
    m_receipts->abandon();

    // Mode O keeps the previous worker, service, place, project and amounts, and
    // the organization is set anew.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, "
                                 u"Localidade, Bruto, INSS_Rec, PensaoPaga) VALUES "
                                 u"(3, 2, 2, '2013-05-02', 'AULA', 'P9', 'SANTOS', 1000, 50, 20)"_s));
    QVERIFY2(open(u"O"_s, false), qPrintable(openFailure()));
    q = m_movimento.get();
    m_receipts->setKeepLast(true);
    m_receipts->include();
    QCOMPARE(stored(3, u"Autonomo, Servico, Localidade, Projeto, Bruto, INSS_Rec, PensaoPaga"_s),
             QStringList({q->asString(u"Autonomo"_s), q->asString(u"Servico"_s), q->asString(u"Localidade"_s),
                          q->asString(u"Projeto"_s), q->asString(u"Bruto"_s), q->asString(u"INSS_Rec"_s),
                          q->asString(u"PensaoPaga"_s)})
                 .join(u'/'));
    QCOMPARE(q->asInt(u"Empresa"_s), 1); // the lowest code, not the remembered 2
    QCOMPARE(q->value(u"Data"_s).toDate(), QDate::currentDate());
    m_receipts->abandon();

    // Mode A keeps the organization.
    QVERIFY2(open(u"A"_s, false), qPrintable(openFailure()));
    m_receipts->setKeepLast(true);
    m_receipts->include();
    QCOMPARE(m_movimento->asInt(u"Empresa"_s), 2);
    QCOMPARE(m_movimento->asInt(u"Autonomo"_s), 1);
}

void TestReceiptController::placeDefaultIncludingVersusAltering()
{
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 2, {2013, 5, 2})));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    Query &q = *m_movimento;
    // Including: the organization's place, always, over what was typed.
    m_receipts->include();
    QVERIFY(q.setValue(u"Localidade"_s, u"JUNDIAI"_s));
    QVERIFY(q.setValue(u"Empresa"_s, 1));
    m_receipts->organizationChosen();
    QCOMPARE(q.asString(u"Localidade"_s), u"CAMPINAS"_s);
    m_receipts->abandon();

    // Altering: a place that is filled stays; an empty one takes the default.
    m_receipts->alter();
    QVERIFY(q.setValue(u"Empresa"_s, 1));
    m_receipts->organizationChosen();
    QCOMPARE(q.asString(u"Localidade"_s), u"RIO CLARO"_s);
    QVERIFY(q.setValue(u"Localidade"_s, QVariant()));
    m_receipts->organizationChosen();
    QCOMPARE(q.asString(u"Localidade"_s), u"CAMPINAS"_s);
    m_receipts->abandon();

    // Mode M has no place default.
    QVERIFY2(open(u"M"_s, false), qPrintable(openFailure()));
    m_receipts->include();
    m_receipts->organizationChosen();
    QVERIFY(m_movimento->value(u"Localidade"_s).isNull());
    QCOMPARE(m_boxes->count(), 0);
}

void TestReceiptController::workerSelectorSetsTheInssBase()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, "
                                 u"Bruto, INSS_Rec) VALUES (1, 1, 1, '2013-05-02', 'AULA', 'SANTOS', 1000, 75)"_s));
    QVERIFY2(open(u"O"_s), qPrintable(openFailure()));
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE autonomos SET DESCINSS = 300 WHERE Codigo = 2"_s));
    // Also while altering, over the receipt's own base.
    m_receipts->alter();
    QCOMPARE(m_movimento->asString(u"INSS_Rec"_s), u"75.00"_s);
    QVERIFY(m_movimento->setValue(u"Autonomo"_s, 2));
    m_receipts->workerChosen();
    QCOMPARE(m_movimento->asString(u"INSS_Rec"_s), u"300.00"_s);
}

void TestReceiptController::currentOrganizationFilter()
{
    QVERIFY_DB(*m_db, m_db->exec(receiptRow(1, 1, {2013, 5, 2}) + receiptRow(2, 2, {2013, 5, 3})
                                 + receiptRow(3, 1, {2013, 5, 4})));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    Query &q = *m_movimento;
    QVERIFY(q.locate(u"Numero"_s, 3));
    m_receipts->setFilterCurrent(true);
    QVERIFY(m_receipts->filtersCurrent());
    QCOMPARE(q.recordCount(), 2);
    QCOMPARE(q.asInt(u"Numero"_s), 3);

    // A new receipt of the other organization is stored and leaves the list.
    QVERIFY(enter({{2013, 5, 10}, 2}));
    m_boxes->answerYes();
    m_boxes->answerNo();
    m_receipts->alimonyEntered();
    QVERIFY(!m_view->panel);
    QCOMPARE(stored(4, u"Empresa"_s), u"2"_s);
    QCOMPARE(q.recordCount(), 2);
    QVERIFY(!q.locate(u"Numero"_s, 4));

    m_receipts->setFilterCurrent(false);
    QVERIFY(!m_receipts->filtersCurrent());
    QCOMPARE(q.recordCount(), 4);
}

void TestReceiptController::printing()
{
    // Mode A asks after the save; "Imprimir Direto" sends it to the printer.
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    QVERIFY(enter({}));
    m_boxes->answerYes();
    m_boxes->answerYes();
    m_receipts->alimonyEntered();
    m_receipts->setPrintDirect(true);
    QVERIFY(enter({{2013, 5, 20}}));
    m_boxes->answerYes();
    m_boxes->answerYes();
    m_receipts->save();
    QCOMPARE(m_boxes->texts(), QStringList({confirmSave, askPrint, confirmSave, askPrint}));
    QCOMPARE(m_view->printed.size(), 2);
    QCOMPARE(m_view->printed.at(0).numero, 1);
    QVERIFY(!m_view->printed.at(0).direct);
    QCOMPARE(m_view->printed.at(1).numero, 2);
    QVERIFY(m_view->printed.at(1).direct);
    QVERIFY(!m_view->panel && !m_view->lists); // let go after the print
    // The print command: the receipt under the cursor.
    QVERIFY(m_movimento->locate(u"Numero"_s, 1));
    m_receipts->print();
    QCOMPARE(m_view->printed.size(), 3);
    QCOMPARE(m_view->printed.last().numero, 1);
    QVERIFY(m_view->printed.last().direct);

    // Mode O neither asks nor prints directly.
    QVERIFY2(open(u"O"_s, false), qPrintable(openFailure()));
    m_receipts->setPrintDirect(true);
    QVERIFY(enter({{2013, 5, 10}, 2}));
    m_boxes->clear();
    m_boxes->answerYes();
    m_receipts->alimonyEntered();
    QCOMPARE(m_boxes->texts(), QStringList{confirmSave});
    QVERIFY(m_view->printed.isEmpty());
    QVERIFY(m_movimento->locate(u"Numero"_s, 3));
    m_receipts->print();
    QCOMPARE(m_view->printed.size(), 1);
    QCOMPARE(m_view->printed.first().numero, 3);
    QVERIFY(!m_view->printed.first().direct);
}

void TestReceiptController::savedReceiptPastThePagesRead()
{
    // Newer receipts fill the first page: the saved one sorts beyond what the list read.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Localidade, Bruto) "
                                 u"SELECT 100 + seq, 1, 1, DATE'2014-01-01' + INTERVAL seq DAY, 'AULA', 'RIO CLARO', "
                                 u"1000 FROM seq_1_to_250"_s));
    QVERIFY2(open(u"A"_s), qPrintable(openFailure()));
    QVERIFY(m_movimento->canFetchMore());
    QVERIFY(enter({}));
    m_boxes->answerYes();
    m_boxes->answerYes();
    m_receipts->alimonyEntered();
    const int numero = m_db->scalar(u"select max(Numero) from movimento"_s).toInt();
    QCOMPARE(numero, 351);
    QCOMPARE(m_view->printed.size(), 1);
    QCOMPARE(m_view->printed.last().numero, numero);
    QCOMPARE(m_movimento->asInt(u"Numero"_s), numero); // the list went to it
}

void TestReceiptController::closingDuringInclusionAsks()
{
    QVERIFY2(open(u"O"_s), qPrintable(openFailure()));
    QVERIFY(enter({}));
    m_boxes->answerNo();
    QVERIFY(!m_receipts->close());
    QCOMPARE(m_boxes->texts(), QStringList{u"Existem dados não gravados. Descartar?"_s});
    QVERIFY(m_boxes->shown().last().defaultNo);
    QVERIFY(m_movimento->isEditing()); // kept as typed
    QVERIFY(m_view->lists);
    m_boxes->answerYes();
    QVERIFY(m_receipts->close());
    QVERIFY(!m_view->lists);
    QVERIFY(!m_movimento->isOpen());
    QCOMPARE(receiptCount(), 0);
}

QTEST_GUILESS_MAIN(TestReceiptController)
#include "tst_receiptcontroller.moc"
