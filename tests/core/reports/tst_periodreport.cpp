/*
 * Tests the period reports that PeriodReportJob builds by worker, by organization and by project,
 * against one database seeded once in initTestCase and shared by every test function. Each test
 * runs a job over a date range, then checks its rows, the ReportDocument's bands and outline, the
 * word positions in its PDF or its CSV file against text that the server itself computes through
 * sql(). The helpers in the anonymous namespace reduce documents, rows and CSV lines to plain
 * lists so QCOMPARE can diff them. June rows inserted by streamedPagesAreTheWholeReport stay in
 * the database for the functions after it.
 */
#include "pdfwords.h"
#include "samplereceipts.h"
#include "testdatabase.h"

#include "core/report/reportpages.h"
#include "core/report/reportrenderer.h"
#include "core/reports/periodreportcsv.h"
#include "core/reports/periodreportjob.h"
#include "core/text/format.h"

#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = PeriodReport::Kind;
using Status = PeriodReportJob::Status;
using Band = ReportDocument::BandKind;

// Registering both enums lets them be columns of QTest data tables and be read back with QFETCH.
Q_DECLARE_METATYPE(PeriodReport::Kind)
Q_DECLARE_METATYPE(PeriodReportJob::Status)

// The period reports read from a database: groups, order, totals to the cent, the
// period's bounds, the positions on the page and the CSV of the same rows.
class TestPeriodReport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void groupsAndTotals_data();
    void groupsAndTotals();
    void period_data();
    void period();
    void oneGroupTotalIsTheGrandTotal();
    void amountsArriveAsDecimalText();
    void unreadableDatabase();
    void streamedPagesAreTheWholeReport_data();
    void streamedPagesAreTheWholeReport();
    void positionsOnThePage_data();
    void positionsOnThePage();
    void csvRoundTrip_data();
    void csvRoundTrip();
    void csvUnwritablePath();

private:
    // Decimal text of each column of each row, as the server computes it.
    QList<QStringList> sql(const QString &statement);
    // One database for the whole test case: created in initTestCase and released in
    // cleanupTestCase, so rows one function adds are seen by the later ones.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the PDF and CSV files the tests write; it is checked in initTestCase before any test
    // uses it.
    QTemporaryDir m_dir;
};

namespace {

// Added to every expected position in positionsOnThePage, whose data tables give positions without
// it.
constexpr double margin = 6.35;
// Largest allowed difference between a measured and an expected position.
constexpr double tolerance = 0.2; // mm

// The texts of every band of a kind, band by band.
QList<QStringList> bandTexts(const ReportDocument &doc, Band kind)
{
    // One list per band of the requested kind, in the order of doc.bands rather than the order of
    // the pages.
    QList<QStringList> out;
    QHash<int, int> at; // band index -> position in out
    // First pass: reserve an entry for each matching band, so a band that prints no text still
    // yields an empty list and keeps its place.
    for (int b = 0; b < doc.bands.size(); ++b) {
        if (doc.bands.at(b).kind == kind) {
            at.insert(b, int(out.size()));
            out.append(QStringList());
        }
    }
    // Second pass: append each Text item to its band's list; items of other bands and items that
    // are not text are skipped.
    for (const ReportDocument::Page &page : doc.pages) {
        for (const ReportDocument::Item &item : page.items) {
            if (item.kind == ReportItem::Kind::Text && at.contains(item.band))
                out[at.value(item.band)].append(item.text);
        }
    }
    return out;
}

// Receipt numbers in the order the job lists its rows, used to check the listing order.
QList<int> numbers(const PeriodReportRows &rows)
{
    QList<int> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out << rows.value(r, u"Numero"_s).toInt();
    return out;
}

// Formats SQL decimal text the way the report prints money, so server sums can be compared with
// footer texts.
QStringList amounts(const QStringList &decimals)
{
    QStringList out;
    for (const QString &d : decimals)
        out << Format::money(QVariant(d));
    return out;
}

// Money columns as the sums list them.
QString moneySums(Kind kind)
{
    // The five money columns that every kind sums.
    QString s = u"SUM(A.Bruto), SUM(A.ISS), SUM(A.IRPF), SUM(A.Liquido), SUM(A.INSS)"_s;
    // Organization reports have no INSSEmpresa column, so they compare five sums where the other
    // kinds compare six.
    return kind == Kind::Organization ? s : s + u", SUM(A.INSSEmpresa)"_s;
}

// BETWEEN keeps both bounds, so receipts of 1 and 31 May both count.
const QString may = u"A.Data BETWEEN '2013-05-01' AND '2013-05-31'"_s;

// Fields of a line of the CSV, quotes undone.
QStringList csvFields(const QString &line)
{
    // Splits on ';' only outside quotes; inside quotes a doubled quote gives one quote, so
    // a;"b;""c""" yields a and b;"c". The last field is always appended, so an empty line gives
    // one empty field.
    QStringList out;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Check the doubled quote before the closing one, or "" would end the field and start
            // it again.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            out << field;
            field.clear();
        } else {
            field += c;
        }
    }
    out << field;
    return out;
}

} // namespace

void TestPeriodReport::initTestCase()
{
    // The temporary directory must exist before any test writes into it.
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    // Seeds the sample receipts once; every later function reads this same data.
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::periodSql()));
}

void TestPeriodReport::cleanupTestCase()
{
    // Releases the database at the end of the test case, after every function ran.
    m_db.reset();
}

QList<QStringList> TestPeriodReport::sql(const QString &statement)
{
    QSqlQuery q(m_db->db());
    // With high precision the server's decimals arrive as strings rather than doubles, so sums
    // keep their cents as the server computed them.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // A failed statement only logs a warning and yields no rows, so the comparison using the
    // result fails instead.
    if (!q.exec(statement))
        qWarning().noquote() << q.lastError().text();
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        // Every column of the row becomes text, in the select's order.
        for (int c = 0; c < q.record().count(); ++c)
            row << q.value(c).toString();
        out << row;
    }
    return out;
}

void TestPeriodReport::groupsAndTotals_data()
{
    // Each row gives the kind, the expected texts of each group header, the receipt order, an SQL
    // statement returning one row of sums per group and the footer caption.
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<QStringList>>("headings"); // per group
    QTest::addColumn<QList<int>>("order");            // receipt numbers as listed
    QTest::addColumn<QString>("groupSums");           // SQL: one row per group, in the groups' order
    QTest::addColumn<QString>("caption");

    // Two workers named ANA LIMA: two groups, each with its own CPF and total.
    QTest::newRow("by worker")
        << Kind::Worker
        << QList<QStringList>{{u"ANA LIMA"_s, u"111.444.777-35"_s, u"2.222.222.222-2"_s},
                              {u"ANA LIMA"_s, u"390.533.447-05"_s, u"3.333.333.333-3"_s},
                              {u"CARLOS SOUZA"_s, u"529.982.247-25"_s, u"1.111.111.111-1"_s}}
        << QList<int>{10, 2, 4, 3, 5, 1, 9}
        << u"SELECT %1 FROM movimento A JOIN autonomos B ON B.Codigo = A.Autonomo WHERE %2 "
           "GROUP BY A.Autonomo ORDER BY FIELD(A.Autonomo, 2, 3, 1)"_s.arg(moneySums(Kind::Worker), may)
        << u"Totais Autonomo"_s;
    // FIELD puts the per-group sums in the order the report lists the groups, since GROUP BY alone
    // fixes no order.
    QTest::newRow("by organization")
        << Kind::Organization
        << QList<QStringList>{{u"ALFA COMERCIO"_s, u"15.881.399/0001-34"_s},
                              {u"ALFA COMERCIO"_s, u"04.252.011/0001-10"_s},
                              {u"BETA SERVICOS"_s, u"11.222.333/0001-81"_s}}
        << QList<int>{10, 2, 5, 3, 4, 1, 8}
        << u"SELECT %1 FROM movimento A JOIN empresas B ON B.Codigo = A.Empresa WHERE %2 "
           "GROUP BY A.Empresa ORDER BY FIELD(A.Empresa, 2, 3, 1)"_s.arg(moneySums(Kind::Organization), may)
        << u"Totais Org/Empresa"_s;
    // The empty and the missing project form one group, first; "p1" is not "P1".
    QTest::newRow("by project")
        << Kind::Project << QList<QStringList>{{QString()}, {u"P1"_s}, {u"P2"_s}, {u"p1"_s}}
        << QList<int>{3, 4, 1, 5, 2, 9, 10}
        << u"SELECT %1 FROM movimento A JOIN autonomos B ON B.Codigo = A.Autonomo WHERE %2 "
           "GROUP BY CAST(IFNULL(A.Projeto, '') AS BINARY) ORDER BY CAST(IFNULL(A.Projeto, '') AS BINARY)"_s
               .arg(moneySums(Kind::Project), may)
        << u"Totais Projeto"_s;
}

void TestPeriodReport::groupsAndTotals()
{
    QFETCH(Kind, kind);
    QFETCH(QList<QStringList>, headings);
    QFETCH(QList<int>, order);
    QFETCH(QString, groupSums);
    QFETCH(QString, caption);

    PeriodReportJob job(kind, m_db->connectionName());
    // Only the whole of May, which excludes the receipts of April and June in the sample data.
    QCOMPARE(job.run(u"01/05/2013"_s, u"31/05/2013"_s), Status::Ready);
    QCOMPARE(numbers(job.rows()), order);
    const ReportDocument doc = job.document();

    // The header texts of each group, group by group, in listing order.
    QCOMPARE(bandTexts(doc, Band::GroupHeader), headings);
    // The outline has one entry per group.
    QCOMPARE(doc.outline.size(), headings.size());
    if (kind == Kind::Project)
        QCOMPARE(doc.outline.first().text, u"(sem projeto)"_s);

    // For projects, IFNULL merges NULL with '' and the binary cast compares bytes, so the groups
    // are '', 'P1', 'P2', 'p1', the order of the headings.
    const QList<QStringList> expected = sql(groupSums);
    const QList<QStringList> footers = bandTexts(doc, Band::GroupFooter);
    QCOMPARE(footers.size(), expected.size());
    // Each footer is the caption followed by that group's sums, formatted, in moneySums order.
    for (int g = 0; g < footers.size(); ++g)
        QCOMPARE(footers.at(g), QStringList{caption} + amounts(expected.at(g)));

    // Cutting the statement at "GROUP BY" also drops the ORDER BY, leaving one row of sums over
    // every receipt of the period.
    const QList<QStringList> grand = sql(groupSums.left(groupSums.indexOf(u"GROUP BY"_s)));
    QCOMPARE(bandTexts(doc, Band::Summary), (QList<QStringList>{QStringList{u"Totais Gerais"_s} + amounts(grand.first())}));
    // The period line appears among the first page header's texts.
    QVERIFY(bandTexts(doc, Band::PageHeader).first().contains(u"Período de 01/05/2013 A 31/05/2013"_s));
}

void TestPeriodReport::period_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("error");
    // Sorted because this function checks which receipts are listed, not their order.
    QTest::addColumn<QList<int>>("listed"); // by worker, sorted

    // The text the job reports with Status::Empty.
    const QString none = PeriodReportJob::emptyMessage;
    QTest::newRow("first and last day inclusive") << u"01/05/2013"_s << u"31/05/2013"_s << Status::Ready << QString()
                                                  << QList<int>{1, 2, 3, 4, 5, 9, 10};
    QTest::newRow("one day") << u"01/06/2013"_s << u"01/06/2013"_s << Status::Ready << QString() << QList<int>{7};
    // A date of all zeros removes the lower bound; receipt 6 is the only one before May.
    QTest::newRow("first box empty: everything up to the second date")
        << u"00/00/0000"_s << u"30/04/2013"_s << Status::Ready << QString() << QList<int>{6};
    QTest::newRow("second box empty: nothing") << u"01/05/2013"_s << u"00/00/0000"_s << Status::Empty << none
                                               << QList<int>{};
    QTest::newRow("first date after the second") << u"31/05/2013"_s << u"01/05/2013"_s << Status::Empty << none
                                                 << QList<int>{};
    QTest::newRow("no receipt in the period") << u"02/06/2013"_s << u"30/06/2013"_s << Status::Empty << none
                                              << QList<int>{};
    QTest::newRow("no such day") << u"31/02/2013"_s << u"31/05/2013"_s << Status::InvalidDate
                                 << u"Data inicial inválida: \"31/02/2013\"."_s << QList<int>{};
    // The typed text ends in spaces; the expected message quotes it without them.
    QTest::newRow("half a date") << u"01/05/2013"_s << u"31/05/20  "_s << Status::InvalidDate
                                 << u"Data final inválida: \"31/05/20\"."_s << QList<int>{};
}

void TestPeriodReport::period()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(Status, status);
    QFETCH(QString, error);
    QFETCH(QList<int>, listed);

    PeriodReportJob job(Kind::Worker, m_db->connectionName());
    QCOMPARE(job.run(from, to), status);
    // A successful run leaves the error empty.
    QCOMPARE(job.error(), error);
    // Rows are read only on a successful run.
    QList<int> got = status == Status::Ready ? numbers(job.rows()) : QList<int>{};
    std::sort(got.begin(), got.end());
    QCOMPARE(got, listed);
    if (status == Status::Ready)
        QCOMPARE(job.periodLine(), u"Período de %1 A %2"_s.arg(from, to));
}

void TestPeriodReport::oneGroupTotalIsTheGrandTotal()
{
    PeriodReportJob job(Kind::Organization, m_db->connectionName());
    // The two receipts belong to different organizations, so two group footers.
    QCOMPARE(job.run(u"20/05/2013"_s, u"31/05/2013"_s), Status::Ready); // receipts 4 and 5
    const ReportDocument doc = job.document();
    const QList<QStringList> footers = bandTexts(doc, Band::GroupFooter);
    QCOMPARE(footers.size(), 2);
    // The same job runs again; the document read next reflects only this second run.
    job.run(u"21/05/2013"_s, u"31/05/2013"_s); // receipt 4 alone
    const ReportDocument one = job.document();
    const QList<QStringList> footer = bandTexts(one, Band::GroupFooter);
    QCOMPARE(footer.size(), 1);
    // Without the caption, the only group's sums equal the grand totals.
    QCOMPARE(footer.first().mid(1), bandTexts(one, Band::Summary).first().mid(1));
    // The first sum after the caption is the Bruto total.
    QCOMPARE(footer.first().at(1), u"0,05"_s);
}

void TestPeriodReport::amountsArriveAsDecimalText()
{
    // Through a double, 1234567.89 and the sums of such amounts could lose a cent.
    PeriodReportJob job(Kind::Worker, m_db->connectionName());
    QCOMPARE(job.run(u"20/05/2013"_s, u"20/05/2013"_s), Status::Ready);
    const QVariant bruto = job.rows().value(0, u"Bruto"_s);
    // The amount stays a string from the server to the rows, never passing through a double.
    QCOMPARE(bruto.metaType(), QMetaType::fromType<QString>());
    QCOMPARE(bruto.toString(), u"1234567.89"_s);
    QCOMPARE(job.rows().value(0, u"IRPF"_s).toString(), u"300000.12"_s);
    // The detail band prints it with dot thousands separators and a comma before the cents.
    QVERIFY(bandTexts(job.document(), Band::Detail).first().contains(u"1.234.567,89"_s));
}

void TestPeriodReport::unreadableDatabase()
{
    // A connection name with no database behind it makes the read fail.
    PeriodReportJob job(Kind::Project, u"no such connection"_s);
    QCOMPARE(job.run(u"01/05/2013"_s, u"31/05/2013"_s), Status::Failed);
    QVERIFY2(job.error().startsWith(u"Não foi possível ler os recibos do período: "_s), qPrintable(job.error()));
    // A failed run leaves no rows.
    QCOMPARE(job.rows().rowCount(), 0);
}

void TestPeriodReport::streamedPagesAreTheWholeReport_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("by worker") << Kind::Worker;
    QTest::newRow("by organization") << Kind::Organization;
    QTest::newRow("by project") << Kind::Project;
}

void TestPeriodReport::streamedPagesAreTheWholeReport()
{
    // June: pages of receipts of the same workers and organizations, projects
    // missing, empty, "P1" and "p1", amounts of every size.
    if (m_db->scalar(u"SELECT COUNT(*) FROM movimento WHERE Numero > 1000"_s).toInt() == 0) {
        // Adds receipts 1001 to 1700 from the sequence table: worker and organization cycle
        // through codes 1 to 3, MOD(seq, 30) spreads dates over June (seq 29 falls on 30 June, seq
        // 30 on 1 June), ELT picks the project by seq mod 4 (seq 1 gives '', seq 4 gives NULL),
        // and each amount is an integer divided by 100, so it has cents.
        QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Bruto, "
                                     "IRPF, ISS, INSS, Liquido, INSSEmpresa) "
                                     "SELECT 1000 + seq, 1 + MOD(seq, 3), 1 + MOD(seq * 7, 3), '2013-06-01' + INTERVAL MOD(seq, 30) DAY, "
                                     "CONCAT('SERVICO ', seq), ELT(1 + MOD(seq, 4), NULL, '', 'P1', 'p1'), "
                                     "MOD(seq * 7919, 1000000) / 100, MOD(seq, 7) / 100, MOD(seq * 13, 500) / 100, 0.01, "
                                     "MOD(seq * 31, 90000) / 100, 1.10 FROM seq_1_to_700"_s));
    }
    QFETCH(Kind, kind);
    // The same print time goes to the whole document and the streamed one, so their printed-at
    // texts are equal.
    const QDateTime at(QDate(2013, 7, 1), QTime(8, 30));
    PeriodReportJob job(kind, m_db->connectionName());
    QCOMPARE(job.run(u"01/06/2013"_s, u"30/06/2013"_s), Status::Ready);
    const ReportDocument whole = job.document(at);
    // More than ten pages, so the streaming crosses many page breaks.
    QVERIFY(whole.pageCount() > 10);

    ReportDocument streamed;
    QString error;
    // The first callback receives the document without pages and the page count, and returns true
    // only if that count matches the whole document's; the second appends each laid-out page with
    // its bands.
    QVERIFY2(job.writePages([&](const ReportDocument &frame, int pages) {
        streamed = frame;
        return pages == whole.pageCount();
    }, [&](ReportLayout::Page &&page) {
        streamed.appendPage(std::move(page.items), page.bands);
        return true;
    }, &error, at), qPrintable(error));
    QCOMPARE(streamed.pageCount(), whole.pageCount());
    // Each item must match in text and in left and top position, page by page.
    for (int p = 0; p < whole.pageCount(); ++p) {
        QStringList a, b;
        for (const ReportDocument::Item &item : streamed.pages.at(p).items)
            a << u"%1 %2 %3"_s.arg(item.text).arg(item.rect.left()).arg(item.rect.top());
        for (const ReportDocument::Item &item : whole.pages.at(p).items)
            b << u"%1 %2 %3"_s.arg(item.text).arg(item.rect.left()).arg(item.rect.top());
        QCOMPARE(a, b);
    }
    QCOMPARE(streamed.outline.size(), whole.outline.size());
    QCOMPARE(streamed.outline.last().text, whole.outline.last().text);
    QCOMPARE(streamed.outline.last().page, whole.outline.last().page);

    // The preview's pages: each laid out alone from the rows' file, in any order.
    const std::shared_ptr<ReportPages> pages = job.pages(&error);
    QVERIFY2(pages, qPrintable(error));
    QCOMPARE(pages->pageCount(), whole.pageCount());
    // Backward, repeated and out-of-order requests check that each page lays out on its own,
    // independent of the pages read before it.
    for (int p : {whole.pageCount() - 1, 3, 0, whole.pageCount() - 2, 3}) {
        QStringList a, b;
        for (const ReportDocument::Item &item : pages->page(p))
            a << item.text;
        for (const ReportDocument::Item &item : whole.pages.at(p).items)
            b << item.text;
        // pages() receives no print time, so the printed-at stamp may differ; each page must hold
        // exactly one, which is removed before comparing.
        const QRegularExpression printedAt(u"^\\d\\d/\\d\\d/\\d{4} - \\d\\d:\\d\\d$"_s);
        const auto isPrintedAt = [&](const QString &t) { return printedAt.match(t).hasMatch(); };
        QCOMPARE(a.removeIf(isPrintedAt), 1);
        QCOMPARE(b.removeIf(isPrintedAt), 1);
        QCOMPARE(a, b);
    }
    const ReportDocument::OutlineNode &last = whole.outline.last();
    // When the last outline entry is "(sem projeto)", the page of "Totais Gerais" is looked up
    // instead.
    const QString name = last.text == u"(sem projeto)"_s ? u"Totais Gerais"_s : last.text;
    // Both documents must find the name on the same page.
    QCOMPARE(pages->find(name).page, whole.find(name).page);
}

void TestPeriodReport::positionsOnThePage_data()
{
    QTest::addColumn<Kind>("kind");
    // Millimetres from the page margin, given as a column's start plus its width; organization
    // reports have five money columns, the others six.
    QTest::addColumn<QList<double>>("rights");     // right edges of the money columns
    // Added to the rights for the grand totals line: 0.2 mm for organizations and projects, none
    // for workers.
    QTest::addColumn<double>("totalsShift");       // of the grand totals
    QTest::addColumn<QStringList>("headingEnds");  // the last word of each money heading
    QTest::addColumn<QList<double>>("headingRights");
    QTest::addColumn<QString>("captionWord");      // second word of the group total caption
    QTest::addColumn<double>("captionLeft");

    // By worker, the heading right edges equal the amounts' right edges.
    QTest::newRow("by worker") << Kind::Worker
                               << QList<double>{165.1 + 17.2, 185.2 + 14.3, 201.1 + 14.6, 220.7 + 17.2, 242.9 + 14.3, 263.5 + 14.3}
                               << 0.0 << QStringList{u"Bruto"_s, u"I.S.S."_s, u"I.R.P.F"_s, u"Líquido"_s, u"Rec."_s, u"Empresa"_s}
                               << QList<double>{165.1 + 17.2, 185.2 + 14.3, 201.1 + 14.6, 220.7 + 17.2, 242.9 + 14.3, 263.5 + 14.3}
                               << u"Autonomo"_s << 141.6;
    QTest::newRow("by organization") << Kind::Organization
                                     << QList<double>{180.4 + 17.2, 199.8 + 17.2, 219.1 + 17.2, 239.2 + 17.2, 261.4 + 17.2}
                                     << 0.2 << QStringList{u"Bruto"_s, u"I.S.S."_s, u"I.R.P.F"_s, u"Líquido"_s, u"Rec."_s}
                                     << QList<double>{180.4 + 17.2, 199.8 + 17.2, 219.1 + 17.2, 239.2 + 17.2, 261.4 + 17.2}
                                     << u"Org/Empresa"_s << 153.5;
    // By project, the last heading ends 2.5 mm further right than its amounts.
    QTest::newRow("by project") << Kind::Project
                                << QList<double>{161.7 + 17.2, 181.0 + 17.2, 200.3 + 17.2, 220.4 + 17.2, 239.7 + 17.2, 259.3 + 17.2}
                                << 0.2 << QStringList{u"Bruto"_s, u"I.S.S."_s, u"I.R.P.F"_s, u"Líquido"_s, u"Rec."_s, u"Empresa"_s}
                                << QList<double>{161.7 + 17.2, 181.0 + 17.2, 200.3 + 17.2, 220.4 + 17.2, 239.7 + 17.2, 259.3 + 17.2 + 2.5}
                                << u"Projeto"_s << 141.6;
}

void TestPeriodReport::positionsOnThePage()
{
    QFETCH(Kind, kind);
    QFETCH(QList<double>, rights);
    QFETCH(double, totalsShift);
    QFETCH(QStringList, headingEnds);
    QFETCH(QList<double>, headingRights);
    QFETCH(QString, captionWord);
    QFETCH(double, captionLeft);

    PeriodReportJob job(kind, m_db->connectionName());
    QCOMPARE(job.run(u"01/05/2013"_s, u"31/05/2013"_s), Status::Ready);
    const QString pdf = m_dir.filePath(u"positions.pdf"_s);
    // The PDF is read back as words with their boxes in millimetres.
    QVERIFY(job.writePdf(pdf));
    QString error;
    const QList<PdfWords::Word> words = PdfWords::read(pdf, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));

// Passes when the absolute difference is within tolerance; the message names the expression and
// both values.
#define QCOMPARE_MM(actual, expected)                                                                          \
    QVERIFY2(qAbs((actual) - (expected)) <= tolerance,                                                         \
             qPrintable(u"%1: %2 mm, expected %3 mm"_s.arg(QString::fromLatin1(#actual)).arg(actual).arg(expected)))

    // Page header: title, period line and column headings.
    const PdfWords::Word *title = PdfWords::find(words, u"Relação"_s);
    QVERIFY(title);
    QCOMPARE_MM(title->mm.left(), 1.3 + margin);
    QCOMPARE_MM(title->mm.top(), 7.4 + margin);
    const PdfWords::Word *period = PdfWords::find(words, u"Período"_s);
    QVERIFY(period);
    QCOMPARE_MM(period->mm.left(), 1.3 + margin);
    QCOMPARE_MM(period->mm.top(), 13.8 + margin);
    const PdfWords::Word *data = PdfWords::find(words, u"Data"_s);
    QVERIFY(data);
    QCOMPARE_MM(data->mm.left(), 2.1 + margin);
    QCOMPARE_MM(data->mm.top(), 21.2 + margin);
    for (int c = 0; c < headingEnds.size(); ++c) {
        // Each money heading is searched for with the top of the "Data" heading passed to find.
        const PdfWords::Word *h = PdfWords::find(words, headingEnds.at(c), data->mm.top());
        QVERIFY2(h, qPrintable(headingEnds.at(c)));
        QCOMPARE_MM(h->mm.right(), headingRights.at(c) + margin);
    }

    // The worker's heading: the enrolment number, masked, on the name's line.
    if (kind == Kind::Worker) {
        const PdfWords::Word *name = PdfWords::find(words, u"CARLOS"_s);
        const PdfWords::Word *inss = PdfWords::find(words, u"1.111.111.111-1"_s);
        QVERIFY(name && inss);
        // The masked enrolment number prints on the same line as the worker's name.
        QCOMPARE_MM(inss->mm.top(), name->mm.top());
    }

    // A detail line: the date at its left edge, the amounts at their right edges.
    const PdfWords::Word *big = PdfWords::find(words, u"1.234.567,89"_s);
    QVERIFY(big);
    const QList<PdfWords::Word> detail = PdfWords::lineOf(words, *big);
    // The line begins with the receipt's date at the date column's left edge.
    QCOMPARE_MM(detail.first().mm.left(), 2.1 + margin);
    QCOMPARE(detail.first().text, u"20/05/2013"_s);
    const QList<PdfWords::Word> values = PdfWords::amounts(detail);
    // As many amounts as money columns, each aligned at its column's right edge.
    QCOMPARE(values.size(), rights.size());
    for (int c = 0; c < rights.size(); ++c)
        QCOMPARE_MM(values.at(c).mm.right(), rights.at(c) + margin);

    // The first group total and the grand totals.
    const PdfWords::Word *caption = nullptr;
    for (const PdfWords::Word &w : words) {
        // Only below the column headings, so a heading word with the same text is not taken for
        // the caption.
        if (w.text == captionWord && w.mm.top() > data->mm.top() + 2) {
            caption = &w;
            break;
        }
    }
    QVERIFY(caption);
    const QList<PdfWords::Word> footer = PdfWords::lineOf(words, *caption);
    // The caption line starts with "Totais".
    QCOMPARE(footer.first().text, u"Totais"_s);
    QCOMPARE_MM(footer.first().mm.left(), captionLeft + margin);
    const QList<PdfWords::Word> sums = PdfWords::amounts(footer);
    QCOMPARE(sums.size(), rights.size());
    for (int c = 0; c < rights.size(); ++c)
        QCOMPARE_MM(sums.at(c).mm.right(), rights.at(c) + margin);

    const PdfWords::Word *gerais = PdfWords::find(words, u"Gerais"_s);
    QVERIFY(gerais);
    // The grand totals caption is placed by its right edge, not its left.
    QCOMPARE_MM(gerais->mm.right(), 16.3 + margin);
    const QList<PdfWords::Word> totals = PdfWords::amounts(PdfWords::lineOf(words, *gerais));
    QCOMPARE(totals.size(), rights.size());
    for (int c = 0; c < rights.size(); ++c)
        QCOMPARE_MM(totals.at(c).mm.right(), rights.at(c) + totalsShift + margin);
#undef QCOMPARE_MM
}

void TestPeriodReport::csvRoundTrip_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("header");
    // Index of the receipt number column; firstAmount is that of the first money column.
    QTest::addColumn<int>("numberColumn");
    QTest::addColumn<int>("firstAmount"); // the money columns follow it, in the report's order
    QTest::newRow("by worker") << Kind::Worker
                               << QStringList{u"Autonomo"_s, u"CPF"_s, u"Data"_s, u"Número"_s, u"Prestação de Serviço"_s,
                                              u"Projeto"_s, u"Valor Bruto"_s, u"I.S.S."_s, u"I.R.P.F"_s,
                                              u"Valor Líquido"_s, u"INSS A Rec."_s, u"INSS Empresa"_s}
                               << 3 << 6;
    QTest::newRow("by organization") << Kind::Organization
                                     << QStringList{u"Organização"_s, u"CNPJ"_s, u"Data"_s, u"Número"_s,
                                                    u"Prestação de Serviço"_s, u"Projeto"_s, u"Valor Bruto"_s,
                                                    u"I.S.S."_s, u"I.R.P.F"_s, u"Valor Líquido"_s, u"INSS A Rec."_s}
                                     << 3 << 6;
    QTest::newRow("by project") << Kind::Project
                                << QStringList{u"Projeto"_s, u"Autonomo"_s, u"CPF"_s, u"Data"_s, u"Número"_s,
                                               u"Prestação de Serviço"_s, u"Valor Bruto"_s, u"I.S.S."_s,
                                               u"I.R.P.F"_s, u"Valor Líquido"_s, u"INSS A Rec."_s, u"INSS Empresa"_s}
                                << 4 << 6;
}

void TestPeriodReport::csvRoundTrip()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, header);
    QFETCH(int, numberColumn);
    QFETCH(int, firstAmount);

    PeriodReportJob job(kind, m_db->connectionName());
    QCOMPARE(job.run(u"01/05/2013"_s, u"31/05/2013"_s), Status::Ready);
    const QString path = m_dir.filePath(u"recibos.csv"_s);
    // The windows' session cuts its selects short here: the file is read whole on
    // a session of the report's own.
    QVERIFY_DB(*m_db, m_db->exec(u"SET SESSION sql_select_limit = 1"_s));
    // Restores the default limit on every return, including a failed check, so later functions see
    // whole results.
    const auto unlimited = qScopeGuard([this] { m_db->exec(u"SET SESSION sql_select_limit = DEFAULT"_s); });
    QString error;
    QVERIFY2(job.writeCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Lines end in CRLF, the last one included.
    QVERIFY(bytes.endsWith("\r\n"));
    // Written as the rows came from the server: byte for byte the text of the rows read whole.
    QCOMPARE(bytes, "\xEF\xBB\xBF" + PeriodReportCsv::text(kind, job.rows()).toUtf8());
    // Skips the three mark bytes; the split leaves an empty string after the final CRLF, which is
    // dropped.
    QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
    lines.removeLast();
    // One header line plus one line per row.
    QCOMPARE(lines.size(), 1 + job.rows().rowCount());
    QCOMPARE(csvFields(lines.first()), header);

    const QString columns = kind == Kind::Organization ? u"Bruto, ISS, IRPF, Liquido, INSS"_s
                                                       : u"Bruto, ISS, IRPF, Liquido, INSS, INSSEmpresa"_s;
    QList<int> listed;
    for (const QString &line : lines.mid(1)) {
        const QStringList fields = csvFields(line);
        QCOMPARE(fields.size(), header.size());
        const int numero = fields.at(numberColumn).toInt();
        listed << numero;
        // The amounts read back are the stored ones, to the cent.
        QStringList back;
        for (const QString &a : fields.mid(firstAmount, kind == Kind::Organization ? 5 : 6))
            back << QString(a).remove(u'.').replace(u',', u'.');
        const QStringList stored = sql(u"SELECT %1 FROM movimento WHERE Numero = %2"_s.arg(columns).arg(numero)).first();
        QCOMPARE(back, stored);
        const QString servico = fields.at(numberColumn + 1);
        // The separator and the quotes in the service text survive quoting.
        if (numero == 10)
            QCOMPARE(servico, u"SERVICO F; \"ESPECIAL\""_s);
        if (numero == 9)
            QCOMPARE(servico, u"'=SOMA(1;2)"_s); // a spreadsheet keeps it a text
        if (numero == 5)
            QCOMPARE(fields.at(numberColumn - 1), u"20/05/2013"_s);
    }
    // The CSV lists receipts in the report's order.
    QCOMPARE(listed, numbers(job.rows()));
    if (kind == Kind::Worker)
        QCOMPARE(csvFields(lines.at(1)).mid(0, 2), (QStringList{u"ANA LIMA"_s, u"111.444.777-35"_s}));
}

void TestPeriodReport::csvUnwritablePath()
{
    PeriodReportJob job(Kind::Worker, m_db->connectionName());
    QCOMPARE(job.run(u"01/05/2013"_s, u"31/05/2013"_s), Status::Ready);
    // The subdirectory does not exist, so the file cannot be created.
    const QString path = m_dir.filePath(u"nada/recibos.csv"_s);
    QString error;
    QVERIFY(!job.writeCsv(path, &error));
    QVERIFY2(error.startsWith(u"Não foi possível gravar o arquivo %1"_s.arg(path)), qPrintable(error));
    // A failed write leaves no file behind.
    QVERIFY(!QFile::exists(path));
}

QTEST_MAIN(TestPeriodReport)
#include "tst_periodreport.moc"
