#include "filelimits.h"

#include "core/io/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The one way files are written: whole or not at all, an older file kept, and
// every refusal of the disk told in Portuguese.
class TestSafeFile : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesWholeAndReplaces();
    void failureKeepsTheOlderFile_data();
    void failureKeepsTheOlderFile();
    void refusesWhatIsNoRegularFile_data();
    void refusesWhatIsNoRegularFile();
    void secretFileIsTheOwnersAlone();

private:
    QStringList files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir m_dir;
    QString m_old;
};

namespace {

const QByteArray older = "o arquivo anterior\n";

QByteArray content(qsizetype size)
{
    QByteArray c;
    while (c.size() < size)
        c += "linha de um arquivo do programa, com acentuação\r\n";
    c.truncate(size);
    return c;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

void TestSafeFile::init()
{
    QVERIFY(m_dir.isValid());
    // Others (the nobody of the permission case) may pass through the folder.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther);
    m_old = m_dir.filePath(u"saida.csv"_s);
    QFile f(m_old);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(older);
}

void TestSafeFile::writesWholeAndReplaces()
{
    const QByteArray text = content(700 * 1024); // more than is kept before a write
    SafeFile file(m_old);
    QVERIFY2(file.open(), qPrintable(file.error()));
    for (qsizetype at = 0; at < text.size(); at += 1000)
        QCOMPARE(file.write(text.mid(at, 1000)), qMin<qint64>(1000, text.size() - at));
    QCOMPARE(readAll(m_old), older); // nothing in place before the commit
    QVERIFY2(file.commit(), qPrintable(file.error()));
    QCOMPARE(readAll(m_old), text);
    QCOMPARE(files(), QStringList{u"saida.csv"_s});

    // Left without commit: thrown away, the target as it was.
    {
        SafeFile dropped(m_old);
        QVERIFY(dropped.open());
        dropped.write("outro");
    }
    QCOMPARE(readAll(m_old), text);
    QCOMPARE(files(), QStringList{u"saida.csv"_s});
}

void TestSafeFile::failureKeepsTheOlderFile_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message"); // the start of the error
    const QString path = m_dir.filePath(u"saida.csv"_s);
    // The file of 6,704 bytes with 4 KiB to spare: only the last write fails.
    QTest::newRow("size limit reached at the last write")
        << u"limit 4096"_s << 6704
        << u"Não foi possível gravar o arquivo %1: ele passou do tamanho máximo que o sistema permite."_s.arg(path);
    QTest::newRow("size limit reached halfway") << u"limit 65536"_s << 2000000
                                                << u"Não foi possível gravar o arquivo %1: ele passou"_s.arg(path);
    QTest::newRow("full disk") << u"disk 64"_s << 200000 << u"Disco cheio: não foi possível gravar o arquivo "_s;
    QTest::newRow("disk full at the last write") << u"disk 8"_s << 6704 << u"Disco cheio: "_s;
    QTest::newRow("read-only disk") << u"read-only disk"_s << 100 << u"Não foi possível gravar o arquivo "_s;
    QTest::newRow("no permission") << u"no permission"_s << 100 << u"Sem permissão para gravar o arquivo "_s;
    QTest::newRow("folder missing")
        << u"folder missing"_s << 100
        << u"Não foi possível gravar o arquivo %1: a pasta %2 não existe."_s.arg(m_dir.filePath(u"nada/saida.csv"_s),
                                                                                 m_dir.filePath(u"nada"_s));
}

void TestSafeFile::failureKeepsTheOlderFile()
{
    QFETCH(QString, cause);
    QFETCH(int, size);
    QFETCH(QString, message);
    QString path = m_old;
    const QString folder = m_dir.filePath(u"disco"_s);
    std::unique_ptr<SmallDisk> disk;
    if (cause.startsWith(u"disk "_s) || cause == u"read-only disk"_s) {
        disk = std::make_unique<SmallDisk>(folder, cause.mid(5).toInt() > 0 ? cause.mid(5).toInt() : 64);
        if (!disk->isMounted())
            QSKIP(qPrintable(u"no file system can be mounted here: "_s + disk->why()));
        path = folder + u"/saida.csv"_s;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(older);
        f.close();
        if (cause == u"read-only disk"_s) {
            QVERIFY(disk->makeReadOnly());
            message = u"Não foi possível gravar o arquivo %1: a pasta %2 está num disco só de leitura."_s.arg(path, folder);
        }
    } else if (cause == u"folder missing"_s) {
        path = m_dir.filePath(u"nada/saida.csv"_s);
    } else if (cause == u"no permission"_s) {
        QVERIFY(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                          | QFile::ExeOther);
        path = folder + u"/saida.csv"_s;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(older);
    }
    const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden);

    QString error;
    bool ok = false;
    {
        std::unique_ptr<FileSizeLimit> limit;
        std::unique_ptr<NoWriteAccess> denied;
        if (cause.startsWith(u"limit "_s)) {
            limit = std::make_unique<FileSizeLimit>(rlim_t(cause.mid(6).toInt()));
            QVERIFY(limit->isSet());
        }
        if (cause == u"no permission"_s)
            denied = std::make_unique<NoWriteAccess>(folder);
        ok = SafeFile::save(path, content(size), &error);
    }
    QVERIFY(!ok);
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY2(error.contains(u'\r'), qPrintable(error)); // the system's own words after the sentence
    if (cause != u"folder missing"_s) {
        QCOMPARE(readAll(path), older);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files | QDir::Hidden), before);
    } else {
        QVERIFY(!QFileInfo::exists(path));
    }
}

void TestSafeFile::refusesWhatIsNoRegularFile_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("a device that is always full") << u"/dev/full"_s << u"não é um arquivo comum"_s;
    QTest::newRow("a named pipe") << u"fila"_s << u"não é um arquivo comum"_s;
    QTest::newRow("a folder") << u"pasta"_s << u"é uma pasta, não um arquivo"_s;
}

void TestSafeFile::refusesWhatIsNoRegularFile()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QString path = target;
    if (target == u"fila"_s) {
        path = m_dir.filePath(target);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (target == u"pasta"_s) {
        path = m_dir.filePath(target);
        QVERIFY(QDir().mkpath(path));
    }
    struct stat before{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);

    SafeFile file(path);
    QVERIFY(!file.open());
    QVERIFY2(file.error().contains(message), qPrintable(file.error()));
    QVERIFY(file.error().startsWith(u"Não foi possível gravar o arquivo %1"_s.arg(path)));
    QVERIFY(!file.commit());

    struct stat after{};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(after.st_mode, before.st_mode); // still the device, pipe or folder
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(files(), QStringList{u"saida.csv"_s});
}

void TestSafeFile::secretFileIsTheOwnersAlone()
{
    const QString path = m_dir.filePath(u"segredo.ini"_s);
    QString error;
    QVERIFY2(SafeFile::save(path, "Password=x\n", &error, true), qPrintable(error));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    QCOMPARE(readAll(path), "Password=x\n"_ba);
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
