/*
 * Tests ReceiptDocument, which builds one receipt's ReportDocument from its row in movimento, its
 * organization and worker rows and the layout setting of the parameters row. init recreates and
 * reseeds the database before each test function, so a test may delete, update or drop tables
 * without affecting the next one. Results are checked either as the document's text items, through
 * texts(), or as the text pdftotext extracts from the rendered PDF, through pageText().
 */
#include "pdfwords.h"
#include "samplereceipts.h"
#include "testdatabase.h"

#include "core/report/reportrenderer.h"
#include "core/reports/receiptdocument.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Status = ReceiptDocument::Status;

// Lets the status enum be a column of QTest data tables.
Q_DECLARE_METATYPE(ReceiptDocument::Status)

// A receipt read from the database and laid out in the layout the parameters choose.
class TestReceiptDocument : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void layoutFromParameters_data();
    void layoutFromParameters();
    void printsTheReceiptsOwnParties();
    void missingPartiesPrintBlank();
    void unknownReceipt();
    void unreadableDatabase();
    void changesNoData();

private:
    QStringList pageText(const ReportDocument &doc);
    QString texts(const ReportDocument &doc) const;

    // Recreated by init for every test function and released by cleanup.
    std::unique_ptr<TestDatabase> m_db;
    // Every pageText call overwrites the same receipt.pdf in it.
    QTemporaryDir m_dir;
};

void TestReceiptDocument::init()
{
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    // Each test function starts from the sample receipt data.
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::receiptSql()));
}

void TestReceiptDocument::cleanup()
{
    m_db.reset();
}

// Every text the page prints, in order, joined by newlines.
QString TestReceiptDocument::texts(const ReportDocument &doc) const
{
    // Only Text items, from every page, in order.
    QStringList out;
    for (const ReportDocument::Page &page : doc.pages) {
        for (const ReportDocument::Item &it : page.items) {
            if (it.kind == ReportItem::Kind::Text)
                out << it.text;
        }
    }
    // Joining by newlines lets a test match a whole item, as in "\n27,35\n", rather than part of a
    // longer one.
    return out.join(u'\n');
}

// What reaches the PDF, page by page.
QStringList TestReceiptDocument::pageText(const ReportDocument &doc)
{
    const QString pdf = m_dir.filePath(u"receipt.pdf"_s);
    // A failed render gives no pages, which the page count check then reports.
    if (!ReportRenderer(doc).writePdf(pdf))
        return {};
    // Text of the PDF kept in its layout and written to standard output, split on the form feed
    // that ends each page.
    QStringList pages = PdfWords::tool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s}).split(u'\f');
    pages.removeLast(); // pdftotext ends every page with a form feed
    return pages;
}

void TestReceiptDocument::layoutFromParameters_data()
{
    QTest::addColumn<QString>("setting"); // "<none>": no parameters row
    QTest::addColumn<Status>("status");
    QTest::addColumn<int>("receipts");    // copies of the receipt on the page
    QTest::addColumn<bool>("declaration");
    QTest::newRow("1: one copy") << u"1"_s << Status::Ready << 1 << false;
    QTest::newRow("2: both copies on one page") << u"2"_s << Status::Ready << 2 << false;
    QTest::newRow("D: receipt and declaration") << u"D"_s << Status::Ready << 1 << true;
    // Only the listed settings choose a layout; lowercase "d" is not "D".
    QTest::newRow("d prints nothing") << u"d"_s << Status::NoLayout << 0 << false;
    QTest::newRow("empty prints nothing") << QString() << Status::NoLayout << 0 << false;
    QTest::newRow("no parameters row") << u"<none>"_s << Status::NoLayout << 0 << false;
}

void TestReceiptDocument::layoutFromParameters()
{
    QFETCH(QString, setting);
    QFETCH(Status, status);
    QFETCH(int, receipts);
    QFETCH(bool, declaration);
    // Either remove the parameters row or store the setting for this data row.
    if (setting == u"<none>"_s)
        QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM parametros"_s));
    else
        QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET ImpressaoRPA = '%1'"_s.arg(setting)));

    ReceiptDocument receipt(m_db->connectionName());
    QCOMPARE(receipt.build(SampleReceipts::receiptNumber), status);
    // Without a layout the document has no pages and the error names the allowed settings.
    if (status != Status::Ready) {
        QCOMPARE(receipt.document().pageCount(), 0);
        QVERIFY(receipt.error().contains(u"use 1, 2 ou D"_s));
        return;
    }
    QCOMPARE(receipt.layoutSetting(), setting);
    const QStringList pages = pageText(receipt.document());
    QCOMPARE(pages.size(), 1);
    const QString page = pages.first();
    QCOMPARE(page.count(u"RECIBO DE PAGAMENTO A CONTRIBUINTE INDIVIDUAL"_s), receipts);
    QCOMPARE(page.count(u"dois mil e setenta e dois reais e sessenta e cinco centavos"_s), receipts);
    // One date line per copy, plus one for the declaration.
    QCOMPARE(page.count(u"São Paulo, 05 de maio de 2013"_s), receipts + (declaration ? 1 : 0));
    QCOMPARE(page.contains(u"DECLARAÇÃO DE RETENÇÃO E RECOLHIMENTO DE INSS NA FONTE"_s), declaration);
    QCOMPARE(receipt.document().fileName, u"RPA-7"_s);
}

void TestReceiptDocument::printsTheReceiptsOwnParties()
{
    // Receipt 7 belongs to organization 2; organization 1 has the lowest code and
    // must not lend it its name or CNPJ.
    ReceiptDocument receipt(m_db->connectionName());
    // The layout passed to build replaces the one stored in the parameters.
    QCOMPARE(receipt.build(SampleReceipts::receiptNumber, ReceiptLayout::Kind::Declaration), Status::Ready);
    const QString all = texts(receipt.document());
    QCOMPARE(all.count(u"ORGANIZACAO DOIS"_s), 3); // receipt, declaration, its signature
    QCOMPARE(all.count(u"15.881.399/0001-34"_s), 2);
    QVERIFY(!all.contains(u"ORGANIZACAO UM"_s));
    QVERIFY(!all.contains(u"11.222.333/0001-81"_s));
    QCOMPARE(all.count(u"ANA PAULA FERREIRA"_s), 3);
    QVERIFY(all.contains(u"RUA DAS ACÁCIAS, 120 - VILA MARIANA"_s));
    QVERIFY(all.contains(u"2.072,65"_s));
    QVERIFY(all.contains(u"\n27,35\n"_s));
    // Stored decimals print as the figures the receipt shows.
    QVERIFY(all.contains(u"dois mil e setenta e dois reais e sessenta e cinco centavos"_s));
    // The number 2 prints as a whole item, never as "2.00".
    QVERIFY(all.contains(u"\n2\n"_s));
    QVERIFY(!all.contains(u"2.00"_s));

    // Another receipt of the lowest-code organization takes that one's rows.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Liquido) "
                                  "VALUES (8, 5, 1, '2013-06-01', 10)"_s));
    // The same object builds receipt 8; its document holds only that receipt.
    QCOMPARE(receipt.build(8, ReceiptLayout::Kind::OneCopy), Status::Ready);
    QVERIFY(texts(receipt.document()).contains(u"ORGANIZACAO UM"_s));
    QVERIFY(!texts(receipt.document()).contains(u"ORGANIZACAO DOIS"_s));
}

void TestReceiptDocument::missingPartiesPrintBlank()
{
    // Both statements run in one call; the receipt then has no organization and no worker rows.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM empresas WHERE Codigo = 2; DELETE FROM autonomos"_s));
    ReceiptDocument receipt(m_db->connectionName());
    QCOMPARE(receipt.build(SampleReceipts::receiptNumber), Status::Ready);
    const QString all = texts(receipt.document());
    // The receipt's own fields still print.
    QVERIFY(all.contains(u"\n7\n"_s));
    QVERIFY(all.contains(u"AULAS DE VIOLÃO"_s));
    for (const QString &gone : {u"ORGANIZACAO"_s, u"ANA PAULA"_s, u"15.881"_s, u"753.645"_s, u"SSP/SP"_s})
        QVERIFY2(!all.contains(gone), qPrintable(gone));
}

void TestReceiptDocument::unknownReceipt()
{
    ReceiptDocument receipt(m_db->connectionName());
    QCOMPARE(receipt.build(555), Status::NotFound);
    QCOMPARE(receipt.error(), u"Recibo 555 não encontrado."_s);
    QCOMPARE(receipt.document().pageCount(), 0);
}

void TestReceiptDocument::unreadableDatabase()
{
    QVERIFY_DB(*m_db, m_db->exec(u"DROP TABLE movimento"_s));
    ReceiptDocument receipt(m_db->connectionName());
    QCOMPARE(receipt.build(SampleReceipts::receiptNumber), Status::Failed);
    QVERIFY2(receipt.error().startsWith(u"Não foi possível ler o recibo 7: "_s), qPrintable(receipt.error()));
    QVERIFY(receipt.error().contains(u"movimento"_s));
}

void TestReceiptDocument::changesNoData()
{
    // Column 1 of CHECKSUM TABLE holds the checksum; a failed query gives an empty string.
    auto checksum = [&](const QString &table) {
        QSqlQuery q(m_db->db());
        return q.exec(u"CHECKSUM TABLE "_s + table) && q.next() ? q.value(1).toString() : QString();
    };
    QStringList before;
    for (const QString &t : {u"movimento"_s, u"empresas"_s, u"autonomos"_s, u"parametros"_s})
        before << checksum(t);
    ReceiptDocument receipt(m_db->connectionName());
    QCOMPARE(receipt.build(SampleReceipts::receiptNumber), Status::Ready);
    QStringList after;
    for (const QString &t : {u"movimento"_s, u"empresas"_s, u"autonomos"_s, u"parametros"_s})
        after << checksum(t);
    // No checksum failed, so the equality below compares real values.
    QVERIFY(!before.contains(QString()));
    QCOMPARE(after, before);
}

QTEST_MAIN(TestReceiptDocument)
#include "tst_receiptdocument.moc"
