#include "pdfwords.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include "core/datamodule/tdm.h"
#include "core/db/schemaupgrade.h"
#include "gui/reports/incomestatementscreen.h"
#include "gui/reports/reportpreview.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The "Comprovante de Rendimentos" window: the organization, the year and the
// workers paid in it, the preview of one or all statements, the warning of a
// missing CPF, the empty year's message and the PDFs saved one per worker.
class TestIncomeStatementScreen : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void choicesFollowTheOrganizationAndYear();
    void previewOneOrAll();
    void emptyYearGivesTheMessage();
    void separatePdfs();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    QList<ReportDocument> m_previews;
    QTemporaryDir m_dir;
};

void TestIncomeStatementScreen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    QString error;
    QVERIFY2(SchemaUpgrade::run(m_db->db(), &error), qPrintable(error));
    QVERIFY_DB(*m_db, m_db->exec(uR"(
INSERT INTO empresas (Codigo, Empresa, CNPJ, Responsavel) VALUES
  (1, 'BETA SERVICOS', '11222333000181', 'MARIA CONTADORA'), (2, 'ALFA COMERCIO', '15881399000134', NULL);
INSERT INTO autonomos (Codigo, Nome, CPF) VALUES (1, 'CARLOS SOUZA', '52998224725'), (2, 'ANA LIMA', NULL);
INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, INSS, PensaoPaga, IRPF) VALUES
  (1, 1, 1, '2024-02-10', 1000.00, 110.00, 0.00, 0.00),
  (2, 2, 1, '2024-03-10', 3000.00, 330.00, 0.00, 55.30),
  (3, 1, 2, '2023-03-10', 500.00, 55.00, 0.00, 0.00);
)"_s));
}

void TestIncomeStatementScreen::init()
{
    m_messages = std::make_unique<ScriptedMessages>();
    m_previews.clear();
    ReportPreview::setRunner([this](const ReportDocument &doc, QWidget *) {
        m_previews << doc;
        return 0;
    });
}

void TestIncomeStatementScreen::cleanup()
{
    ReportPreview::setRunner({});
    QVERIFY2(m_messages->unexpected().isEmpty(), qPrintable(m_messages->unexpected().join(u'\n')));
    m_messages.reset();
}

void TestIncomeStatementScreen::cleanupTestCase()
{
    m_db.reset();
}

namespace {

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

void TestIncomeStatementScreen::choicesFollowTheOrganizationAndYear()
{
    IncomeStatementScreen w;
    w.show();
    QCOMPARE(w.windowTitle(), u" TOLVERA - Comprovante de Rendimentos"_s);
    QCOMPARE(items(w.CBEmpresa), (QStringList{u"ALFA COMERCIO"_s, u"BETA SERVICOS"_s}));
    QCOMPARE(w.EDTAno->value(), QDate::currentDate().year() - 1);
    w.EDTAno->setValue(2024);
    QCOMPARE(items(w.CBAutonomo), QStringList{IncomeStatementScreen::allWorkers}); // ALFA paid nobody in 2024
    QVERIFY(w.EDTResponsavel->text().isEmpty());
    w.CBEmpresa->setCurrentIndex(1);
    QCOMPARE(items(w.CBAutonomo), (QStringList{IncomeStatementScreen::allWorkers, u"ANA LIMA"_s, u"CARLOS SOUZA"_s}));
    QCOMPARE(w.EDTResponsavel->text(), u"MARIA CONTADORA"_s);
    w.EDTAno->setValue(2023);
    QCOMPARE(items(w.CBAutonomo), QStringList{IncomeStatementScreen::allWorkers});
    QVERIFY(m_messages->shown().isEmpty());
}

void TestIncomeStatementScreen::previewOneOrAll()
{
    IncomeStatementScreen w;
    w.show();
    w.EDTAno->setValue(2024);
    w.CBEmpresa->setCurrentIndex(1);

    // All workers: the missing CPF is said once, then one page each.
    WidgetDriver::click(w.BTVisualizar);
    QCOMPARE(m_messages->texts(),
             QStringList{u"O comprovante não vale sem estes dados, que sairão em branco:\nO autônomo ANA LIMA não tem CPF."_s});
    QCOMPARE(m_previews.size(), 1);
    QCOMPARE(m_previews.last().pageCount(), 2);
    QCOMPARE(m_previews.last().find(u"ANA LIMA"_s).page, 0);
    QCOMPARE(m_previews.last().find(u"CARLOS SOUZA"_s).page, 1);
    QVERIFY(m_previews.last().find(u"Ano-calendário de 2024"_s).isValid());

    // One worker, with a responsible typed for this printing.
    m_messages->clear();
    w.CBAutonomo->setCurrentIndex(w.CBAutonomo->findText(u"CARLOS SOUZA"_s));
    WidgetDriver::type(w.EDTResponsavel, u"JOSÉ SILVA"_s);
    WidgetDriver::click(w.BTVisualizar);
    QVERIFY(m_messages->shown().isEmpty());
    const ReportDocument doc = m_previews.last();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.find(u"CARLOS SOUZA"_s).isValid());
    QVERIFY(doc.find(u"JOSÉ SILVA"_s).isValid());
    QVERIFY(!doc.find(u"ANA LIMA"_s).isValid());
    QVERIFY(doc.find(u"1.000,00"_s).isValid());
}

void TestIncomeStatementScreen::emptyYearGivesTheMessage()
{
    IncomeStatementScreen w;
    w.show();
    w.EDTAno->setValue(2022);
    WidgetDriver::click(w.BTVisualizar);
    QCOMPARE(m_messages->texts(), QStringList{u"Nenhum recibo pela organização ALFA COMERCIO em 2022."_s});
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    QVERIFY(m_previews.isEmpty());
}

void TestIncomeStatementScreen::separatePdfs()
{
    IncomeStatementScreen w;
    w.show();
    w.EDTAno->setValue(2024);
    w.CBEmpresa->setCurrentIndex(1);
    const QString folder = m_dir.filePath(u"comprovantes"_s);
    m_messages->answerText(folder);
    WidgetDriver::click(w.BTSalvarPdfs);
    QCOMPARE(m_messages->lastKind(), u"information"_s);
    QCOMPARE(m_messages->last(), u"2 comprovante(s) gravado(s) em %1."_s.arg(QDir::toNativeSeparators(folder)));
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    QCOMPARE(files, (QStringList{u"Comprovante-2024-52998224725-CARLOS_SOUZA.pdf"_s,
                                 u"Comprovante-2024-sem_CPF_2-ANA_LIMA.pdf"_s}));
    QVERIFY(PdfWords::find(PdfWords::read(QDir(folder).filePath(files.first())), u"CARLOS"_s));
    QVERIFY(m_previews.isEmpty());

    // Cancelled folder choice: nothing written, nothing said after the warning.
    m_messages->clear();
    m_messages->answerCancel();
    WidgetDriver::click(w.BTSalvarPdfs);
    QCOMPARE(m_messages->lastKind(), u"chooseFolder"_s);
}

QTEST_MAIN(TestIncomeStatementScreen)
#include "tst_incomestatementscreen.moc"
