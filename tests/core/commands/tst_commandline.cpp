/*
 * Drives CommandLine in-process through run(), which hands it two string-backed text streams and
 * returns the status along with everything written to stdout and stderr. One test instead runs the
 * built program with no display. initTestCase points the settings at a private file in the
 * temporary folder and fills the fixture database with the sample receipts, so every command reads
 * the same data. Rows that need an unreachable database point the settings at port 1 and switch
 * them back right after the call, before any check can end the test function early. Outputs go to
 * m_dir and are read back with pdfinfo and pdftotext, or as CSV text.
 */
#include "filelimits.h"
#include "pdfwords.h"
#include "samplereceipts.h"
#include "testdatabase.h"

#include "core/commands/commandline.h"
#include "core/settings/settingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The program's commands: tolvera --help, tolvera --recibo N --pdf F [--modelo M].
class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void wantsCommand_data();
    void wantsCommand();
    void help();
    void argumentErrors_data();
    void argumentErrors();
    void receiptPdf_data();
    void receiptPdf();
    void receiptErrors_data();
    void receiptErrors();
    void programWithoutDisplay();
    void periodReport_data();
    void periodReport();
    void periodReportErrors_data();
    void periodReportErrors();
    void incomeStatement();
    void incomeStatementErrors_data();
    void incomeStatementErrors();
    void backupAndRestore();
    void backupAndRestoreErrors_data();
    void backupAndRestoreErrors();
    void filesWrittenWholeOrNotAtAll_data();
    void filesWrittenWholeOrNotAtAll();

private:
    // What one command run produced: the status it returned and the text written to each stream.
    struct Result
    {
        int status;
        QString out;
        QString err;
    };
    Result run(const QStringList &args);
    void pointSettingsAt(int port);

    // The database holding the sample receipts, released in cleanupTestCase.
    std::unique_ptr<TestDatabase> m_db;
    // Holds the settings file and every output; QTemporaryDir removes it with its contents when
    // the object goes.
    QTemporaryDir m_dir;
};

void TestCommandLine::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A settings file of this test's own: the shared one belongs to every test.
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toLocal8Bit());
    m_db = std::make_unique<TestDatabase>(u"commandline_fixture"_s);
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->exec(SampleReceipts::receiptSql()));
    // Runs after the variable above is set, so the connection settings land in the private file.
    pointSettingsAt(m_db->target().port);
}

void TestCommandLine::cleanupTestCase()
{
    m_db.reset();
}

// Writes the fixture's host, database, user and password with the given port. Passing 1 keeps
// everything else right but leaves nothing to connect to, which the "database out of reach" rows
// rely on.
void TestCommandLine::pointSettingsAt(int port)
{
    const Connection::Target t = m_db->target();
    QVERIFY(SettingsStore::write(u"DB"_s, u"Host"_s, t.host));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Port"_s, QString::number(port)));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Database"_s, t.database));
    QVERIFY(SettingsStore::write(u"DB"_s, u"User"_s, t.user));
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, t.password));
}

// argv[0] is added here, so callers pass only the options. The streams are flushed before the
// strings are copied out, because QTextStream can still hold written text in its buffer.
TestCommandLine::Result TestCommandLine::run(const QStringList &args)
{
    QString out, err;
    QTextStream o(&out), e(&err);
    const int status = CommandLine(o, e).run(QStringList{u"tolvera"_s} + args);
    o.flush();
    e.flush();
    return {status, out, err};
}

void TestCommandLine::wantsCommand_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("command");
    // Plain or Qt-style single-dash arguments leave the windows to start. Any long option, known
    // or not, counts as a command, so a mistyped one gets an error message instead of a window.
    QTest::newRow("no arguments: the windows") << QStringList{} << false;
    QTest::newRow("a Qt option: the windows") << QStringList{u"-style"_s, u"fusion"_s} << false;
    QTest::newRow("--help") << QStringList{u"--help"_s} << true;
    QTest::newRow("-h") << QStringList{u"-h"_s} << true;
    QTest::newRow("--recibo") << QStringList{u"--recibo"_s, u"7"_s} << true;
    QTest::newRow("unknown long option") << QStringList{u"--nada"_s} << true;
}

void TestCommandLine::wantsCommand()
{
    QFETCH(QStringList, args);
    QFETCH(bool, command);
    QCOMPARE(CommandLine::wantsCommand(QStringList{u"tolvera"_s} + args), command);
}

void TestCommandLine::help()
{
    // Help goes to stdout with status 0, and -h must print exactly the same text.
    const Result r = run({u"--help"_s});
    QCOMPARE(r.status, 0);
    QVERIFY(r.err.isEmpty());
    QVERIFY(r.out.startsWith(u"Uso: tolvera"_s));
    QVERIFY(r.out.contains(u"  --recibo NUMERO --pdf ARQUIVO.pdf [--modelo 1|2|D]\n"_s));
    QVERIFY(r.out.contains(u"TOLVERA_SETTINGS"_s));
    QVERIFY(r.out.contains(u"  --relatorio autonomo|organizacao|projeto --de DD/MM/AAAA --ate DD/MM/AAAA"
                           " (--pdf ARQUIVO.pdf | --csv ARQUIVO.csv)\n"_s));
    QCOMPARE(run({u"-h"_s}).out, r.out);
}

void TestCommandLine::argumentErrors_data()
{
    // Every row ends in usageError with one newline-terminated line on stderr and nothing on
    // stdout. Both "--recibo 7" and "--recibo=7" are read, and "--estacao=" with an empty value
    // counts as missing.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString pdf = u"/tmp/x.pdf"_s;
    QTest::newRow("unknown option") << QStringList{u"--recibos"_s, u"7"_s}
                                    << u"Opção desconhecida: --recibos. Veja tolvera --help."_s;
    QTest::newRow("stray argument") << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, pdf, u"extra"_s}
                                    << u"Argumento inesperado: \"extra\". Veja tolvera --help."_s;
    QTest::newRow("missing value") << QStringList{u"--pdf"_s, pdf, u"--recibo"_s}
                                   << u"Falta o valor da opção --recibo (NUMERO)."_s;
    QTest::newRow("no command") << QStringList{u"--pdf"_s, pdf} << u"Nenhum comando informado. Veja tolvera --help."_s;
    QTest::newRow("number not a number") << QStringList{u"--recibo"_s, u"sete"_s, u"--pdf"_s, pdf}
                                         << u"Número de recibo inválido: \"sete\"."_s;
    QTest::newRow("no pdf") << QStringList{u"--recibo"_s, u"7"_s} << u"Informe o arquivo do PDF: --pdf ARQUIVO.pdf."_s;
    QTest::newRow("layout d") << QStringList{u"--recibo=7"_s, u"--pdf"_s, pdf, u"--modelo"_s, u"d"_s}
                              << u"Modelo inválido: \"d\"; use 1, 2 ou D."_s;
    QTest::newRow("option twice") << QStringList{u"--recibo"_s, u"7"_s, u"--recibo"_s, u"8"_s, u"--pdf"_s, pdf}
                                  << u"A opção --recibo foi informada mais de uma vez."_s;
    QTest::newRow("station without its file") << QStringList{u"--estacao="_s}
                                              << u"Informe o arquivo da estação: --estacao NOME.tolvera-estacao."_s;
}

void TestCommandLine::argumentErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, CommandLine::usageError);
    QCOMPARE(r.err, message + u'\n');
    QVERIFY(r.out.isEmpty());
}

void TestCommandLine::receiptPdf_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("receipts");
    QTest::addColumn<bool>("declaration");
    // With no --modelo, the layout in the parameters table is used; receiptErrors sets it back to
    // 'D' after each row. Layout 2 prints the receipt twice on its one page. Only D adds the
    // retention declaration, which names the organization twice more.
    QTest::newRow("layout of the parameters (D)") << QStringList{} << 1 << true;
    QTest::newRow("--modelo 2") << QStringList{u"--modelo"_s, u"2"_s} << 2 << false;
    QTest::newRow("--modelo=1") << QStringList{u"--modelo=1"_s} << 1 << false;
}

void TestCommandLine::receiptPdf()
{
    QFETCH(QStringList, extra);
    QFETCH(int, receipts);
    QFETCH(bool, declaration);
    // The row's tag goes into the file name, so each row writes its own file.
    const QString pdf = m_dir.filePath(u"recibo %1.pdf"_s.arg(QString::fromLatin1(QTest::currentDataTag())));
    const Result r = run(QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, pdf} + extra);
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    const QString info = PdfWords::tool(u"pdfinfo"_s, {pdf});
    QVERIFY2(info.contains(QRegularExpression(u"Pages: +1\\n"_s)), qPrintable(info));
    // The receipt's own title, as the preview shows it.
    QVERIFY2(info.contains(QRegularExpression(u"Title: +RPA No. 7\\n"_s)), qPrintable(info));
    const QString text = PdfWords::tool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    QCOMPARE(text.count(u"RECIBO DE PAGAMENTO A CONTRIBUINTE INDIVIDUAL"_s), receipts);
    QCOMPARE(text.count(u"ORGANIZACAO DOIS"_s), receipts + (declaration ? 2 : 0));
    QCOMPARE(text.contains(u"DECLARAÇÃO DE RETENÇÃO"_s), declaration);
}

void TestCommandLine::receiptErrors_data()
{
    QTest::addColumn<QString>("setup"); // SQL run first
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // the start of the line
    QTest::addColumn<QString>("untouched"); // a file that must not be written, when given

    const QString pdf = m_dir.filePath(u"erro.pdf"_s);
    QTest::newRow("unknown receipt") << QString() << QStringList{u"--recibo"_s, u"999"_s, u"--pdf"_s, pdf}
                                     << u"Recibo 999 não encontrado."_s << pdf;
    QTest::newRow("layout that prints nothing")
        << u"UPDATE parametros SET ImpressaoRPA = 'd'"_s << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, pdf}
        << u"O modelo de impressão do recibo (\"d\") não imprime nada; use 1, 2 ou D."_s << pdf;
    // These two rows name no file to check afterwards: the first path's folder is missing, and the
    // second is the temporary folder itself, which exists.
    QTest::newRow("folder that does not exist")
        << QString() << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, m_dir.filePath(u"nada/r.pdf"_s)}
        << u"Não foi possível gravar o arquivo %1"_s.arg(m_dir.filePath(u"nada/r.pdf"_s)) << QString();
    QTest::newRow("a folder, not a file") << QString() << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, m_dir.path()}
                                          << u"Não foi possível gravar o arquivo %1"_s.arg(m_dir.path()) << QString();
    QTest::newRow("database out of reach") << u"<port 1>"_s << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s, pdf}
                                           << u"Não foi possível conectar ao banco de dados: "_s << pdf;
}

void TestCommandLine::receiptErrors()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, untouched);
    // "<port 1>" is not SQL but a marker meaning the settings should point at a port with nothing
    // behind it.
    if (setup == u"<port 1>"_s)
        pointSettingsAt(1);
    else if (!setup.isEmpty())
        QVERIFY_DB(*m_db, m_db->exec(setup));
    const Result r = run(args);
    // Settings and the layout are restored before any check. A failing QCOMPARE returns from the
    // function and would otherwise leave them broken for the later tests.
    pointSettingsAt(m_db->target().port);
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE parametros SET ImpressaoRPA = 'D'"_s));

    QCOMPARE(r.status, CommandLine::failure);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    // The whole error must fit on one line.
    QCOMPARE(r.err.count(u'\n'), 1); // one line
    QVERIFY(r.err.endsWith(u'\n'));
    if (!untouched.isEmpty())
        QVERIFY(!QFileInfo::exists(untouched));
}

void TestCommandLine::programWithoutDisplay()
{
    // The program itself, with no display and no platform chosen: no window, a PDF.
    const QString program = QCoreApplication::applicationDirPath() + u"/../src/tolvera"_s;
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(u"DISPLAY"_s);
    env.remove(u"WAYLAND_DISPLAY"_s);
    env.remove(u"QT_QPA_PLATFORM"_s);
    QProcess p;
    p.setProcessEnvironment(env);
    const QString pdf = m_dir.filePath(u"programa.pdf"_s);
    p.start(program, {u"--recibo"_s, u"7"_s, u"--pdf"_s, pdf});
    // Waits up to 60 s. More than 1000 bytes is taken as a written PDF rather than an empty or cut
    // one.
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    QVERIFY(QFileInfo(pdf).size() > 1000);

    // A missing receipt must give the failure status as the exit code and exactly this one line on
    // stderr.
    p.start(program, {u"--recibo"_s, u"404"_s, u"--pdf"_s, pdf});
    QVERIFY(p.waitForFinished(60000));
    QCOMPARE(p.exitCode(), CommandLine::failure);
    QCOMPARE(QString::fromUtf8(p.readAllStandardError()), u"Recibo 404 não encontrado.\n"_s);
}

void TestCommandLine::periodReport_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("output"); // pdf or csv
    QTest::addColumn<QString>("expected"); // a line of the PDF's text or of the CSV
    QTest::newRow("worker PDF") << u"autonomo"_s << u"pdf"_s << u"Relação de Recibos Emitidos por Autonomo"_s;
    QTest::newRow("organization PDF") << u"organizacao"_s << u"pdf"_s << u"ORGANIZACAO DOIS"_s;
    // The kind is matched regardless of capitals and accents: "Projeto" and "organização" both
    // work.
    QTest::newRow("project PDF, accents and capitals") << u"Projeto"_s << u"pdf"_s << u"PROJ-1"_s;
    QTest::newRow("worker CSV") << u"autonomo"_s << u"csv"_s
                                << u"ANA PAULA FERREIRA;753.645.568-24;05/05/2013;7;AULAS DE VIOLÃO;PROJ-1;"
                                   "2.500,00;125,00;27,35;2.072,65;275,00;500,00"_s;
    QTest::newRow("organization CSV") << u"organização"_s << u"csv"_s
                                      << u"ORGANIZACAO DOIS;15.881.399/0001-34;05/05/2013;7;AULAS DE VIOLÃO;PROJ-1;"
                                         "2.500,00;125,00;27,35;2.072,65;275,00"_s;
}

void TestCommandLine::periodReport()
{
    QFETCH(QString, kind);
    QFETCH(QString, output);
    QFETCH(QString, expected);
    const QString path = m_dir.filePath(u"relatorio %1.%2"_s.arg(QString::fromLatin1(QTest::currentDataTag()), output));
    // --ate=05/05/2013 checks the option=value form. The output option, --pdf or --csv, is built
    // from the row.
    const Result r = run({u"--relatorio"_s, kind, u"--de"_s, u"05/05/2013"_s, u"--ate=05/05/2013"_s,
                          u"--"_s + output, path});
    QVERIFY2(r.status == CommandLine::success, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    if (output == u"pdf"_s) {
        const QString text = PdfWords::tool(u"pdftotext"_s, {u"-layout"_s, path, u"-"_s});
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(text.contains(u"Período de 05/05/2013 A 05/05/2013"_s));
        // The totals repeat the single receipt's amounts, so the day holds that one receipt.
        QVERIFY(text.contains(QRegularExpression(u"Totais Gerais +2\\.500,00 +125,00 +27,35 +2\\.072,65 +275,00"_s)));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Every line ends in CRLF, the last one too, so splitting gives the heading, one receipt
        // line and an empty string.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 3); // heading, the receipt, the end of the last line
        QCOMPARE(lines.at(1), expected);
    }
}

void TestCommandLine::periodReportErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message"); // the start of the line

    const QString pdf = m_dir.filePath(u"periodo.pdf"_s);
    const QStringList may{u"--de"_s, u"01/05/2013"_s, u"--ate"_s, u"31/05/2013"_s};
    // usage marks arguments refused before any work is done; failure marks runs whose data or
    // output went wrong.
    const int usage = CommandLine::usageError;
    const int failure = CommandLine::failure;
    QTest::newRow("unknown kind") << QStringList{u"--relatorio"_s, u"cliente"_s, u"--pdf"_s, pdf} + may << usage
                                  << u"Relatório inválido: \"cliente\"; use autonomo, organizacao ou projeto."_s;
    QTest::newRow("no such day") << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, pdf, u"--de"_s,
                                                u"31/02/2013"_s, u"--ate"_s, u"31/05/2013"_s}
                                 << usage << u"Data inicial inválida: \"31/02/2013\"; use DD/MM/AAAA."_s;
    QTest::newRow("ISO date") << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, pdf, u"--de"_s,
                                             u"01/05/2013"_s, u"--ate"_s, u"2013-05-31"_s}
                              << usage << u"Data final inválida: \"2013-05-31\"; use DD/MM/AAAA."_s;
    QTest::newRow("empty date") << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, pdf, u"--de"_s,
                                               u"00/00/0000"_s, u"--ate"_s, u"31/05/2013"_s}
                                << usage << u"Data inicial inválida: \"00/00/0000\"; use DD/MM/AAAA."_s;
    QTest::newRow("no first date") << QStringList{u"--relatorio"_s, u"projeto"_s, u"--pdf"_s, pdf, u"--ate"_s,
                                                  u"31/05/2013"_s}
                                   << usage << u"Informe a data inicial: --de DD/MM/AAAA."_s;
    QTest::newRow("no output") << QStringList{u"--relatorio"_s, u"projeto"_s} + may << usage
                               << u"Informe um arquivo de saída: --pdf ARQUIVO.pdf ou --csv ARQUIVO.csv."_s;
    // Two outputs get the same message as none: exactly one of --pdf and --csv is wanted.
    QTest::newRow("two outputs") << QStringList{u"--relatorio"_s, u"projeto"_s, u"--pdf"_s, pdf, u"--csv"_s, pdf} + may
                                 << usage << u"Informe um arquivo de saída: --pdf ARQUIVO.pdf ou --csv ARQUIVO.csv."_s;
    QTest::newRow("no receipt in the period")
        << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, pdf, u"--de"_s, u"01/06/2013"_s, u"--ate"_s,
                       u"30/06/2013"_s}
        << failure << u"Nenhum Recibo Emitido no Período Desejado"_s;
    // A reversed period is not refused as bad usage; it simply finds no receipt.
    QTest::newRow("first date after the second")
        << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--csv"_s, pdf, u"--de"_s, u"31/05/2013"_s, u"--ate"_s,
                       u"01/05/2013"_s}
        << failure << u"Nenhum Recibo Emitido no Período Desejado"_s;
    QTest::newRow("unwritable PDF") << QStringList{u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, m_dir.filePath(u"nada/r.pdf"_s)} + may
                                    << failure << u"Não foi possível gravar o arquivo %1"_s.arg(m_dir.filePath(u"nada/r.pdf"_s));
    QTest::newRow("unwritable CSV") << QStringList{u"--relatorio"_s, u"projeto"_s, u"--csv"_s, m_dir.path()} + may
                                    << failure << u"Não foi possível gravar o arquivo %1"_s.arg(m_dir.path());
    QTest::newRow("database out of reach") << QStringList{u"<port 1>"_s, u"--relatorio"_s, u"autonomo"_s, u"--pdf"_s, pdf} + may
                                           << failure << u"Não foi possível conectar ao banco de dados: "_s;
}

void TestCommandLine::periodReportErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    // The marker is only ever the first argument. It is removed before the call, and the settings
    // point at port 1 instead.
    const bool away = args.first() == u"<port 1>"_s;
    if (away) {
        args.removeFirst();
        pointSettingsAt(1);
    }
    const Result r = run(args);
    pointSettingsAt(m_db->target().port);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY(r.out.isEmpty());
    // Every row naming periodo.pdf, whether as PDF or as CSV, must leave no such file behind.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"periodo.pdf"_s)));
}

void TestCommandLine::incomeStatement()
{
    // A second worker of the organization in the same year, without a CPF.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO autonomos (Codigo, Nome) VALUES (6, 'BRUNO ALVES');"
                                 "INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Bruto, INSS, PensaoPaga, IRPF)"
                                 " VALUES (8, 6, 2, '2013-12-31', 800.00, 88.00, 0.00, 0.00)"_s));
    // Organization 2's statement for 2013; each run below adds its output option. The two inserted
    // rows stay in the fixture, so backupAndRestore's count includes them.
    const QStringList year{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--organizacao"_s, u"2"_s};

    const QString pdf = m_dir.filePath(u"ana 2013.pdf"_s);
    Result r = run(year + QStringList{u"--autonomo"_s, u"5"_s, u"--responsavel"_s, u"JOSÉ CONTADOR"_s, u"--pdf"_s, pdf});
    QVERIFY2(r.status == CommandLine::success, qPrintable(r.err));
    QVERIFY(r.err.isEmpty() && r.out.isEmpty());
    // The exercise year is the calendar year plus one. BRUNO must be absent because --autonomo 5
    // picks only ANA.
    const QString text = PdfWords::tool(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    for (const QString &expected : {u"Ano-calendário de 2013"_s, u"Exercício de 2014"_s, u"ANA PAULA FERREIRA"_s,
                                    u"753.645.568-24"_s, u"15.881.399/0001-34"_s, u"JOSÉ CONTADOR"_s})
        QVERIFY2(text.contains(expected), qPrintable(expected));
    QVERIFY(!text.contains(u"BRUNO"_s));
    QVERIFY(text.contains(QRegularExpression(u"01\\. Total dos rendimentos \\(inclusive férias\\) +2\\.500,00"_s)));

    // One file per worker; the missing CPF is said once, and the files are still made.
    const QString folder = m_dir.filePath(u"comprovantes"_s);
    r = run(year + QStringList{u"--pasta"_s, folder});
    QVERIFY2(r.status == CommandLine::success, qPrintable(r.err));
    QCOMPARE(r.err, u"Atenção, sem estes dados o comprovante não vale (saem em branco): O autônomo BRUNO ALVES não tem CPF.\n"_s);
    QCOMPARE(r.out, u"2 comprovante(s) gravado(s) em %1.\n"_s.arg(folder));
    // File names hold the year, then either the CPF's digits or sem_CPF_ with the worker's code,
    // then the name with underscores for spaces.
    QVERIFY(QFileInfo::exists(folder + u"/Comprovante-2013-75364556824-ANA_PAULA_FERREIRA.pdf"_s));
    QVERIFY(QFileInfo::exists(folder + u"/Comprovante-2013-sem_CPF_6-BRUNO_ALVES.pdf"_s));

    const QString csv = m_dir.filePath(u"anual.csv"_s);
    r = run(year + QStringList{u"--csv"_s, csv});
    QVERIFY2(r.status == CommandLine::success, qPrintable(r.err));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file's first three bytes come ahead of the heading and are dropped before decoding.
    // mid(1) then skips the heading, and the final empty string follows the last CRLF. BRUNO's row
    // keeps an empty CPF field.
    const QStringList lines = QString::fromUtf8(file.readAll().mid(3)).split(u"\r\n"_s);
    QCOMPARE(lines.mid(1), (QStringList{u"2013;ORGANIZACAO DOIS;15.881.399/0001-34;5;ANA PAULA FERREIRA;753.645.568-24;"
                                        "2.500,00;275,00;0,00;27,35"_s,
                                        u"2013;ORGANIZACAO DOIS;15.881.399/0001-34;6;BRUNO ALVES;;800,00;88,00;0,00;0,00"_s,
                                        QString()}));
    QVERIFY(run({u"--help"_s}).out.contains(u"  --comprovante --ano AAAA --organizacao N"_s));
}

void TestCommandLine::incomeStatementErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    const QString pdf = m_dir.filePath(u"comprovante.pdf"_s);
    const QStringList org{u"--organizacao"_s, u"2"_s, u"--pdf"_s, pdf};
    const int usage = CommandLine::usageError;
    const int failure = CommandLine::failure;
    // The year must have four digits. A missing --ano is reported as an invalid empty year, not as
    // a missing option.
    QTest::newRow("two-digit year") << QStringList{u"--comprovante"_s, u"--ano"_s, u"13"_s} + org << usage
                                    << u"Ano inválido: \"13\"; use --ano AAAA."_s;
    QTest::newRow("no year") << QStringList{u"--comprovante"_s} + org << usage << u"Ano inválido: \"\"; use --ano AAAA."_s;
    QTest::newRow("no organization") << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--pdf"_s, pdf} << usage
                                     << u"Informe o código da organização: --organizacao N."_s;
    QTest::newRow("no output") << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--organizacao"_s, u"2"_s}
                               << usage << u"Informe a saída: --pdf ARQUIVO.pdf, --pasta PASTA ou --csv ARQUIVO.csv."_s;
    QTest::newRow("two outputs") << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--pasta"_s, m_dir.path()} + org
                                 << usage << u"Informe uma saída só: --pdf, --pasta ou --csv."_s;
    QTest::newRow("a year without receipts of the pair")
        << QStringList{u"--comprovante"_s, u"--ano"_s, u"2012"_s, u"--autonomo"_s, u"5"_s} + org << failure
        << u"Nenhum recibo de ANA PAULA FERREIRA pela organização ORGANIZACAO DOIS em 2012."_s;
    QTest::newRow("no such organization")
        << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--organizacao"_s, u"9"_s, u"--pdf"_s, pdf} << failure
        << u"Organização 9 não encontrada."_s;
    // The output here is a folder, yet the message is about receipts, because the data is checked
    // before anything is written.
    QTest::newRow("the other organization paid the worker nothing")
        << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--organizacao"_s, u"1"_s, u"--autonomo"_s, u"5"_s,
                       u"--pdf"_s, m_dir.path()}
        << failure << u"Nenhum recibo de ANA PAULA FERREIRA pela organização ORGANIZACAO UM em 2013."_s;
    QTest::newRow("a folder where the PDF goes")
        << QStringList{u"--comprovante"_s, u"--ano"_s, u"2013"_s, u"--organizacao"_s, u"2"_s, u"--autonomo"_s, u"5"_s,
                       u"--pdf"_s, m_dir.path()}
        << failure << u"Não foi possível gravar o arquivo %1"_s.arg(m_dir.path());
}

void TestCommandLine::incomeStatementErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    QVERIFY(r.out.isEmpty());
    // comprovante.pdf is the output most rows name, and no failing row may create it.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(u"comprovante.pdf"_s)));
}

void TestCommandLine::backupAndRestore()
{
    const QString path = m_dir.filePath(u"diario.sql"_s);
    // The row count and the sum of Liquido, joined into one string, show whether the restore
    // brought back the same rows.
    const QString before = m_db->scalar(u"SELECT CONCAT(COUNT(*), ' ', SUM(Liquido)) FROM movimento"_s).toString();
    Result r = run({u"--backup"_s, path});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    // Both streams must stay empty on success.
    QVERIFY(r.err.isEmpty() && r.out.isEmpty()); // quiet for cron
    QVERIFY(QFileInfo(path).size() > 1000);

    // Emptying movimento makes the restore's effect visible: only the file can bring the rows
    // back.
    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento"_s));
    r = run({u"--restaurar"_s, path});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY(r.err.isEmpty());
    // The fixture's connection saw its tables swapped away; ask afresh.
    m_db->db().close();
    QVERIFY(m_db->db().open());
    QCOMPARE(m_db->scalar(u"SELECT CONCAT(COUNT(*), ' ', SUM(Liquido)) FROM movimento"_s).toString(), before);
    QVERIFY(run({u"--help"_s}).out.contains(u"  --backup ARQUIVO.sql\n"_s));
}

void TestCommandLine::backupAndRestoreErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message"); // the start of the line
    const QString nowhere = m_dir.filePath(u"nada/b.sql"_s);
    QTest::newRow("backup to a folder that does not exist")
        << QStringList{u"--backup"_s, nowhere}
        << u"Backup não efetuado: Não foi possível gravar o arquivo %1: a pasta %2 não existe."_s.arg(
               nowhere, m_dir.filePath(u"nada"_s));
    // Each message names the operation that did not happen, then the reason.
    QTest::newRow("restore of a file that is not there")
        << QStringList{u"--restaurar"_s, nowhere}
        << u"Recuperação não efetuada: Não foi possível abrir o arquivo %1"_s.arg(nowhere);
    // A plain schema script is refused as incomplete rather than taken for a backup.
    QTest::newRow("restore of a file that is not a backup")
        << QStringList{u"--restaurar"_s, TestDatabase::sourcePath(u"sql/schema.sql"_s)}
        << u"Recuperação não efetuada: O arquivo %1 está incompleto"_s.arg(TestDatabase::sourcePath(u"sql/schema.sql"_s));
}

void TestCommandLine::backupAndRestoreErrors()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const Result r = run(args);
    QCOMPARE(r.status, CommandLine::failure);
    QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
}

void TestCommandLine::filesWrittenWholeOrNotAtAll_data()
{
    QTest::addColumn<QStringList>("args"); // the file's name follows them
    QTest::addColumn<QString>("target");   // "full": a disk that fills up; "pipe": a named pipe there;
                                           // "full, rows first": a temporary file fills it before the file
    QTest::addColumn<QString>("message");  // what the line says after the file's name
    const QStringList may{u"--relatorio"_s, u"autonomo"_s, u"--de"_s, u"01/05/2013"_s, u"--ate"_s, u"31/05/2013"_s};
    // Both texts follow the file's name in the one error line.
    const QString full = u": ele passou do tamanho máximo que o sistema permite."_s;
    QTest::newRow("backup on a full disk") << QStringList{u"--backup"_s} << u"full"_s << full;
    QTest::newRow("CSV on a full disk") << may + QStringList{u"--csv"_s} << u"full"_s << full;
    // The report's rows, kept in a temporary file on the way, meet the limit first.
    QTest::newRow("report PDF on a full disk") << may + QStringList{u"--pdf"_s} << u"full, rows first"_s << full;
    QTest::newRow("receipt PDF on a full disk") << QStringList{u"--recibo"_s, u"7"_s, u"--pdf"_s} << u"full"_s << full;
    const QString pipe = u": ele não é um arquivo comum"_s;
    QTest::newRow("CSV to a named pipe") << may + QStringList{u"--csv"_s} << u"pipe"_s << pipe;
    QTest::newRow("PDF to a named pipe") << may + QStringList{u"--pdf"_s} << u"pipe"_s << pipe;
    QTest::newRow("backup to a named pipe") << QStringList{u"--backup"_s} << u"pipe"_s << pipe;
}

void TestCommandLine::filesWrittenWholeOrNotAtAll()
{
    QFETCH(QStringList, args);
    QFETCH(QString, target);
    QFETCH(QString, message);
    const QString path = m_dir.filePath(u"saida"_s);
    // Clears what an earlier row left at the path, since mkfifo fails on a name that exists.
    QFile::remove(path);
    if (target == u"pipe"_s) {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        // An older 19-byte file stands where the output goes. It must come through the failed
        // write unchanged, so the command may not truncate it in place.
        QFile older(path);
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("o arquivo de ontem\n");
    }
    Result r;
    {
        // The file may not pass 100 bytes: each of these is larger.
        std::unique_ptr<FileSizeLimit> limit;
        // The limit object is destroyed at the end of this block, before the checks read any file.
        if (target.startsWith(u"full"_s))
            limit = std::make_unique<FileSizeLimit>(100);
        r = run(args + QStringList{path});
    }
    QCOMPARE(r.status, CommandLine::failure);
    // With "rows first" the error names a file in the temporary folder, so only that folder's path
    // plus '/' is matched.
    const QString written = target.endsWith(u"rows first"_s) ? QDir::tempPath() + u'/' : path;
    QVERIFY2(r.err.contains(u"Não foi possível gravar o arquivo "_s + written), qPrintable(r.err));
    QVERIFY2(r.err.contains(message), qPrintable(r.err));
    QCOMPARE(r.err.count(u'\n'), 1);
    if (target == u"pipe"_s) {
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile()); // still the pipe
    } else {
        QFile older(path);
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), "o arquivo de ontem\n"_ba);
    }
    QFile::remove(path);
}

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
