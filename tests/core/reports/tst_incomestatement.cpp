#include "pdfwords.h"
#include "testdatabase.h"

#include "core/db/schemaupgrade.h"
#include "core/reports/incomestatement.h"
#include "core/reports/incomestatementlayout.h"
#include "core/text/format.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Status = IncomeStatement::Status;

Q_DECLARE_METATYPE(IncomeStatement::Status)
Q_DECLARE_METATYPE(std::optional<int>)

// The yearly income statement: its figures against the server's own sums, the
// year's bounds, the organizations kept apart, its errors and warnings, the page
// read back from the PDF, one file per worker and the CSV.
class TestIncomeStatement : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void figuresAreTheServersSums_data();
    void figuresAreTheServersSums();
    void nothingToPrint_data();
    void nothingToPrint();
    void missingDocumentsAreWarned();
    void onePagePerWorker();
    void positionsOnThePage();
    void folderHoldsOneFilePerWorker();
    void fileNamesAreSafe_data();
    void fileNamesAreSafe();
    void csvLines();

private:
    QList<QStringList> sql(const QString &statement);
    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
};

namespace {

// Worker 1 is paid by both organizations; receipts on the year's first and last
// day and a day outside each end; worker 2 has no CPF, organization 2 no CNPJ.
const QString fixture = uR"(
UPDATE empresas SET Responsavel = 'MARIA CONTADORA' WHERE Codigo = 1;
INSERT INTO autonomos (Codigo, Nome, CPF) VALUES
  (1, 'ANA LIMA', '11144477735'), (2, 'BRUNO COSTA', NULL), (3, 'CÉLIA D''ÁVILA', '52998224725');
INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, INSS, PensaoPaga, IRPF) VALUES
  (1, 1, 1, '2023-12-31', 500.00, 55.00, 10.00, 1.00),
  (2, 1, 1, '2024-01-01', 1000.00, 110.00, 0.00, 12.34),
  (3, 1, 1, '2024-01-15', 2500.55, 275.06, 150.00, 45.67),
  (4, 1, 1, '2024-12-31', 1234567.89, 0.01, 0.05, 300000.12),
  (5, 1, 1, '2025-01-01', 700.00, 77.00, 0.00, 2.00),
  (6, 2, 1, '2024-06-10', 800.00, 88.00, NULL, 0.00),
  (7, 1, 2, '2024-03-03', 999.99, 110.00, 33.33, 7.77),
  (8, 3, 2, '2023-05-05', 100.00, 11.00, 0.00, 0.00);
)"_s;

QString amount(const QString &decimal)
{
    return Format::money(QVariant(decimal));
}

QStringList texts(const IncomeStatement::Figures &f)
{
    return {f.bruto.toString(), f.inss.toString(), f.pensao.toString(), f.irpf.toString()};
}

} // namespace

void TestIncomeStatement::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ) VALUES "
                                 "(1, 'ALFA SERVICOS', '11222333000181'), (2, 'BETA COMERCIO', NULL)"_s));
    QString error;
    QVERIFY2(SchemaUpgrade::run(m_db->db(), &error), qPrintable(error));
    QVERIFY_DB(*m_db, m_db->exec(fixture));
}

void TestIncomeStatement::cleanupTestCase()
{
    m_db.reset();
}

QList<QStringList> TestIncomeStatement::sql(const QString &statement)
{
    QSqlQuery q(m_db->db());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!q.exec(statement))
        qWarning().noquote() << q.lastError().text();
    QList<QStringList> out;
    while (q.next()) {
        QStringList row;
        for (int c = 0; c < q.record().count(); ++c)
            row << (q.isNull(c) ? u"0.00"_s : q.value(c).toString());
        out << row;
    }
    return out;
}

void TestIncomeStatement::figuresAreTheServersSums_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<std::optional<int>>("autonomo");
    QTest::addColumn<QList<int>>("workers"); // by name

    QTest::newRow("all workers of the first") << 1 << std::optional<int>() << QList<int>{1, 2};
    QTest::newRow("one worker of the first") << 1 << std::optional<int>(1) << QList<int>{1};
    QTest::newRow("the same worker by the second") << 2 << std::optional<int>(1) << QList<int>{1};
}

void TestIncomeStatement::figuresAreTheServersSums()
{
    QFETCH(int, empresa);
    QFETCH(std::optional<int>, autonomo);
    QFETCH(QList<int>, workers);

    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(empresa, 2024, autonomo), Status::Ready);
    QList<int> codes;
    for (const IncomeStatement::Worker &w : statement.workers())
        codes << w.codigo;
    QCOMPARE(codes, workers);

    const QString sums = u"SUM(Bruto), SUM(INSS), IFNULL(SUM(PensaoPaga), 0), SUM(IRPF)"_s;
    for (const IncomeStatement::Worker &w : statement.workers()) {
        const QString where = u"WHERE Empresa = %1 AND Autonomo = %2 AND YEAR(Data) = 2024"_s.arg(empresa).arg(w.codigo);
        const QStringList year = sql(u"SELECT %1 FROM movimento %2"_s.arg(sums, where)).first();
        QStringList expected;
        for (const QString &d : year)
            expected << amount(d);
        QCOMPARE(texts(w.total), expected);
        QList<QStringList> months(12, QStringList(4, u"0,00"_s));
        for (const QStringList &row : sql(u"SELECT MONTH(Data), %1 FROM movimento %2 GROUP BY MONTH(Data)"_s.arg(sums, where))) {
            QStringList m;
            for (const QString &d : row.mid(1))
                m << amount(d);
            months[row.first().toInt() - 1] = m;
        }
        for (int m = 0; m < 12; ++m)
            QCOMPARE(texts(w.months.at(std::size_t(m))), months.at(m));
    }
    if (empresa == 1 && autonomo) // the first and last day count, the days around them do not
        QCOMPARE(texts(statement.workers().first().total),
                 (QStringList{u"1.238.068,44"_s, u"385,07"_s, u"150,05"_s, u"300.058,13"_s}));
}

void TestIncomeStatement::nothingToPrint_data()
{
    QTest::addColumn<int>("empresa");
    QTest::addColumn<int>("year");
    QTest::addColumn<std::optional<int>>("autonomo");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("error");

    QTest::newRow("a year without receipts of the pair")
        << 1 << 2022 << std::optional<int>(1) << Status::Empty << u"Nenhum recibo de ANA LIMA pela organização ALFA SERVICOS em 2022."_s;
    QTest::newRow("a worker paid by the other organization only")
        << 1 << 2023 << std::optional<int>(3) << Status::Empty
        << u"Nenhum recibo de CÉLIA D'ÁVILA pela organização ALFA SERVICOS em 2023."_s;
    QTest::newRow("an organization without receipts in the year")
        << 2 << 2025 << std::optional<int>() << Status::Empty << u"Nenhum recibo pela organização BETA COMERCIO em 2025."_s;
    QTest::newRow("no such organization") << 9 << 2024 << std::optional<int>() << Status::NotFound
                                          << u"Organização 9 não encontrada."_s;
    QTest::newRow("no such worker") << 1 << 2024 << std::optional<int>(9) << Status::NotFound
                                    << u"Autônomo 9 não encontrado."_s;
}

void TestIncomeStatement::nothingToPrint()
{
    QFETCH(int, empresa);
    QFETCH(int, year);
    QFETCH(std::optional<int>, autonomo);
    QFETCH(Status, status);
    QFETCH(QString, error);

    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(empresa, year, autonomo), status);
    QCOMPARE(statement.error(), error);
    QVERIFY(statement.workers().isEmpty());

    IncomeStatement broken(u"no such connection"_s);
    QCOMPARE(broken.read(empresa, year, autonomo), Status::Failed);
    QVERIFY2(broken.error().startsWith(u"Não foi possível ler a organização: "_s), qPrintable(broken.error()));
}

void TestIncomeStatement::missingDocumentsAreWarned()
{
    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(1, 2024), Status::Ready);
    QCOMPARE(statement.warnings(), QStringList{u"O autônomo BRUNO COSTA não tem CPF."_s});
    QCOMPARE(statement.read(2, 2024), Status::Ready);
    QCOMPARE(statement.warnings(), QStringList{u"A organização BETA COMERCIO não tem CNPJ."_s});
    // The empty field prints empty, the rest of the statement as usual.
    const ReportDocument doc = statement.document();
    QCOMPARE(doc.pageCount(), 1);
    QVERIFY(doc.find(u"BETA COMERCIO"_s).isValid());
    QVERIFY(doc.find(u"999,99"_s).isValid());
}

void TestIncomeStatement::onePagePerWorker()
{
    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(1, 2024), Status::Ready);
    const QDateTime at(QDate(2025, 2, 20), QTime(9, 0));
    const ReportDocument doc = statement.document(at);
    QCOMPARE(doc.pageCount(), 2);
    QCOMPARE(doc.find(u"ANA LIMA"_s).page, 0);
    QCOMPARE(doc.find(u"BRUNO COSTA"_s).page, 1);
    QCOMPARE(doc.outline.size(), 2);
    QCOMPARE(doc.outline.at(1).text, u"BRUNO COSTA"_s);
    QCOMPARE(doc.outline.at(1).page, 1);
    // The alimony line only where there was alimony.
    const ReportDocument::Match alimony = doc.find(u"Pensão alimentícia (quadro 3"_s);
    QCOMPARE(alimony.page, 0);
    QVERIFY(!doc.find(u"Pensão alimentícia (quadro 3"_s, alimony).isValid());
    // The organization's responsible unless another name is typed.
    QCOMPARE(doc.find(u"MARIA CONTADORA"_s).page, 0);
    QCOMPARE(doc.find(u"MARIA CONTADORA"_s, doc.find(u"MARIA CONTADORA"_s)).page, 1);
    QCOMPARE(doc.find(u"20/02/2025"_s).page, 0);
    statement.setResponsible(u"JOSÉ SILVA"_s);
    const ReportDocument typed = statement.document(at, 1);
    QCOMPARE(typed.pageCount(), 1);
    QVERIFY(typed.find(u"JOSÉ SILVA"_s).isValid());
    QVERIFY(!typed.find(u"MARIA CONTADORA"_s).isValid());
    QVERIFY(typed.find(u"BRUNO COSTA"_s).isValid());
}

void TestIncomeStatement::positionsOnThePage()
{
    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(1, 2024, 1), Status::Ready);
    const QString pdf = m_dir.filePath(u"ana.pdf"_s);
    QString error;
    QVERIFY2(statement.writePdf(pdf, &error), qPrintable(error));
    const QList<PdfWords::Word> words = PdfWords::read(pdf, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));

    constexpr double margin = 10.0;
    constexpr double tolerance = 0.3;
    auto near = [&](double actual, double expected, const char *what) {
        QVERIFY2(qAbs(actual - expected) <= tolerance,
                 qPrintable(u"%1: %2 mm, expected %3 mm"_s.arg(QLatin1String(what)).arg(actual).arg(expected)));
    };
    for (const QString &heading : {u"Ministério"_s, u"Exercício"_s})
        QVERIFY2(PdfWords::find(words, heading), qPrintable(heading));
    QVERIFY(PdfWords::find(words, u"2025"_s));
    const PdfWords::Word *ministerio = PdfWords::find(words, u"Ministério"_s);
    near(ministerio->mm.left(), 2 + margin, "Ministério");

    // The section titles at the left edge, in the model's order, top to bottom.
    double above = 0;
    for (const QString &number : {u"1."_s, u"2."_s, u"3."_s, u"4."_s, u"5."_s, u"6."_s, u"7."_s, u"8."_s}) {
        const PdfWords::Word *title = nullptr;
        for (const PdfWords::Word &w : words) {
            if (w.text == number && qAbs(w.mm.left() - margin) <= tolerance) {
                title = &w;
                break;
            }
        }
        QVERIFY2(title, qPrintable(number));
        QVERIFY2(title->mm.top() > above, qPrintable(number));
        above = title->mm.top();
    }

    // Lines 01, 02, 04 and 05 of section 3 carry the year's figures at the right edge.
    const PdfWords::Word *cnpj = PdfWords::find(words, u"11.222.333/0001-81"_s);
    QVERIFY(cnpj);
    near(cnpj->mm.left(), 2 + margin, "CNPJ");
    const PdfWords::Word *cpf = PdfWords::find(words, u"111.444.777-35"_s);
    QVERIFY(cpf);
    QVERIFY(cpf->mm.top() > cnpj->mm.top());
    const QStringList figures{u"1.238.068,44"_s, u"385,07"_s, u"150,05"_s, u"300.058,13"_s};
    double previous = cpf->mm.top();
    for (const QString &f : figures) {
        const PdfWords::Word *w = PdfWords::find(words, f);
        QVERIFY2(w, qPrintable(f));
        near(w->mm.right(), 187 + margin, qPrintable(f));
        QVERIFY2(w->mm.top() > previous, qPrintable(f));
        previous = w->mm.top();
        const QList<PdfWords::Word> line = PdfWords::lineOf(words, *w);
        QVERIFY(line.first().text.endsWith(u'.'));
        near(line.first().mm.left(), 2 + margin, qPrintable(line.first().text));
    }
    // The monthly detail: January holds the two receipts of the month, December the last.
    const PdfWords::Word *janeiro = PdfWords::find(words, u"Janeiro"_s);
    QVERIFY(janeiro);
    QCOMPARE(PdfWords::amounts(PdfWords::lineOf(words, *janeiro)).size(), 4);
    QCOMPARE(PdfWords::amounts(PdfWords::lineOf(words, *janeiro)).first().text, u"3.500,55"_s);
    const PdfWords::Word *dezembro = PdfWords::find(words, u"Dezembro"_s);
    QVERIFY(dezembro);
    QCOMPARE(PdfWords::amounts(PdfWords::lineOf(words, *dezembro)).first().text, u"1.234.567,89"_s);
    QVERIFY(dezembro->mm.bottom() < 297 - margin);
}

void TestIncomeStatement::folderHoldsOneFilePerWorker()
{
    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(1, 2024), Status::Ready);
    const QString folder = m_dir.filePath(u"comprovantes/2024"_s); // made on the way
    QStringList written;
    QString error;
    QVERIFY2(statement.writeFolder(folder, &written, &error), qPrintable(error));
    QCOMPARE(written, (QStringList{folder + u"/Comprovante-2024-11144477735-ANA_LIMA.pdf"_s,
                                   folder + u"/Comprovante-2024-sem_CPF_2-BRUNO_COSTA.pdf"_s}));
    for (const QString &path : written) {
        const QList<PdfWords::Word> words = PdfWords::read(path, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        QCOMPARE(words.last().page, words.first().page); // one page each
    }
    QVERIFY(PdfWords::find(PdfWords::read(written.at(1)), u"BRUNO"_s));

    // A file where the folder should be: nothing written, the reason given.
    const QString blocked = m_dir.filePath(u"arquivo"_s);
    QVERIFY(QFile(blocked).open(QIODevice::WriteOnly));
    QVERIFY(!statement.writeFolder(blocked + u"/sub"_s, &written, &error));
    QVERIFY(written.isEmpty());
    QVERIFY2(error.contains(u"pasta"_s), qPrintable(error));
}

void TestIncomeStatement::fileNamesAreSafe_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("cpf");
    QTest::addColumn<QString>("file");

    QTest::newRow("accents and quote") << u"CÉLIA D'ÁVILA"_s << u"52998224725"_s
                                       << u"Comprovante-2024-52998224725-CELIA_DAVILA.pdf"_s;
    QTest::newRow("slashes and dots") << u"../JOÃO / FILHO."_s << u"11144477735"_s
                                      << u"Comprovante-2024-11144477735-JOAO_FILHO.pdf"_s;
    QTest::newRow("no CPF nor name") << QString() << QString() << u"Comprovante-2024-sem_CPF_7.pdf"_s;
}

void TestIncomeStatement::fileNamesAreSafe()
{
    QFETCH(QString, nome);
    QFETCH(QString, cpf);
    QFETCH(QString, file);
    IncomeStatement::Worker w;
    w.codigo = 7;
    w.nome = nome;
    w.cpf = cpf;
    QCOMPARE(IncomeStatement::fileName(2024, w), file);
}

void TestIncomeStatement::csvLines()
{
    IncomeStatement statement(m_db->connectionName());
    QCOMPARE(statement.read(1, 2024), Status::Ready);
    const QString path = m_dir.filePath(u"anual.csv"_s);
    QString error;
    QVERIFY2(statement.writeCsv(path, &error), qPrintable(error));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
    QCOMPARE(lines, (QStringList{
                        u"Ano;Organização;CNPJ;Código;Autônomo;CPF;Rendimentos tributáveis;Contribuição previdenciária oficial;"
                        "Pensão alimentícia;Imposto sobre a renda retido na fonte"_s,
                        u"2024;ALFA SERVICOS;11.222.333/0001-81;1;ANA LIMA;111.444.777-35;1.238.068,44;385,07;150,05;300.058,13"_s,
                        u"2024;ALFA SERVICOS;11.222.333/0001-81;2;BRUNO COSTA;;800,00;88,00;0,00;0,00"_s, QString()}));
}

QTEST_MAIN(TestIncomeStatement)
#include "tst_incomestatement.moc"
