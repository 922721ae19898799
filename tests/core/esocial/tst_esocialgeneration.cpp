#include "core/commands/commandline.h"
#include "core/commands/esocialcommand.h"
#include "core/db/schemaupgrade.h"
#include "core/settings/settingsstore.h"
#include "core/esocial/esocialgeneration.h"
#include "core/esocial/eventsigner.h"
#include "core/esocial/schemavalidator.h"
#include "core/money/money.h"
#include "esocialfixture.h"
#include "pdfwords.h"
#include "testdatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QXmlStreamReader>

using namespace Qt::StringLiterals;

namespace {

const QByteArray password = ESocialFixture::password;
const QString fixture = ESocialFixture::sql();

QString run(const QString &program, const QStringList &args, int *code)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    p.waitForFinished(60000);
    *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

// The first text of each element named `name`, in document order.
QStringList texts(const QByteArray &xml, const QString &name)
{
    QStringList out;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.name() == name)
            out << r.readElementText();
    }
    return out;
}

// vrRubr of each codRubr, summed over the document.
QMap<QString, Money> payItemSums(const QByteArray &xml)
{
    const QStringList codes = texts(xml, u"codRubr"_s);
    const QStringList values = texts(xml, u"vrRubr"_s);
    QMap<QString, Money> sums;
    for (qsizetype i = 0; i < codes.size() && i < values.size(); ++i)
        sums[codes[i]] += Money::fromVariant(values[i]);
    return sums;
}

} // namespace

class TestESocialGeneration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void monthIsValidSignedAndExact();
    void tamperedAmountFailsVerification();
    void missingDataGeneratesNothing();
    void dependantsMustMatchTheReceipts_data();
    void dependantsMustMatchTheReceipts();
    void alimonySplit_data();
    void alimonySplit();
    void certificateProblems_data();
    void certificateProblems();
    void secondRunRectifiesOnlyWhenAsked();
    void olderDatabaseGainsTheFields();
    void commandLine();
    void programReadsThePasswordFromItsInput();
    void commandLineErrors_data();
    void commandLineErrors();

private:
    bool generate(TestDatabase &tdb, int empresa, const QString &folder, ESocialGeneration::Result *result,
                  QString *error, const QString &receiptNumber = {}, const QByteArray &pass = password,
                  const QDateTime &now = QDateTime::currentDateTime());
    QStringList eventFiles(const ESocialGeneration::Result &r, const QString &element) const;

    struct Command
    {
        int status;
        QString out, err;
    };
    Command command(const TestDatabase &tdb, const QStringList &args);
    void pointSettingsAt(const TestDatabase &tdb);

    QTemporaryDir m_dir;
    QString m_p12, m_cert, m_schemas;
    QDateTime m_certEnd;
    bool m_close = false; // S-1299 asked
};

void TestESocialGeneration::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(ESocialFixture::makeCertificate(m_dir.path(), &m_p12, &m_cert, &error), qPrintable(error));
    m_certEnd = QDateTime::currentDateTimeUtc().addDays(30);
    m_schemas = TestDatabase::sourcePath(u"src/core/esocial/schemas"_s);
}

bool TestESocialGeneration::generate(TestDatabase &tdb, int empresa, const QString &folder,
                                     ESocialGeneration::Result *result, QString *error, const QString &receiptNumber,
                                     const QByteArray &pass, const QDateTime &now)
{
    SchemaValidator validator;
    EventSigner signer;
    ESocialGeneration generation(validator, signer);
    ESocialGeneration::Request request;
    request.empresa = empresa;
    request.month = QDate(2025, 6, 17);
    request.folder = folder;
    request.certificate = m_p12;
    request.password = pass;
    request.now = now;
    request.close = m_close;
    request.rectify = [receiptNumber](const EventLog::Entry &, const QString &) { return receiptNumber; };
    return generation.run(tdb.db(), request, result, error);
}

QStringList TestESocialGeneration::eventFiles(const ESocialGeneration::Result &r, const QString &element) const
{
    QStringList out;
    for (const QString &path : r.files) {
        QFile f(path);
        if (QFileInfo(path).fileName().startsWith(u"ID"_s) && f.open(QIODevice::ReadOnly)
            && f.readAll().contains(QString(u"<"_s + element + u" "_s).toUtf8()))
            out << path;
    }
    return out;
}

void TestESocialGeneration::monthIsValidSignedAndExact()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QString error;
    QVERIFY2(generate(tdb, 1, out.path(), &r, &error), qPrintable(error));
    QVERIFY2(r.invalid.isEmpty(), qPrintable(r.invalid.join(u'\n')));
    QCOMPARE(r.directory, out.path() + u"/eSocial/11222333000181/2025-06"_s);
    QVERIFY2(r.missing.size() == 1, qPrintable(r.missing.join(u'\n')));
    QVERIFY(r.missing[0].contains(u"DORA SEM CBO"_s) && r.missing[0].contains(u"CBO"_s));
    QVERIFY(r.missing[0].contains(u"Cadastro do(s) Autonomo(s)"_s));
    QCOMPARE(r.events, 5 + 3 * 2); // five pay items, S-1200 and S-1210 for three workers
    QVERIFY(r.files.last().endsWith(u".pdf"_s));

    const QMap<QString, QString> schemaOf{{u"evtTabRubrica"_s, u"evtTabRubrica.xsd"_s},
                                          {u"evtRemun"_s, u"evtRemun.xsd"_s},
                                          {u"evtPgtos"_s, u"evtPgtos.xsd"_s}};
    QMap<QString, Money> sums;
    Money net, dependantDeductions, alimony;
    QStringList categories;
    for (auto it = schemaOf.begin(); it != schemaOf.end(); ++it) {
        for (const QString &path : eventFiles(r, it.key())) {
            int code = 0;
            QString said = run(u"xmllint"_s, {u"--noout"_s, u"--schema"_s, m_schemas + u'/' + it.value(), path}, &code);
            QVERIFY2(code == 0, qPrintable(said));
            said = run(u"xmlsec1"_s, {u"--verify"_s, u"--trusted-pem"_s, m_cert, path}, &code);
            QVERIFY2(code == 0, qPrintable(said));
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QByteArray xml = f.readAll();
            for (const auto &[item, value] : payItemSums(xml).asKeyValueRange())
                sums[item] += value;
            for (const QString &v : texts(xml, u"vrLiq"_s))
                net += Money::fromVariant(v);
            categories << texts(xml, u"codCateg"_s);
            if (xml.contains("<cpfBenef>98765432100<")) {
                // BRUNO deducted two dependants and paid alimony: each named by CPF.
                QCOMPARE(texts(xml, u"cpfDep"_s),
                         (QStringList{u"39053344705"_s, u"52998224725"_s, u"71460238001"_s, // infoDep
                                      u"39053344705"_s, u"52998224725"_s,                   // dedDepen
                                      u"71460238001"_s}));                                  // penAlim
                QCOMPARE(texts(xml, u"tpDep"_s), (QStringList{u"99"_s, u"03"_s}));
                QCOMPARE(texts(xml, u"descrDep"_s), QStringList{u"SOGRA SEM RENDA"_s});
                QCOMPARE(texts(xml, u"depIRRF"_s).size(), 2);
                for (const QString &v : texts(xml, u"vlrDedDep"_s))
                    dependantDeductions += Money::fromVariant(v);
                for (const QString &v : texts(xml, u"vlrDedPenAlim"_s))
                    alimony += Money::fromVariant(v);
            }
            if (xml.contains("<cpfTrab>12345678909<")) {
                QCOMPARE(texts(xml, u"indMV"_s), QStringList{u"2"_s});
                QCOMPARE(texts(xml, u"vlrRemunOE"_s), QStringList{u"3000.00"_s});
            }
        }
    }
    // The receipts of June without DORA's: 1000.00 + 2500.50 + 5000.00 + 3000.00 ...
    QCOMPARE(sums.value(u"RPA001"_s), Money::fromCents(1150050));
    QCOMPARE(sums.value(u"RPA002"_s), Money::fromCents(6804 + 55000 + 13200));
    QCOMPARE(sums.value(u"RPA003"_s), Money::fromCents(51234));
    QCOMPARE(sums.value(u"RPA004"_s), Money::fromCents(5000 + 12503 + 25000));
    QCOMPARE(sums.value(u"RPA005"_s), Money::fromCents(30000));
    QCOMPARE(net, Money::fromCents(88196 + 237547 + 338766 + 286800));
    // What the receipts deducted: two dependants at the table's 189.59, the alimony paid.
    QCOMPARE(dependantDeductions, Money::fromCents(2 * 18959));
    QCOMPARE(alimony, sums.value(u"RPA005"_s));
    // ANA's two receipts and BRUNO's are 701, ANA's other source 701, CARLOS a cargo carrier.
    QCOMPARE(categories.count(u"712"_s), 1);
    QCOMPARE(categories.count(u"701"_s), 4);

    int batches = 0;
    for (const QString &path : r.files) {
        if (!QFileInfo(path).fileName().startsWith(u"lote-"_s))
            continue;
        ++batches;
        int code = 0;
        const QString said = run(u"xmllint"_s,
                                 {u"--noout"_s, u"--schema"_s, m_schemas + u"/EnvioLoteEventos-v1_1_1.xsd"_s, path},
                                 &code);
        QVERIFY2(code == 0, qPrintable(said));
    }
    QCOMPARE(batches, 2); // the table group and the periodic group

    // The summary's money headings end where their amounts end.
    QString pdfError;
    const QList<PdfWords::Word> words = PdfWords::read(r.files.last(), &pdfError);
    QVERIFY2(!words.isEmpty(), qPrintable(pdfError));
    const QList<PdfWords::Word> amounts = PdfWords::amounts(words);
    for (const QString &heading : {u"Bruto"_s, u"INSS"_s, u"IRRF"_s}) {
        const PdfWords::Word *h = PdfWords::find(words, heading);
        QVERIFY2(h, qPrintable(heading));
        int under = 0;
        for (const PdfWords::Word &a : amounts) {
            if (a.mm.top() > h->mm.bottom() && a.mm.left() < h->mm.right() && a.mm.right() > h->mm.left() - 5) {
                QVERIFY2(qAbs(a.mm.right() - h->mm.right()) < 0.3, qPrintable(heading + u' ' + a.text));
                ++under;
            }
        }
        QVERIFY2(under >= 3, qPrintable(heading)); // three workers and the total
    }
}

void TestESocialGeneration::tamperedAmountFailsVerification()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QString error;
    QVERIFY2(generate(tdb, 1, out.path(), &r, &error), qPrintable(error));
    const QStringList remun = eventFiles(r, u"evtRemun"_s);
    QVERIFY(!remun.isEmpty());
    QFile f(remun.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    f.close();
    const qsizetype at = xml.indexOf("<vrRubr>");
    QVERIFY(at > 0);
    xml.insert(at + 8, "1"); // one more digit in front of the first amount
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
    f.close();
    int code = 0;
    const QString said = run(u"xmlsec1"_s, {u"--verify"_s, u"--trusted-pem"_s, m_cert, remun.first()}, &code);
    QVERIFY2(code != 0, qPrintable(said));
}

void TestESocialGeneration::missingDataGeneratesNothing()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QVERIFY_DB(tdb, tdb.exec(u"UPDATE empresas SET CNPJ = NULL WHERE Codigo = 2"_s));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QString error;
    QVERIFY2(generate(tdb, 2, out.path(), &r, &error), qPrintable(error));
    QCOMPARE(r.events, 0);
    QVERIFY(r.files.isEmpty());
    QCOMPARE(r.missing.size(), 2);
    QVERIFY(r.missing[0].contains(u"CNPJ"_s) && r.missing[0].contains(u"Cadastro da(s) Organização(ões)"_s));
    QVERIFY(r.missing[1].contains(u"Lotação"_s));
    QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Nor its closing, when asked.
    m_close = true;
    QVERIFY2(generate(tdb, 2, out.path(), &r, &error), qPrintable(error));
    m_close = false;
    QCOMPARE(r.events, 0);
    QCOMPARE(tdb.scalar(u"SELECT COUNT(*) FROM esocial_eventos"_s).toInt(), 0);

    // Without CPF or birth date a worker is left out and named with what lacks.
    QVERIFY_DB(tdb, tdb.exec(u"UPDATE autonomos SET CPF = '12345678900', DataNascimento = NULL WHERE Codigo = 3"_s));
    QVERIFY2(generate(tdb, 1, out.path(), &r, &error), qPrintable(error));
    QCOMPARE(r.missing.size(), 2);
    QVERIFY(r.missing[0].contains(u"CARLOS"_s) && r.missing[0].contains(u"CPF, data de nascimento"_s));
    QCOMPARE(r.events, 5 + 2 * 2);
}

void TestESocialGeneration::dependantsMustMatchTheReceipts_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");
    QTest::newRow("one IR dependant short")
        << u"UPDATE dependentes SET DependenteIR = 'N', Pensao = 'S' WHERE CPF = '39053344705'"_s
        << u"os recibos deduzem 2 dependente(s) e há 1"_s;
    QTest::newRow("no alimony beneficiary") << u"DELETE FROM dependentes WHERE CPF = '71460238001'"_s
                                            << u"não há beneficiário com CPF marcado como Pensão"_s;
    QTest::newRow("invalid CPF") << u"UPDATE dependentes SET CPF = '52998224700' WHERE CPF = '52998224725'"_s
                                 << u"LUCAS DEPENDENTES: CPF inválido"_s;
    QTest::newRow("a worker who deducts nothing is not held up by the register")
        << u"INSERT INTO dependentes (Autonomo, CPF, Nome, DependenteIR) VALUES (3, '31847260535', 'X', 'S')"_s
        << QString();
    QTest::newRow("IR dependant without type") << u"UPDATE dependentes SET TipoDependente = NULL WHERE Nome LIKE 'LUCAS%'"_s
                                               << u"informe o tipo de dependente"_s;
}

// A worker whose receipts deducted dependants or alimony the register cannot name
// is left out, and the list says what to fix and where.
void TestESocialGeneration::dependantsMustMatchTheReceipts()
{
    QFETCH(QString, change);
    QFETCH(QString, message);
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QVERIFY_DB(tdb, tdb.exec(change));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QString error;
    QVERIFY2(generate(tdb, 1, out.path(), &r, &error), qPrintable(error));
    if (message.isEmpty()) { // CARLOS's one-letter, untyped dependant is never named in an event
        QVERIFY2(r.missing.size() == 1, qPrintable(r.missing.join(u'\n')));
        QCOMPARE(r.events, 5 + 3 * 2);
        return;
    }
    QCOMPARE(r.missing.size(), 2);
    const QString bruno = r.missing.filter(u"BRUNO"_s).value(0);
    QVERIFY2(bruno.contains(message), qPrintable(bruno));
    QVERIFY(bruno.contains(u"Cadastro do(s) Autonomo(s) → Dependentes"_s));
    QCOMPARE(r.events, 5 + 2 * 2);
    QVERIFY(tdb.scalar(u"SELECT COUNT(*) FROM esocial_eventos WHERE Autonomo = 2"_s).toInt() == 0);
}

void TestESocialGeneration::alimonySplit_data()
{
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("parts");
    QTest::addColumn<QList<qint64>>("shares");
    QTest::newRow("one") << qint64(30000) << 1 << QList<qint64>{30000};
    QTest::newRow("even") << qint64(30000) << 2 << QList<qint64>{15000, 15000};
    QTest::newRow("the last takes the cent") << qint64(10000) << 3 << QList<qint64>{3333, 3333, 3334};
    QTest::newRow("two cents left") << qint64(10001) << 3 << QList<qint64>{3333, 3333, 3335};
}

void TestESocialGeneration::alimonySplit()
{
    QFETCH(qint64, total);
    QFETCH(int, parts);
    QFETCH(QList<qint64>, shares);
    QList<qint64> got;
    for (Money m : ESocialWorker::split(Money::fromCents(total), parts))
        got << m.cents();
    QCOMPARE(got, shares);
}

void TestESocialGeneration::certificateProblems_data()
{
    QTest::addColumn<QByteArray>("pass");
    QTest::addColumn<int>("daysAfterEnd");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password") << QByteArray("errada") << -10 << u"Senha do certificado incorreta"_s;
    QTest::newRow("expired") << password << 1 << u"O certificado venceu em"_s;
}

void TestESocialGeneration::certificateProblems()
{
    QFETCH(QByteArray, pass);
    QFETCH(int, daysAfterEnd);
    QFETCH(QString, message);
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QString error;
    QVERIFY(!generate(tdb, 1, out.path(), &r, &error, {}, pass, m_certEnd.addDays(daysAfterEnd)));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(error.contains(u"Nenhum arquivo foi gerado"_s));
    QVERIFY(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    QCOMPARE(tdb.scalar(u"SELECT COUNT(*) FROM esocial_eventos"_s).toInt(), 0);
}

void TestESocialGeneration::secondRunRectifiesOnlyWhenAsked()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    ESocialGeneration::Result first, again, rectified;
    QString error;
    QVERIFY2(generate(tdb, 1, out.path(), &first, &error), qPrintable(error));
    QVERIFY2(generate(tdb, 1, out.path(), &again, &error), qPrintable(error));
    QCOMPARE(again.events, 0);
    QCOMPARE(again.skipped.size(), 6);
    QVERIFY(again.files.isEmpty());
    QCOMPARE(tdb.scalar(u"SELECT COUNT(*) FROM esocial_eventos"_s).toInt(), 11);

    const QString receipt = u"1.1.0000000000000012345"_s;
    QVERIFY2(generate(tdb, 1, out.path(), &rectified, &error, receipt), qPrintable(error));
    QVERIFY2(rectified.invalid.isEmpty(), qPrintable(rectified.invalid.join(u'\n')));
    QCOMPARE(rectified.events, 6);
    QCOMPARE(rectified.rectifying, 6);
    for (const QString &path : eventFiles(rectified, u"evtRemun"_s) + eventFiles(rectified, u"evtPgtos"_s)) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        QCOMPARE(texts(xml, u"indRetif"_s), QStringList{u"2"_s});
        QCOMPARE(texts(xml, u"nrRecibo"_s), QStringList{receipt});
        QVERIFY(!first.files.contains(path));
    }
    QCOMPARE(tdb.scalar(u"SELECT COUNT(*) FROM esocial_eventos WHERE IndRetif = '2' AND NrRecibo = '"_s + receipt
                        + u"'"_s)
                 .toInt(),
             6);
    // Every id of the three runs is distinct and in the layout's form.
    QCOMPARE(tdb.scalar(u"SELECT COUNT(DISTINCT Id) FROM esocial_eventos"_s).toInt(), 17);
    const QString id = tdb.scalar(u"SELECT MIN(Id) FROM esocial_eventos"_s).toString();
    QVERIFY2(QRegularExpression(u"^ID111222333000000\\d{14}\\d{5}$"_s).match(id).hasMatch(), qPrintable(id));
}

// A database from before the eSocial fields: the upgrade adds them and the log,
// and a month can be generated at once.
void TestESocialGeneration::olderDatabaseGainsTheFields()
{
    TestDatabase old;
    QVERIFY_DB(old, old.isReady());
    QVERIFY_DB(old, old.exec(u"DROP TABLE esocial_eventos; DROP TABLE dependentes; ALTER TABLE autonomos DROP DataNascimento, DROP CBO, "
                             "DROP INSSOutraFonte, DROP INSSOutraCategoria; "
                             "ALTER TABLE empresas DROP Lotacao, DROP AmbienteESocial"_s));
    QString error;
    QVERIFY2(SchemaUpgrade::run(old.db(), &error), qPrintable(error));
    QVERIFY2(SchemaUpgrade::run(old.db(), &error), qPrintable(error)); // a second time changes nothing
    QVERIFY_DB(old, old.exec(fixture));
    QTemporaryDir out;
    ESocialGeneration::Result r;
    QVERIFY2(generate(old, 1, out.path(), &r, &error), qPrintable(error));
    QCOMPARE(r.events, 11);
}

// The program's settings (the test's own file) name this database.
void TestESocialGeneration::pointSettingsAt(const TestDatabase &tdb)
{
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
    const Connection::Target t = tdb.target();
    for (const auto &[key, value] : {std::pair{u"Host"_s, t.host}, std::pair{u"Port"_s, QString::number(t.port)},
                                     std::pair{u"Database"_s, t.database}, std::pair{u"User"_s, t.user},
                                     std::pair{u"Password"_s, t.password}})
        QVERIFY(SettingsStore::write(u"DB"_s, key, value));
}

TestESocialGeneration::Command TestESocialGeneration::command(const TestDatabase &tdb, const QStringList &args)
{
    pointSettingsAt(tdb);
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = CommandLine(o, e).run(QStringList{u"tolvera"_s, u"--esocial"_s} + args);
    o.flush();
    e.flush();
    return {status, out, err};
}

void TestESocialGeneration::commandLine()
{
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    qputenv(ESocialCommand::passwordVariable, password);
    const QStringList month{u"--organizacao"_s, u"1"_s, u"--mes"_s, u"06/2025"_s, u"--pasta"_s, out.path()};

    // Without a certificate only the registers are checked.
    Command c = command(tdb, month);
    QCOMPARE(c.status, CommandLine::failure);
    QVERIFY2(c.err.contains(u"DORA SEM CBO"_s), qPrintable(c.err));
    QVERIFY(c.out.contains(u"3 autônomo(s)"_s));
    QVERIFY(QDir(out.path()).isEmpty());

    c = command(tdb, month + QStringList{u"--certificado"_s, m_p12, u"--fechar"_s});
    QCOMPARE(c.status, CommandLine::failure); // DORA is still left out
    QVERIFY2(c.out.contains(u"12 evento(s) gerado(s), 0 retificador(es)"_s), qPrintable(c.out + c.err));
    QVERIFY(c.err.contains(u"DORA SEM CBO"_s));
    QVERIFY(!c.err.contains(QString::fromLatin1(password)) && !c.out.contains(QString::fromLatin1(password)));

    // A rectification of ANA's S-1200 alone, by its original's id.
    const QString id = tdb.scalar(u"SELECT Id FROM esocial_eventos WHERE Evento = 'S-1200' AND Autonomo = 1"_s)
                           .toString();
    QFile list(m_dir.filePath(u"retificar.txt"_s));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(id.toLatin1() + " 1.1.0000000000000054321\n");
    list.close();
    c = command(tdb, month + QStringList{u"--certificado"_s, m_p12, u"--retificar"_s, list.fileName()});
    QVERIFY2(c.out.contains(u"1 evento(s) gerado(s), 1 retificador(es)"_s), qPrintable(c.out + c.err));
    QVERIFY(c.out.contains(u"Não gerado de novo: S-1210 Autônomo 1 (ANA OUTRA FONTE)"_s));
    QVERIFY(c.out.contains(u"Não gerado de novo: S-1299"_s) == false); // not asked this time
    QCOMPARE(tdb.scalar(u"SELECT Autonomo FROM esocial_eventos WHERE IndRetif = '2'"_s).toInt(), 1);
    qunsetenv(ESocialCommand::passwordVariable);
}

// The program itself: the password on its standard input, no variable, no argument.
void TestESocialGeneration::programReadsThePasswordFromItsInput()
{
    const QString program = QCoreApplication::applicationDirPath() + u"/../src/tolvera"_s;
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    pointSettingsAt(tdb);
    QTemporaryDir out;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QString::fromLatin1(ESocialCommand::passwordVariable));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, {u"--esocial"_s, u"--organizacao"_s, u"1"_s, u"--mes"_s, u"06/2025"_s, u"--pasta"_s, out.path(),
                      u"--certificado"_s, m_p12});
    QVERIFY(p.waitForStarted());
    p.write(password + "\n");
    p.closeWriteChannel();
    QVERIFY(p.waitForFinished(120000));
    const QString said = QString::fromUtf8(p.readAllStandardOutput());
    const QString errors = QString::fromUtf8(p.readAllStandardError());
    QCOMPARE(p.exitCode(), int(CommandLine::failure)); // DORA is left out
    QVERIFY2(said.contains(u"11 evento(s) gerado(s)"_s), qPrintable(said + errors));
    QVERIFY(errors.contains(u"DORA SEM CBO"_s));
}

void TestESocialGeneration::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("no organization") << QStringList{u"--mes"_s, u"06/2025"_s} << int(CommandLine::usageError)
                                     << u"Informe o código da organização: --organizacao N."_s;
    QTest::newRow("bad month") << QStringList{u"--organizacao"_s, u"1"_s, u"--mes"_s, u"13/2025"_s}
                               << int(CommandLine::usageError) << u"Mês inválido: \"13/2025\"; use --mes MM/AAAA."_s;
    QTest::newRow("wrong password") << QStringList{u"--organizacao"_s, u"1"_s, u"--mes"_s, u"06/2025"_s,
                                                   u"--certificado"_s, u"CERT"_s, u"--pasta"_s, u"OUT"_s}
                                    << int(CommandLine::failure) << u"Senha do certificado incorreta"_s;
    QTest::newRow("no such organization") << QStringList{u"--organizacao"_s, u"9"_s, u"--mes"_s, u"06/2025"_s}
                                          << int(CommandLine::failure) << u"Organização 9 não encontrada."_s;
}

void TestESocialGeneration::commandLineErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    TestDatabase tdb;
    QVERIFY_DB(tdb, tdb.isReady());
    QVERIFY_DB(tdb, tdb.exec(fixture));
    QTemporaryDir out;
    args.replaceInStrings(u"CERT"_s, m_p12).replaceInStrings(u"OUT"_s, out.path());
    qputenv(ESocialCommand::passwordVariable, "errada");
    const Command c = command(tdb, args);
    qunsetenv(ESocialCommand::passwordVariable);
    QCOMPARE(c.status, status);
    QVERIFY2(c.err.trimmed().section(u'\n', -1).startsWith(message), qPrintable(c.err)); // the last line says why
    QVERIFY(QDir(out.path()).isEmpty());
}

QTEST_MAIN(TestESocialGeneration)
#include "tst_esocialgeneration.moc"
