// The direction of the libraries, checked on the source tree: core never reaches
// widgets, printers or gui code by any spelling of an include, and no two folders
// include each other.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QSet<QString> headersIn(const QString &dirs)
{
    QSet<QString> names;
    for (const QString &dir : dirs.split(u'|', Qt::SkipEmptyParts)) {
        const QStringList files = QDir(dir).entryList(QDir::Files);
        for (const QString &f : files)
            names.insert(f.toLower());
    }
    return names;
}

// Header names of the Qt modules core may not use, from their include folders
// (both "QWidget" and "qwidget.h"), so a new class of theirs is covered too. The
// few that Widgets keeps for classes now in Gui (QAction, QShortcut) stay allowed.
QSet<QString> forbiddenHeaders()
{
    return headersIn(QStringLiteral(TOLVERA_FORBIDDEN_QT_DIRS)) - headersIn(QStringLiteral(TOLVERA_ALLOWED_QT_DIRS));
}

struct Include
{
    QString file;  // relative to the tree's src/
    int line = 0;
    QString target; // as written between the quotes or brackets
    bool quoted = false;
};

QList<Include> includesOf(const QString &src, const QString &relative)
{
    static const QRegularExpression directive(uR"(^\s*#\s*include\s*([<"])([^>"]+)[>"])"_s);
    QList<Include> out;
    QFile f(src + u'/' + relative);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    int n = 0;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine());
        ++n;
        const auto m = directive.match(line);
        if (m.hasMatch())
            out.append({relative, n, m.captured(2).trimmed(), m.captured(1) == u"\""});
    }
    return out;
}

// The file under src/ an include names, when it is one of ours: relative to the
// including file first (a quoted include), then to the include root.
QString resolve(const QString &src, const Include &inc)
{
    const QDir root(src);
    QStringList tries;
    if (inc.quoted)
        tries << QFileInfo(inc.file).path() + u'/' + inc.target;
    tries << inc.target;
    for (const QString &t : std::as_const(tries)) {
        const QString clean = QDir::cleanPath(t);
        if (!clean.startsWith(u"../"_s) && QFileInfo::exists(root.filePath(clean)))
            return clean;
    }
    // Not there (yet): still ours when it names a library folder.
    const QString clean = QDir::cleanPath(inc.quoted ? QFileInfo(inc.file).path() + u'/' + inc.target : inc.target);
    if (clean.startsWith(u"gui/"_s) || clean.startsWith(u"core/"_s) || clean.startsWith(u"app/"_s))
        return clean;
    const QString plain = QDir::cleanPath(inc.target);
    if (plain.startsWith(u"gui/"_s) || plain.startsWith(u"src/gui/"_s))
        return plain.startsWith(u"src/"_s) ? plain.mid(4) : plain;
    return {};
}

QString folderOf(const QString &relative)
{
    return QFileInfo(relative).path();
}

QStringList sourcesUnder(const QString &src)
{
    QStringList files;
    QDirIterator it(src, {u"*.h"_s, u"*.cpp"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(src).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Every breach of the rules in the tree under src, one line each.
QStringList breaches(const QString &src)
{
    static const QSet<QString> headers = forbiddenHeaders();
    static const QRegularExpression widgetClass(uR"(^\s*class\s+(Q\w+)\s*;)"_s);
    QStringList found;
    QHash<QString, QSet<QString>> edges; // folder -> folders it includes
    QHash<QString, QString> example;     // "a -> b" -> where
    for (const QString &file : sourcesUnder(src)) {
        const bool core = file.startsWith(u"core/"_s);
        for (const Include &inc : includesOf(src, file)) {
            const QString target = resolve(src, inc);
            const QString where = u"%1:%2: "_s.arg(file).arg(inc.line);
            if (!target.isEmpty()) {
                const QString to = folderOf(target), from = folderOf(file);
                if (to != from) {
                    edges[from].insert(to);
                    example.insert(from + u" -> "_s + to, where + inc.target);
                }
            }
            if (!core)
                continue;
            const QString lower = inc.target.toLower();
            const QString name = lower.section(u'/', -1);
            const bool module = lower.startsWith(u"qtwidgets"_s) || lower.startsWith(u"qtprintsupport"_s);
            if (target.startsWith(u"gui/"_s) || target.startsWith(u"app/"_s) || module
                || (headers.contains(name) && !lower.startsWith(u"qtgui/"_s) && !lower.startsWith(u"qtcore/"_s)))
                found << where + u"core inclui "_s + inc.target;
        }
        if (core) {
            QFile f(src + u'/' + file);
            if (f.open(QIODevice::ReadOnly)) {
                int n = 0;
                while (!f.atEnd()) {
                    ++n;
                    const auto m = widgetClass.match(QString::fromUtf8(f.readLine()));
                    if (m.hasMatch() && headers.contains(m.captured(1).toLower()))
                        found << u"%1:%2: core declara a classe de janela %3"_s.arg(file).arg(n).arg(m.captured(1));
                }
            }
        }
    }
    for (auto it = edges.cbegin(); it != edges.cend(); ++it)
        for (const QString &to : it.value())
            if (it.key() < to && edges.value(to).contains(it.key()))
                found << u"%1 e %2 incluem uma à outra (%3; %4)"_s.arg(it.key(), to,
                                                                       example.value(it.key() + u" -> "_s + to),
                                                                       example.value(to + u" -> "_s + it.key()));
    return found;
}

void write(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT
private slots:
    void theTreeKeepsTheRules()
    {
        QVERIFY2(!forbiddenHeaders().isEmpty(), "the Widgets and PrintSupport headers were not found");
        const QStringList found = breaches(QStringLiteral(TOLVERA_SOURCE_DIR "/src"));
        QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
    }

    // Each spelling, added to a small tree that is otherwise clean, is caught.
    void eachSpellingIsCaught_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("text");
        const QString core = u"core/money/extra.h"_s;
        QTest::newRow("module and class") << core << QByteArray("#include <QtWidgets/QWidget>\n");
        QTest::newRow("whole module") << core << QByteArray("#include <QtWidgets>\n");
        QTest::newRow("print support") << core << QByteArray("#include <QtPrintSupport/QPrinter>\n");
        QTest::newRow("short class") << core << QByteArray("#include <QPrinter>\n");
        QTest::newRow("lower-case header") << core << QByteArray("#include <qwidget.h>\n");
        QTest::newRow("quoted header") << core << QByteArray("#include \"QDialog\"\n");
        QTest::newRow("spaced directive") << core << QByteArray("  #  include   <QApplication>\n");
        QTest::newRow("gui by its layer") << core << QByteArray("#include \"gui/shell/skin.h\"\n");
        QTest::newRow("gui by a relative path") << core << QByteArray("#include \"../../gui/shell/skin.h\"\n");
        QTest::newRow("gui by src") << core << QByteArray("#include <src/gui/shell/skin.h>\n");
        QTest::newRow("forward-declared window class") << core << QByteArray("class QWidget;\n");
        QTest::newRow("folders that include each other")
            << u"gui/shell/extra.h"_s << QByteArray("#include \"gui/controls/field.h\"\n");
    }
    void eachSpellingIsCaught()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, text);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString src = dir.path() + u"/src"_s;
        write(src + u"/core/money/money.h"_s, "#include <QString>\n#include <QtGui/QPainter>\nclass Money;\n");
        write(src + u"/gui/shell/skin.h"_s, "#include <QWidget>\n");
        write(src + u"/gui/controls/field.h"_s, "#include \"gui/shell/skin.h\"\n");
        QVERIFY2(breaches(src).isEmpty(), qPrintable(breaches(src).join(u'\n')));
        write(src + u'/' + file, text);
        const QStringList found = breaches(src);
        QCOMPARE(found.size(), 1);
        QVERIFY2(found.first().contains(file.section(u'/', 0, 1)), qPrintable(found.first()));
    }
};

QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
