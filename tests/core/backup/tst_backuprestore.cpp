#include "filelimits.h"
#include "testdatabase.h"

#include "core/backup/databasebackup.h"
#include "core/backup/databaserestore.h"
#include "core/backup/maintenance.h"
#include "core/backup/scriptrunner.h"
#include "core/db/schemaupgrade.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>


using namespace Qt::StringLiterals;

// Backup, restore and maintenance against the real server: what comes back is
// what went out, and a failure leaves the data and the files as they were.
class TestBackupRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void roundTrip();
    void mariadbClientRunsTheBackup();
    void mariadbDumpRestores_data();
    void mariadbDumpRestores();
    void failedRestoreChangesNothing_data();
    void failedRestoreChangesNothing();
    void failedBackupLeavesNoFile_data();
    void failedBackupLeavesNoFile();
    void maintenance_data();
    void maintenance();
    void createDatabaseScript_data();
    void createDatabaseScript();

private:
    QStringList snapshot(TestDatabase &db);
    QString backupTo(const QString &name);
    bool scratchLeft();

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;
};

namespace {

const QStringList tables = DatabaseRestore::requiredTables();

QString sample()
{
    return uR"(
INSERT INTO usuarios VALUES (1, 'ADMIN', 'A1B2', 'ADMINISTRADOR', 0, 1);
INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS) VALUES
  (1, 'ASSOCIAÇÃO D''ÁGUA "LIMPA"', '11222333000181', 'São João', 'Serviço \\ barra', 1234.56, 'S'),
  (2, 'ORGANIZAÇÃO DOIS', '11444777000161', NULL, NULL, NULL, 'F');
INSERT INTO autonomos (Codigo, Nome, CPF, DESCINSS, Endereco, Localidade) VALUES
  (1, 'JOSÉ DA CONCEIÇÃO', '52998224725', 0.01, 'Rua Um; nº 2', 'Linha 1
Linha 2');
INSERT INTO movimento VALUES
  (1, 1, 1, '2026-01-31', 'Serviço ''A''', 'P1', 'Recife', 1000.00, 0.00, 50.00, 0.00, 110.00, 0.00, 0.00, 0.00, 840.00, 200.00),
  (2, 1, 2, '2026-02-01', 'Ação; com ponto e vírgula', NULL, NULL, 99999999999.99, 0.01, 0.00, NULL, 0.00, 0.00, 0.00, 0.00, 99999999999.98, 0.00);
)"_s;
}

} // namespace

void TestBackupRestore::init()
{
    QVERIFY(m_dir.isValid());
    m_db = std::make_unique<TestDatabase>();
    QVERIFY_DB(*m_db, m_db->isReady());
    QVERIFY_DB(*m_db, m_db->runScriptFile(TestDatabase::sourcePath(u"sql/firstrun.sql"_s)));
    QVERIFY_DB(*m_db, m_db->exec(sample()));
}

void TestBackupRestore::cleanup()
{
    m_db.reset();
}

// Every row of the five tables as text, in key order: decimals as the server writes them.
QStringList TestBackupRestore::snapshot(TestDatabase &db)
{
    QStringList out;
    QSqlQuery q(db.db());
    for (const QString &t : tables) {
        if (!q.exec(u"SELECT * FROM %1 ORDER BY 1"_s.arg(t))) {
            out << t + u": "_s + q.lastError().text();
            continue;
        }
        while (q.next()) {
            QStringList cols;
            for (int i = 0; i < q.record().count(); ++i)
                cols << (q.isNull(i) ? u"NULL"_s : q.value(i).toString());
            out << t + u": "_s + cols.join(u'|');
        }
    }
    const QVariant create = db.scalar(u"SELECT COUNT(*) FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE()"_s);
    out << u"columns: "_s + create.toString();
    return out;
}

QString TestBackupRestore::backupTo(const QString &name)
{
    const QString path = m_dir.filePath(name);
    DatabaseBackup backup(m_db->db());
    if (!backup.writeFile(path))
        qWarning("%s", qPrintable(backup.error()));
    return path;
}

bool TestBackupRestore::scratchLeft()
{
    // The copy being built and the old tables live beside the program's, with prefixes of their own.
    return m_db->scalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                        "AND (TABLE_NAME LIKE 'tolvera\\_rec\\_%' OR TABLE_NAME LIKE 'tolvera\\_ant\\_%')"_s)
               .toInt()
           != 0;
}

void TestBackupRestore::roundTrip()
{
    const QStringList before = snapshot(*m_db);
    QVERIFY(before.filter(u"movimento: "_s).size() == 2);

    QList<DatabaseBackup::Progress> reports;
    const QString path = m_dir.filePath(u"RPADB.SQL"_s);
    DatabaseBackup backup(m_db->db());
    backup.setProgress([&](const DatabaseBackup::Progress &p) { reports << p; });
    QVERIFY2(backup.writeFile(path), qPrintable(backup.error()));
    QCOMPARE(reports.last().current, 8); // the eight tables of the schema
    QCOMPARE(reports.last().count, 8);
    QCOMPARE(reports.last().percent, 100);
    QCOMPARE(DatabaseBackup::progressText({3, 5, 60}), u"Efetuando Backup da Base de Dados do RPA - Arquivo 3/5 (60%)..."_s);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QCOMPARE(text.count('\n'), text.count("\r\n")); // every line ends CR LF
    QVERIFY(text.contains("INSERT INTO `movimento` VALUES (1,1,1,'2026-01-31',"));
    QVERIFY(!text.contains("mysql.user") && !text.contains("GRANT"));
    // It makes its own database when run by hand, before any table.
    const QByteArray name = m_db->name().toUtf8();
    const qsizetype create = text.indexOf(QByteArray("\r\nCREATE DATABASE IF NOT EXISTS `" + name + "`"));
    const qsizetype use = text.indexOf(QByteArray("\r\nUSE `" + name + "`;\r\n"));
    QVERIFY(create > 0 && create < use && use < text.indexOf("CREATE TABLE"));
    // Its last line is the SHA-256 of all before it.
    const QList<QByteArray> lines = text.trimmed().split('\n');
    QVERIFY(lines.at(lines.size() - 2).startsWith(DatabaseBackup::completedMark));
    QCOMPARE(lines.last().trimmed(), DatabaseBackup::checksumMark
                                         + QCryptographicHash::hash(text.left(text.lastIndexOf(DatabaseBackup::checksumMark)),
                                                                    QCryptographicHash::Sha256)
                                               .toHex());

    // The database moves on to schema versions after the backup was made: the
    // restored tables must not inherit a number their structure never had.
    QString error;
    QVERIFY2(SchemaUpgrade::run(m_db->db(), &error), qPrintable(error));
    QVERIFY(SchemaUpgrade::storedVersion(m_db->db(), &error) > 0);
    // Changes of every kind, a table gone included.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = Bruto - 0.01; DELETE FROM empresas WHERE Codigo = 2;"
                                 "INSERT INTO autonomos (Codigo, Nome) VALUES (9, 'NOVO'); DROP TABLE usuarios;"_s));
    QVERIFY(snapshot(*m_db) != before);

    QList<int> percents;
    DatabaseRestore restore(m_db->db());
    restore.setProgress([&](int p) { percents << p; });
    QVERIFY2(restore.run(path), qPrintable(restore.error()));
    QCOMPARE(snapshot(*m_db), before);
    QCOMPARE(m_db->scalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                          "AND TABLE_NAME = '%1'"_s.arg(SchemaUpgrade::versionTable)).toInt(), 0);
    QCOMPARE(percents.last(), 100);
    QVERIFY(!scratchLeft());
}

void TestBackupRestore::mariadbClientRunsTheBackup()
{
    // The file makes its database again where there is none, as a script run by hand.
    const QStringList before = snapshot(*m_db);
    const QString path = backupTo(u"cliente.sql"_s);
    QVERIFY_DB(*m_db, m_db->exec(u"DROP DATABASE `%1`"_s.arg(m_db->name())));
    const Connection::Target t = m_db->target();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MYSQL_PWD"_s, t.password);
    p.setProcessEnvironment(env);
    p.setStandardInputFile(path);
    p.start(u"mariadb"_s, {u"--no-defaults"_s, u"-h"_s, t.host, u"-P"_s, QString::number(t.port), u"-u"_s, t.user});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
    m_db->db().close();
    QVERIFY(m_db->db().open());
    QCOMPARE(snapshot(*m_db), before);
}

void TestBackupRestore::mariadbDumpRestores_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("one database") << QStringList{};
    QTest::newRow("--databases") << QStringList{u"--databases"_s};
    QTest::newRow("--databases --add-drop-database") << QStringList{u"--databases"_s, u"--add-drop-database"_s};
}

void TestBackupRestore::mariadbDumpRestores()
{
    QFETCH(QStringList, options);
    const QStringList before = snapshot(*m_db);
    const Connection::Target t = m_db->target();
    const QString path = m_dir.filePath(u"dump.sql"_s);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MYSQL_PWD"_s, t.password);
    p.setProcessEnvironment(env);
    p.setStandardOutputFile(path);
    p.start(u"mariadb-dump"_s, QStringList{u"--no-defaults"_s, u"-h"_s, t.host, u"-P"_s, QString::number(t.port),
                                          u"-u"_s, t.user, u"--single-transaction"_s}
                                   + options + QStringList{t.database});
    QVERIFY(p.waitForFinished(60000));
    QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());

    QVERIFY_DB(*m_db, m_db->exec(u"DELETE FROM movimento; UPDATE empresas SET Empresa = 'X'"_s));
    DatabaseRestore restore(m_db->db());
    QVERIFY2(restore.run(path), qPrintable(restore.error()));
    QCOMPARE(snapshot(*m_db), before);
    QVERIFY(!scratchLeft());
}

void TestBackupRestore::failedRestoreChangesNothing_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message"); // a part of the error
    QTest::newRow("cut in the middle of a statement") << u"cut inside"_s << u"está incompleto"_s;
    QTest::newRow("cut between two statements") << u"cut between"_s << u"está incompleto"_s;
    QTest::newRow("not a file") << u"missing file"_s << u"Não foi possível abrir o arquivo"_s;
    // This program's backup, changed after it was written.
    QTest::newRow("a flipped bit: the sum does not match") << u"flipped bit"_s << u"foi alterado ou está danificado"_s;
    QTest::newRow("the sum itself damaged") << u"damaged sum"_s << u"foi alterado ou está danificado"_s;
    // Files without the sum, as another tool writes them.
    QTest::newRow("a bad statement") << u"bad statement"_s << u"Erro na instrução da linha %1 do arquivo bad.sql"_s;
    QTest::newRow("unterminated last statement") << u"unterminated"_s << u"arquivo incompleto"_s;
    QTest::newRow("a table missing") << u"no usuarios"_s << u"faltam: usuarios"_s;
    QTest::newRow("a month that does not exist") << u"bad date"_s << u"Incorrect date value: '2026-81-31'"_s;
    QTest::newRow("a zero date") << u"zero date"_s << u"Incorrect date value: '0000-00-00'"_s;
    QTest::newRow("a text longer than its column") << u"long text"_s << u"Um texto é maior que o campo"_s;
    QTest::newRow("a statement on the live tables") << u"live update"_s << u"não aceita esta instrução"_s;
    QTest::newRow("a table of another database") << u"other database"_s << u"tabela de outro banco de dados"_s;
}

void TestBackupRestore::failedRestoreChangesNothing()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString good = backupTo(u"good.sql"_s);
    QFile in(good);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    // Changes after the backup: the restore that fails must keep them.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE movimento SET Bruto = 1.23 WHERE Numero = 2"_s));
    const QStringList before = snapshot(*m_db);

    const qsizetype rows = text.indexOf("INSERT INTO `movimento`");
    QVERIFY(rows > 0);
    QString path = m_dir.filePath(u"bad.sql"_s);
    const qsizetype sum = text.lastIndexOf(DatabaseBackup::checksumMark);
    QVERIFY(sum > 0);
    if (damage != u"flipped bit" && damage != u"damaged sum")
        text.truncate(sum); // another tool's file ends at the completed line
    if (damage == u"flipped bit") {
        const qsizetype date = text.indexOf("'2026-01-31'", rows);
        text[date + 6] = char(text.at(date + 6) ^ 0x08); // '0' becomes '8': 2026-81-31
    } else if (damage == u"damaged sum") {
        text[sum + DatabaseBackup::checksumMark.size() + 3] = text.at(sum + DatabaseBackup::checksumMark.size() + 3) == 'a' ? 'b' : 'a';
    } else if (damage == u"bad date" || damage == u"zero date") {
        text.replace("'2026-01-31'", damage == u"bad date" ? "'2026-81-31'" : "'0000-00-00'");
    } else if (damage == u"long text") {
        text.replace("'Recife'", QByteArray("'" + QByteArray(60, 'R') + "'"));
    } else if (damage == u"live update") {
        text.insert(text.indexOf("\r\n", rows) + 2, "UPDATE empresas SET Localidade = 'X';\r\n");
    } else if (damage == u"other database") {
        text.replace("INSERT INTO `usuarios`", "INSERT INTO `mysql`.`usuarios`");
    } else if (damage == u"cut inside") {
        text.truncate(rows + 60);
    } else if (damage == u"cut between") {
        text.truncate(text.indexOf("\r\n", rows) + 2);
    } else if (damage == u"bad statement") {
        const qsizetype at = text.indexOf("\r\n", rows) + 2;
        text.insert(at, "INSERT INTO `movimento` VALUES (oops);\r\n");
        message = message.arg(text.left(at).count('\n') + 1);
    } else if (damage == u"unterminated") {
        const qsizetype mark = text.lastIndexOf(DatabaseBackup::completedMark);
        text.insert(mark, "DELETE FROM movimento\r\n");
    } else if (damage == u"no usuarios") {
        const qsizetype from = text.indexOf("DROP TABLE IF EXISTS `usuarios`");
        const qsizetype to = text.indexOf("\r\n\r\n/*!40101 SET SQL_MODE", from);
        text.remove(from, to - from);
    } else if (damage == u"missing file") {
        path = m_dir.filePath(u"nada.sql"_s);
    }
    if (damage != u"missing file") {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text);
    }

    DatabaseRestore restore(m_db->db());
    QVERIFY(!restore.run(path));
    QVERIFY2(restore.error().contains(message), qPrintable(restore.error()));
    QCOMPARE(snapshot(*m_db), before);
    QVERIFY(!scratchLeft());
}

void TestBackupRestore::failedBackupLeavesNoFile_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<bool>("large"); // a few MB of rows, so the backup is well under way when it breaks
    QTest::addColumn<QString>("message");
    QTest::newRow("folder that does not exist") << u"no folder"_s << false << u"Não foi possível gravar o arquivo"_s;
    QTest::newRow("a device, /dev/full") << u"/dev/full"_s << false << u"Não foi possível gravar o arquivo /dev/full: ele não é um arquivo comum"_s;
    QTest::newRow("the disk fills up halfway") << u"file size limit"_s << true << u"Não foi possível gravar o arquivo"_s;
    // The whole backup would fit in the program's buffers: only the last write fails.
    QTest::newRow("a small backup, the disk full at its end") << u"small limit"_s << false
                                                              << u"Não foi possível gravar o arquivo"_s;
    QTest::newRow("no right to write in the folder") << u"no permission"_s << false << u"Sem permissão para gravar"_s;
    QTest::newRow("connection lost halfway") << u"killed"_s << true << u"Erro ao ler "_s;
}

void TestBackupRestore::failedBackupLeavesNoFile()
{
    QFETCH(QString, cause);
    QFETCH(bool, large);
    QFETCH(QString, message);
    if (large)
        QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO movimento (Numero, Servico, Bruto) "
                                     "SELECT seq + 10, REPEAT('x', 100), seq FROM seq_1_to_30000"_s));
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther);
    const QString old = m_dir.filePath(u"RPADB.SQL"_s);
    {
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("-- the older backup\r\n");
    }
    const QStringList filesBefore = QDir(m_dir.path()).entryList(QDir::Files);

    QString path = old;
    DatabaseBackup backup(m_db->db());
    std::unique_ptr<FileSizeLimit> limit;
    std::unique_ptr<NoWriteAccess> denied;
    if (cause == u"no folder") {
        path = m_dir.filePath(u"nada/RPADB.SQL"_s);
    } else if (cause == u"/dev/full") {
        path = u"/dev/full"_s;
    } else if (cause == u"file size limit" || cause == u"small limit") {
        limit = std::make_unique<FileSizeLimit>(cause == u"small limit" ? 4096 : 64 * 1024);
        QVERIFY(limit->isSet());
    } else if (cause == u"no permission") {
        denied = std::make_unique<NoWriteAccess>(m_dir.path());
    } else if (cause == u"killed") {
        const QString id = m_db->scalar(u"SELECT CONNECTION_ID()"_s).toString();
        backup.setProgress([id](const DatabaseBackup::Progress &p) {
            if (p.current == 5 && p.percent > 0) { // inside movimento's rows, the fifth table by name
                TestDatabase killer(u"killer"_s, false);
                killer.exec(u"KILL "_s + id);
            }
        });
    }
    const bool ok = backup.writeFile(path);
    limit.reset();
    denied.reset();

    QVERIFY(!ok);
    QVERIFY2(backup.error().startsWith(message), qPrintable(backup.error()));
    QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), filesBefore); // no new or temporary file
    QFile f(old);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), "-- the older backup\r\n"_ba);
    if (cause == u"/dev/full")
        QVERIFY(!QFileInfo(u"/dev/full"_s).isFile()); // still the device
}

void TestBackupRestore::maintenance_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<QString>("error"); // empty: success; else a part of it
    QTest::addColumn<QString>("localidade"); // of organization 1 afterwards

    QTest::newRow("second line empty: first line only")
        << "UPDATE empresas SET Localidade = 'UM' WHERE Codigo = 1\r\n\r\nUPDATE empresas SET Localidade = 'DOIS'\r\n"_ba
        << u"UPDATE empresas SET Localidade = 'UM' WHERE Codigo = 1\r\r\rConfirma Processamento SQL ?"_s << QString()
        << u"UM"_s;
    QTest::newRow("a statement over two lines, accents in Windows-1252")
        << "UPDATE empresas\nSET Localidade = 'Maca\xe9'\nWHERE Codigo = 1"_ba
        << u"UPDATE empresas\rSET Localidade = 'Macaé'\rWHERE Codigo = 1\r\r\rConfirma Processamento SQL ?"_s
        << QString() << u"Macaé"_s;
    QTest::newRow("first line empty")
        << "\nUPDATE empresas SET Localidade = 'X'\n"_ba << u"\r\rConfirma Processamento SQL ?"_s
        << u"Houve Erro no Processamento"_s << u"São João"_s;
    QTest::newRow("second of two fails: the first is undone")
        << "UPDATE empresas SET Localidade = 'X' WHERE Codigo = 1;\nUPDATE empresas SET Nada = 1;\n"_ba
        << u"UPDATE empresas SET Localidade = 'X' WHERE Codigo = 1;\rUPDATE empresas SET Nada = 1;\r\r\rConfirma Processamento SQL ?"_s
        << u"Houve Erro no Processamento\r\rInstrução 2 de 2: UPDATE empresas SET Nada = 1\r"_s << u"São João"_s;
}

void TestBackupRestore::maintenance()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, confirmation);
    QFETCH(QString, error);
    QFETCH(QString, localidade);
    const QString path = m_dir.filePath(u"manutencao.sql"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(file);
    f.close();

    Maintenance m;
    QVERIFY(m.load(path));
    QCOMPARE(m.confirmation(), confirmation);
    const bool ok = m.run(m_db->db());
    QCOMPARE(ok, error.isEmpty());
    if (!ok) {
        QVERIFY2(m.error().startsWith(path + u"\rHouve Erro no Processamento"_s), qPrintable(m.error()));
        QVERIFY2(m.error().contains(error), qPrintable(m.error()));
    }
    QCOMPARE(m_db->scalar(u"SELECT Localidade FROM empresas WHERE Codigo = 1"_s).toString(), localidade);

    Maintenance unreadable;
    QVERIFY(!unreadable.load(m_dir.filePath(u"nada.sql"_s)));
    QCOMPARE(unreadable.error(), u"Não foi possível abrir o arquivo %1: o arquivo não existe.\rNo such file or directory"_s
                                     .arg(m_dir.filePath(u"nada.sql"_s)));
}

void TestBackupRestore::createDatabaseScript_data()
{
    QTest::addColumn<QString>("script"); // "<backup>": this database's backup, made to name a copy
    QTest::addColumn<QString>("refusal"); // a part of it; empty: it runs
    QTest::newRow("a backup makes its own database") << u"<backup>"_s << QString();
    QTest::newRow("tables with no database of their own") << u"CREATE TABLE %1 (a INT);"_s
                                                          << u"gravaria no banco de dados \"mysql\""_s;
    QTest::newRow("into the server's database by name")
        << u"CREATE DATABASE %1;\nUSE %1;\nCREATE TABLE t (a INT);\nINSERT INTO mysql.db (Host) VALUES ('x');"_s
        << u"grava no banco de dados \"mysql\""_s;
    QTest::newRow("after USE of the server's database") << u"USE sys;\nCREATE TABLE %1 (a INT);"_s
                                                        << u"gravaria no banco de dados \"sys\""_s;
    QTest::newRow("accounts") << u"CREATE DATABASE %1;\nGRANT ALL ON *.* TO 'x'@'%';"_s << u"contas"_s;
}

void TestBackupRestore::createDatabaseScript()
{
    QFETCH(QString, script);
    QFETCH(QString, refusal);
    // As "Criar Banco" runs it: on the server connection, in the server's own database.
    const QString copy = m_db->name() + u"_copia"_s;
    const QString path = m_dir.filePath(u"cria.sql"_s);
    QByteArray text;
    if (script == u"<backup>"_s) {
        QFile f(backupTo(u"origem.sql"_s));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray from = '`' + m_db->name().toUtf8() + '`';
        const QByteArray to = '`' + copy.toUtf8() + '`';
        text = f.readAll().replace(from, to);
    } else {
        text = script.arg(copy).toUtf8();
    }
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
    out.close();

    bool ok = false;
    QString error;
    {
        QSqlDatabase server = Connection::add(u"criar_banco"_s);
        Connection::Target t = TestDatabase::server();
        t.database = u"mysql"_s;
        QVERIFY2(Connection::open(server, t, &error), qPrintable(error));
        ScriptRunner runner(server);
        runner.setScreen(ScriptRunner::systemDatabasesScreen(t.database));
        ok = runner.runFile(path);
        error = runner.error();
        server.close();
    }
    Connection::remove(u"criar_banco"_s);
    const int copies = m_db->scalar(u"SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '%1'"_s.arg(copy)).toInt();
    const int strays = m_db->scalar(u"SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA IN ('mysql', 'sys') "
                                    "AND TABLE_NAME IN ('%1', 't', 'autonomos')"_s.arg(copy)).toInt();
    m_db->exec(u"DROP DATABASE IF EXISTS `%1`"_s.arg(copy));

    QCOMPARE(strays, 0);
    if (refusal.isEmpty()) {
        QVERIFY2(ok, qPrintable(error));
        QCOMPARE(copies, 1);
    } else {
        QVERIFY(!ok);
        QVERIFY2(error.contains(refusal) && error.contains(u"Nada foi executado"_s), qPrintable(error));
        QCOMPARE(copies, 0); // not even its first statement ran
    }
}

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
