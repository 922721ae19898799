#include "samplereceipts.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include "gui/reports/receiptprint.h"
#include "gui/reports/reportpreview.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The receipt windows' print command, up to the preview and its "Salvar PDF".
class TestReceiptPrint : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void previewsTheLayoutOfTheParameters();
    void settingThatPrintsNothingShowsNothing();
    void unknownReceiptIsReported();
    void previewSavesPdfAsRpaNumber();

private:
    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    QList<ReportDocument> m_previewed;
};

void TestReceiptPrint::init()
{
    m_db = std::make_unique<TestDatabase>(TDM::myDbName);
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::receiptSql()));
    m_messages = std::make_unique<ScriptedMessages>();
    m_previewed.clear();
    ReportPreview::setRunner([this](const ReportDocument &doc, QWidget *) {
        m_previewed << doc;
        return 0;
    });
}

void TestReceiptPrint::cleanup()
{
    ReportPreview::setRunner({});
    m_messages.reset();
    m_db.reset();
}

void TestReceiptPrint::previewsTheLayoutOfTheParameters()
{
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET ImpressaoRPA = '2'"_s));
    QVERIFY(ReceiptPrint::print(SampleReceipts::receiptNumber));
    QCOMPARE(m_previewed.size(), 1);
    const ReportDocument &doc = m_previewed.first();
    QCOMPARE(doc.pageCount(), 1);
    QCOMPARE(doc.docName, u"Cadastro das Contas Bancárias"_s);
    QVERIFY(!doc.textSearch);
    QVERIFY(!doc.outlineAvailable);
    int titles = 0;
    for (const ReportDocument::Item &it : doc.pages.first().items)
        titles += it.text == u"RECIBO DE PAGAMENTO A CONTRIBUINTE INDIVIDUAL"_s;
    QCOMPARE(titles, 2);
    QCOMPARE(m_messages->count(), 0);
}

void TestReceiptPrint::settingThatPrintsNothingShowsNothing()
{
    for (const QString &setting : {u"d"_s, u""_s}) {
        QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET ImpressaoRPA = '%1'"_s.arg(setting)));
        QVERIFY(!ReceiptPrint::print(SampleReceipts::receiptNumber));
        QVERIFY(!ReceiptPrint::print(SampleReceipts::receiptNumber, ReceiptPrint::Output::Printer));
    }
    QCOMPARE(m_previewed.size(), 0);
    QCOMPARE(m_messages->count(), 0);
}

void TestReceiptPrint::unknownReceiptIsReported()
{
    QVERIFY(!ReceiptPrint::print(404));
    QCOMPARE(m_previewed.size(), 0);
    QCOMPARE(m_messages->lastKind(), u"error"_s);
    QCOMPARE(m_messages->last(), u"Recibo 404 não encontrado."_s);
}

void TestReceiptPrint::previewSavesPdfAsRpaNumber()
{
    QVERIFY(ReceiptPrint::print(SampleReceipts::receiptNumber));
    QCOMPARE(m_previewed.size(), 1);
    ReportPreview preview(m_previewed.first());
    QTemporaryDir dir;
    const QString path = dir.filePath(u"recibo.pdf"_s);
    m_messages->answerText(path);
    preview.savePdf();
    QCOMPARE(m_messages->lastKind(), u"saveFile"_s);
    QCOMPARE(m_messages->shown().last().suggested,
             QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"RPA-7.pdf"_s));
    QVERIFY(QFileInfo(path).size() > 1000);
}

QTEST_MAIN(TestReceiptPrint)
#include "tst_receiptprint.moc"
