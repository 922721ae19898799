#include "core/text/windows1252.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestWindows1252 : public QObject
{
    Q_OBJECT
private slots:
    void characters_data();
    void characters();
    void everyByteReadsBack();
    void missingCharacters_data();
    void missingCharacters();
};

void TestWindows1252::characters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("byte");
    QTest::newRow("A") << u"A"_s << 0x41;
    QTest::newRow("euro") << u"€"_s << 0x80;
    QTest::newRow("low quote") << u"‚"_s << 0x82;
    QTest::newRow("florin") << u"ƒ"_s << 0x83;
    QTest::newRow("low double quote") << u"„"_s << 0x84;
    QTest::newRow("ellipsis") << u"…"_s << 0x85;
    QTest::newRow("dagger") << u"†"_s << 0x86;
    QTest::newRow("double dagger") << u"‡"_s << 0x87;
    QTest::newRow("circumflex") << u"ˆ"_s << 0x88;
    QTest::newRow("per mille") << u"‰"_s << 0x89;
    QTest::newRow("S caron") << u"Š"_s << 0x8A;
    QTest::newRow("left angle") << u"‹"_s << 0x8B;
    QTest::newRow("OE") << u"Œ"_s << 0x8C;
    QTest::newRow("Z caron") << u"Ž"_s << 0x8E;
    QTest::newRow("left quote") << u"‘"_s << 0x91;
    QTest::newRow("right quote") << u"’"_s << 0x92;
    QTest::newRow("left double quote") << u"“"_s << 0x93;
    QTest::newRow("right double quote") << u"”"_s << 0x94;
    QTest::newRow("bullet") << u"•"_s << 0x95;
    QTest::newRow("en dash") << u"–"_s << 0x96;
    QTest::newRow("em dash") << u"—"_s << 0x97;
    QTest::newRow("small tilde") << u"˜"_s << 0x98;
    QTest::newRow("trade mark") << u"™"_s << 0x99;
    QTest::newRow("s caron") << u"š"_s << 0x9A;
    QTest::newRow("right angle") << u"›"_s << 0x9B;
    QTest::newRow("oe") << u"œ"_s << 0x9C;
    QTest::newRow("z caron") << u"ž"_s << 0x9E;
    QTest::newRow("Y diaeresis") << u"Ÿ"_s << 0x9F;
    QTest::newRow("no-break space") << u"\u00A0"_s << 0xA0;
    QTest::newRow("C cedilla") << u"Ç"_s << 0xC7;
    QTest::newRow("a tilde") << u"ã"_s << 0xE3;
    QTest::newRow("y diaeresis") << u"ÿ"_s << 0xFF;
}

void TestWindows1252::characters()
{
    QFETCH(QString, text);
    QFETCH(int, byte);
    const QByteArray bytes = Windows1252::fromUnicode(text);
    QCOMPARE(bytes, QByteArray(1, char(byte)));
    QCOMPARE(Windows1252::toUnicode(bytes), text);
}

void TestWindows1252::everyByteReadsBack()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = Windows1252::toUnicode(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(Windows1252::fromUnicode(text), all);
}

void TestWindows1252::missingCharacters_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("C1 control the code page replaced") << u"\u0080"_s << QByteArray("?");
    QTest::newRow("CJK") << u"R中1"_s << QByteArray("R?1");
    QTest::newRow("outside the basic plane, one mark") << u"A😀B"_s << QByteArray("A?B");
}

void TestWindows1252::missingCharacters()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Windows1252::fromUnicode(text), bytes);
}

QTEST_APPLESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
