/*
 * Runs SettingsStore against a real INI file in a temporary folder, reached through the
 * TOLVERA_SETTINGS variable. init points the store at the same fresh path before every test, so
 * each test starts with no file. The tests cover several behaviours: a read returns the default
 * and writes nothing back, and values round-trip as plain text. A hand-edited file keeps its lines
 * through a rewrite, line breaks are refused, and an unreadable file is reported. The file gets
 * owner-only permissions, and a Defaults section overrides the built-in secrets.
 */
#include "core/settings/cripto.h"
#include "core/settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSettingsStore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readGivesDefaultAndCreatesSectionOnly();
    void writeThenRead();
    void plainTextRoundTrip_data();
    void plainTextRoundTrip();
    void handWrittenFile();
    void lineBreakIsRefused();
    void unreadableFileIsReported();
    void fileIsPrivate();
    void joinKey_data();
    void joinKey();
    void builtInSecretsAreSettings();

private:
    // Shared by all tests in this object. The folder lasts until the object is destroyed, and each
    // init reuses it.
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSettingsStore::init()
{
    QVERIFY(m_dir.isValid());
    // The conf/sub folders don't exist yet, so the store must create missing parents when it first
    // makes the file.
    m_path = m_dir.filePath(u"conf/sub/TOLVERA.ini"_s);
    // Removing the file left by the previous test gives each test an empty start on the same path.
    QFile::remove(m_path);
    qputenv("TOLVERA_SETTINGS", m_path.toUtf8());
    // filePath must follow the variable exactly, or every check below would be reading some other
    // file.
    QCOMPARE(SettingsStore::filePath(), m_path);
}

void TestSettingsStore::readGivesDefaultAndCreatesSectionOnly()
{
    // A read of a missing key returns the given default. It also creates the file with an empty
    // [DB] section.
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Port"_s, u"3306"_s), u"3306"_s);
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    QVERIFY(content.contains(u"[DB]"_s));
    QVERIFY2(!content.contains(u'='), qPrintable(content)); // no default written back
    // A second read does not add the section again.
    SettingsStore::read(u"DB"_s, u"Host"_s, u"x"_s);
    f.close();
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()).count(u"[DB]"_s), 1);
}

void TestSettingsStore::writeThenRead()
{
    QVERIFY(SettingsStore::write(u"DB"_s, u"Host"_s, u"Servidor1"_s));
    // The password mixes ;, = and a quote, which INI text treats as syntax. It must come back
    // whole, not split or unquoted.
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, u"s3nh@;=\"x"_s));
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"Servidor1"_s);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Password"_s, u""_s), u"s3nh@;=\"x"_s);
    // An absent section also gives the default. The same key name in another section is a separate
    // entry.
    QCOMPARE(SettingsStore::read(u"Outra"_s, u"Host"_s, u"d"_s), u"d"_s);
}

void TestSettingsStore::plainTextRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // Every row holds characters that INI readers commonly treat as syntax, such as separators,
    // comment marks, section brackets, escapes and blanks, and each must come back unchanged.
    QTest::newRow("comma") << u"ab,cd"_s;
    QTest::newRow("quotes") << u"\"x\""_s;
    QTest::newRow("equals") << u"a=b"_s;
    QTest::newRow("accents") << u"ção"_s;
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks kept") << u"  a b  "_s;
    QTest::newRow("looks like a comment") << u";x #y"_s;
    QTest::newRow("looks like a section") << u"[DB]"_s;
    QTest::newRow("backslashes") << u"C:\\dados\\n"_s;
    QTest::newRow("variant syntax") << u"@Variant(\\0)"_s;
}

void TestSettingsStore::plainTextRoundTrip()
{
    QFETCH(QString, value);
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, value));
    // Writing a second key after the odd value shows that the value does not disturb the lines
    // that follow it.
    QVERIFY(SettingsStore::write(u"DB"_s, u"User"_s, u"tolvera"_s));
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Password"_s, u"default"_s), value);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"User"_s, u"default"_s), u"tolvera"_s);
    // The file holds the value as written, so a person can read and edit it.
    QFile f(m_path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The text is split on \n alone, so a \r left in the file would make this line fail to match.
    QVERIFY(QString::fromUtf8(f.readAll()).split(u'\n').contains(u"Password="_s + value));
}

void TestSettingsStore::handWrittenFile()
{
    QFile f(m_path);
    QVERIFY(QDir().mkpath(QFileInfo(m_path).absolutePath()));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file uses Windows line ends and has a leading comment, a lower-case section, blanks
    // around a key and a comma inside a value.
    f.write("; servidor da matriz\r\n[db]\r\n host = Servidor1\r\nPassword=a,b\r\n\r\n[Outra]\r\nX=1\r\n");
    f.close();
    // Section and key names match regardless of case. Blanks around the key are dropped, but the
    // value is everything after '=', leading space included.
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u" Servidor1"_s);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Password"_s, QString()), u"a,b"_s);
    // Port is added at the end of the existing [db] section, before the blank line. X is replaced
    // where it stands.
    QVERIFY(SettingsStore::write(u"DB"_s, u"Port"_s, u"3307"_s));
    QVERIFY(SettingsStore::write(u"Outra"_s, u"X"_s, u"2"_s));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The rewrite keeps every line, its case and the blank line, but all line ends become \n.
    QCOMPARE(QString::fromUtf8(f.readAll()),
             u"; servidor da matriz\n[db]\n host = Servidor1\nPassword=a,b\nPort=3307\n\n[Outra]\nX=2\n"_s);
}

void TestSettingsStore::lineBreakIsRefused()
{
    // Otherwise Host=outro would become a line of its own. write refuses the whole value, and no
    // Host reaches the file.
    QVERIFY(!SettingsStore::write(u"DB"_s, u"Password"_s, u"a\nHost=outro"_s));
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
}

void TestSettingsStore::unreadableFileIsReported()
{
    QCOMPARE(SettingsStore::readProblem(), QString()); // no file yet: only defaults
    QVERIFY(SettingsStore::write(u"DB"_s, u"Host"_s, u"h"_s));
    QCOMPARE(SettingsStore::readProblem(), QString());
    QVERIFY(QFile::remove(m_path));
    QVERIFY(QDir().mkpath(m_path)); // a folder where the file should be
    const QString problem = SettingsStore::readProblem();
    // Only the start of the message is fixed: the Portuguese text followed by the path. The rest
    // is not checked.
    QVERIFY2(problem.startsWith(u"Não foi possível ler o arquivo de configurações "_s + m_path), qPrintable(problem));
    // Even with the file unreadable, read still falls back to the default rather than failing.
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
    // Removing the folder lets the next test's init work on the same path.
    QVERIFY(QDir().rmdir(m_path));
}

void TestSettingsStore::fileIsPrivate()
{
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, u"segredo"_s));
    // On the file just written, no group or other read or write bit may be set.
    QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestSettingsStore::joinKey_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << u"\\SOFTWARE\\QUINTARO\\TOLVERA"_s << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\DB"_s;
    // A trailing backslash on the base is not doubled when DB is appended.
    QTest::newRow("trailing backslash") << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\"_s << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\DB"_s;
}

void TestSettingsStore::joinKey()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QCOMPARE(SettingsStore::joinKey(base, u"DB"_s), key);
    // baseKey itself carries no trailing backslash.
    QCOMPARE(SettingsStore::baseKey, u"\\SOFTWARE\\QUINTARO\\TOLVERA"_s);
}

void TestSettingsStore::builtInSecretsAreSettings()
{
    const QString builtIn = SettingsStore::defaultDatabasePassword();
    // The built-in value is checked only for its shape, two lower-case letters, and not for its
    // content.
    QCOMPARE(builtIn.size(), 2);
    QVERIFY(builtIn.at(0).isLower() && builtIn.at(1).isLower());
    // A Defaults section in the file overrides it. The new value shows up on the next call even
    // after the built-in one was read.
    QVERIFY(SettingsStore::write(u"Defaults"_s, u"DatabasePassword"_s, u"zz"_s));
    QCOMPARE(SettingsStore::defaultDatabasePassword(), u"zz"_s);

    // Without an override, the cipher key is Cripto's own default.
    QCOMPARE(SettingsStore::cipherKey(), Cripto::defaultKey());
    QVERIFY(SettingsStore::write(u"Defaults"_s, u"CipherKey"_s, u"123456"_s));
    QCOMPARE(SettingsStore::cipherKey(), u"123456"_s);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
