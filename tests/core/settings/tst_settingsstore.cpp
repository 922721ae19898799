#include "core/settings/cripto.h"
#include "core/settings/settingsstore.h"

#include <QFile>
#include <QSettings>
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
    void valueThatIsNotTextGivesDefault();
    void fileIsPrivate();
    void joinKey_data();
    void joinKey();
    void builtInSecretsAreSettings();

private:
    QTemporaryDir m_dir;
    QString m_path;
};

void TestSettingsStore::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath(u"conf/sub/TOLVERA.ini"_s);
    QFile::remove(m_path);
    qputenv("TOLVERA_SETTINGS", m_path.toUtf8());
    QCOMPARE(SettingsStore::filePath(), m_path);
}

void TestSettingsStore::readGivesDefaultAndCreatesSectionOnly()
{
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
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, u"s3nh@;=\"x"_s));
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"Servidor1"_s);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Password"_s, u""_s), u"s3nh@;=\"x"_s);
    QCOMPARE(SettingsStore::read(u"Outra"_s, u"Host"_s, u"d"_s), u"d"_s);
}

void TestSettingsStore::valueThatIsNotTextGivesDefault()
{
    {
        QSettings s(m_path, QSettings::IniFormat);
        s.setValue(u"DB/Port"_s, QStringList{u"33"_s, u"06"_s});
        s.setValue(u"DB/Host"_s, QRect(1, 2, 3, 4));
    }
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Port"_s, u"3306"_s), u"3306"_s);
    QCOMPARE(SettingsStore::read(u"DB"_s, u"Host"_s, u"localhost"_s), u"localhost"_s);
}

void TestSettingsStore::fileIsPrivate()
{
    QVERIFY(SettingsStore::write(u"DB"_s, u"Password"_s, u"segredo"_s));
    QCOMPARE(QFile::permissions(m_path) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestSettingsStore::joinKey_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << u"\\SOFTWARE\\QUINTARO\\TOLVERA"_s << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\DB"_s;
    QTest::newRow("trailing backslash") << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\"_s << u"\\SOFTWARE\\QUINTARO\\TOLVERA\\DB"_s;
}

void TestSettingsStore::joinKey()
{
    QFETCH(QString, base);
    QFETCH(QString, key);
    QCOMPARE(SettingsStore::joinKey(base, u"DB"_s), key);
    QCOMPARE(SettingsStore::baseKey, u"\\SOFTWARE\\QUINTARO\\TOLVERA"_s);
}

void TestSettingsStore::builtInSecretsAreSettings()
{
    const QString builtIn = SettingsStore::defaultDatabasePassword();
    QCOMPARE(builtIn.size(), 2);
    QVERIFY(builtIn.at(0).isLower() && builtIn.at(1).isLower());
    QVERIFY(SettingsStore::write(u"Defaults"_s, u"DatabasePassword"_s, u"zz"_s));
    QCOMPARE(SettingsStore::defaultDatabasePassword(), u"zz"_s);

    QCOMPARE(SettingsStore::cipherKey(), Cripto::defaultKey());
    QVERIFY(SettingsStore::write(u"Defaults"_s, u"CipherKey"_s, u"123456"_s));
    QCOMPARE(SettingsStore::cipherKey(), u"123456"_s);
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
