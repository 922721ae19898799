/*
 * Feeds SQL scripts from an in-memory QBuffer through ScriptReader and compares what each next()
 * call yields. split checks one short script per row against its rendered statements. acrossChunks
 * builds scripts over a megabyte long so that one small piece lands at every position across the
 * reader's chunk edge, then checks that the statement still comes out byte for byte.
 */
#include "core/backup/scriptreader.h"

#include <QBuffer>
#include <QTest>

using namespace Qt::StringLiterals;

// How scripts are cut into statements: quotes, comments, client commands, line
// numbers, and statements that cross the reader's 1 MB chunks.
class TestScriptReader : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void acrossChunks_data();
    void acrossChunks();
};

namespace {

// "line|text" per statement, text simplified; SOURCE lines marked, and a '!' after
// one the script ended in.
QStringList readAll(const QByteArray &script, QList<QByteArray> *exact = nullptr)
{
    QBuffer buffer;
    buffer.setData(script);
    buffer.open(QIODevice::ReadOnly);
    ScriptReader reader(&buffer);
    ScriptReader::Statement s;
    QStringList out;
    // One Statement is reused for every call, and next() returning false ends the script.
    // simplified() folds line breaks and runs of blanks into single spaces, so the expected rows
    // ignore layout. The raw text goes to exact for byte comparisons.
    while (reader.next(&s)) {
        const QString kind = s.kind == ScriptReader::Statement::Kind::Source ? u"SOURCE "_s : QString();
        out << u"%1|%2%3%4"_s.arg(s.line).arg(kind, QString::fromUtf8(s.text.simplified()),
                                            s.terminated ? QString() : u"!"_s);
        if (exact)
            *exact << s.text;
    }
    return out;
}

} // namespace

void TestScriptReader::split_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("statements");

    QTest::newRow("two statements, lines")
        << "SELECT 1;\r\n\r\nSELECT\r\n  2;\r\n"_ba << QStringList{u"1|SELECT 1"_s, u"3|SELECT 2"_s};
    QTest::newRow("delimiter inside quotes and names")
        << "INSERT INTO t VALUES ('a;b','c\\';d',\"e;f\");\nSELECT `x;y` FROM t;"_ba
        << QStringList{u"1|INSERT INTO t VALUES ('a;b','c\\';d',\"e;f\")"_s, u"2|SELECT `x;y` FROM t"_s};
    QTest::newRow("doubled quote")
        << "SELECT 'it''s; fine';"_ba << QStringList{u"1|SELECT 'it''s; fine'"_s};
    QTest::newRow("plain comments dropped, executable kept")
        << "-- a comment; still\n# another;\n/* block; */ SELECT 1; /*!40101 SET NAMES utf8mb4 */;\n--x\n"_ba
        << QStringList{u"3|SELECT 1"_s, u"3|/*!40101 SET NAMES utf8mb4 */"_s, u"4|--x!"_s};
    QTest::newRow("line counted through a quoted line break")
        << "INSERT INTO t VALUES ('one\ntwo');\nSELECT 3;"_ba
        << QStringList{u"1|INSERT INTO t VALUES ('one two')"_s, u"3|SELECT 3"_s};
    // DELIMITER lines, with a tab or a space before the new delimiter, yield no statement. While
    // ";;" is the delimiter, the semicolon after SET @a=1 stays inside the trigger body.
    QTest::newRow("DELIMITER")
        << "DELIMITER\t;;\nCREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET @a=1; END ;;\nDELIMITER ;\nSELECT 1;"_ba
        << QStringList{u"2|CREATE TRIGGER x BEFORE INSERT ON t FOR EACH ROW BEGIN SET @a=1; END"_s, u"4|SELECT 1"_s};
    QTest::newRow("sandbox line of recent dumps")
        << "/*M!999999\\- enable the sandbox mode */ \n-- MariaDB dump\n/*!40101 SET NAMES utf8mb4 */;\n"_ba
        << QStringList{u"3|/*!40101 SET NAMES utf8mb4 */"_s};
    // A SOURCE line ends at its line break without a delimiter. The "\." form is reported as
    // SOURCE with its trailing semicolon dropped.
    QTest::newRow("SOURCE lines")
        << "USE RPA;\nSOURCE schema.sql\n\\. dados.sql;\n"_ba
        << QStringList{u"1|USE RPA"_s, u"2|SOURCE schema.sql"_s, u"3|SOURCE dados.sql"_s};
    QTest::newRow("script ends inside a statement")
        << "SELECT 1;\nINSERT INTO t VALUES (1),(2"_ba << QStringList{u"1|SELECT 1"_s, u"2|INSERT INTO t VALUES (1),(2!"_s};
    QTest::newRow("script ends inside a quote")
        << "INSERT INTO t VALUES ('abc"_ba << QStringList{u"1|INSERT INTO t VALUES ('abc!"_s};
    // Delimiters with only blanks between them produce no statements at all.
    QTest::newRow("empty statements and blanks") << " ;;\n\n ; \n"_ba << QStringList{};
    QTest::newRow("a minus is not a comment")
        << "SELECT 3-1, 2 --1;\n"_ba << QStringList{u"1|SELECT 3-1, 2 --1"_s};
}

void TestScriptReader::split()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, statements);
    QCOMPARE(readAll(script), statements);
}

// A quote, a comment or a delimiter cut by the chunk edge reads as if whole.
void TestScriptReader::acrossChunks_data()
{
    QTest::addColumn<QByteArray>("piece"); // placed to straddle the 1 MB edge
    QTest::addColumn<int>("offset");       // of the piece's first byte from the edge
    const QList<QByteArray> pieces = {"'it''s'", "'a\\'b'", "/* x; */", "/*!40101 1*/"};
    // Offsets run from minus the piece's length up to zero, so the edge falls after the piece,
    // between each pair of its bytes, and on its first byte.
    for (const QByteArray &piece : pieces)
        for (int offset = -int(piece.size()); offset <= 0; ++offset)
            QTest::addRow("%s at %d", piece.constData(), offset) << piece << offset;
}

void TestScriptReader::acrossChunks()
{
    QFETCH(QByteArray, piece);
    QFETCH(int, offset);
    const qsizetype edge = 1 << 20;
    const QByteArray head = "SELECT 1;\n";
    const QByteArray start = "SELECT '";
    // The three bytes subtracted are the "', " after the pad, which puts the piece's first byte at
    // head 10 + start 8 + pad + 3 = edge + offset. With "'it''s'" (7 bytes) and offset -7, the
    // piece ends right before the edge.
    const QByteArray pad(edge + offset - head.size() - start.size() - 3, 'x');
    const QByteArray statement = start + pad + "', " + piece;
    const QByteArray script = head + statement + ";\nSELECT 2;\n";
    QCOMPARE(script.indexOf(piece, head.size() + start.size() + pad.size()), edge + offset);

    QList<QByteArray> exact;
    const QStringList read = readAll(script, &exact);
    QCOMPARE(read.size(), 3);
    const bool dropped = piece.startsWith("/* ");
    QCOMPARE(exact.at(1), dropped ? start + pad + "',  " : statement);
    QCOMPARE(read.at(2), u"3|SELECT 2"_s);
}

QTEST_GUILESS_MAIN(TestScriptReader)
#include "tst_scriptreader.moc"
