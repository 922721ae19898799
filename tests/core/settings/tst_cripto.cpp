#include "core/settings/cripto.h"

#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString key = u"815372"_s;
} // namespace

class TestCripto : public QObject
{
    Q_OBJECT
private slots:
    void sevenCharacters();
    void roundTrip_data();
    void roundTrip();
    void roundTripThroughBytes();
    void repeatedCharacter();
    void readingHex_data();
    void readingHex();
    void equalValuesChangeNothing();
    void newKeyEmpties();
    void defaultKey();
    void windows1252_data();
    void windows1252();
};

// Written out from the rule: the text reversed, byte p XORed with (the key
// character after the p-th, cyclically) + p. The key is 8 1 5 3 7 2.
void TestCripto::sevenCharacters()
{
    Cripto c;
    c.setKey(key);
    c.setText(u"ABCDEFG"_s);
    const char expected[] = {
        char('G' ^ ('1' + 1)), char('F' ^ ('5' + 2)), char('E' ^ ('3' + 3)), char('D' ^ ('7' + 4)),
        char('C' ^ ('2' + 5)),
        char('B' ^ ('8' + 6)), // position 6 wraps to the key's first character
        char('A' ^ ('1' + 7)), // and position 7 to its second
    };
    QCOMPARE(c.criptoBin(), QByteArray(expected, sizeof expected));
    QCOMPARE(c.criptoHex(), u"7571737F747C79"_s);
    QCOMPARE(c.text(), u"ABCDEFG"_s);
}

void TestCripto::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one") << u"X"_s;
    QTest::newRow("password") << u"SENHA123"_s;
    QTest::newRow("ten") << u"ABCDEFGHIJ"_s;
    QTest::newRow("latin-1") << u"AÇÃO É"_s;
    QTest::newRow("past position 255") << QString(300, u'Z');
}

// What one object ciphers, another with the same key reads back.
void TestCripto::roundTrip()
{
    QFETCH(QString, text);
    Cripto writer;
    writer.setKey(key);
    writer.setText(text);
    QCOMPARE(writer.criptoHex().size(), 2 * text.size());
    QVERIFY(!writer.criptoHex().contains(QRegularExpression(u"[^0-9A-F]"_s)));

    Cripto reader;
    reader.setKey(key);
    reader.setCriptoHex(writer.criptoHex());
    QCOMPARE(reader.text(), text);
    QCOMPARE(reader.criptoBin(), writer.criptoBin());
}

void TestCripto::roundTripThroughBytes()
{
    Cripto writer;
    writer.setKey(key);
    writer.setText(u"SENHA"_s);
    Cripto reader;
    reader.setKey(key);
    reader.setCriptoBin(writer.criptoBin());
    QCOMPARE(reader.text(), u"SENHA"_s);
    QCOMPARE(reader.criptoHex(), writer.criptoHex());
}

void TestCripto::repeatedCharacter()
{
    Cripto c;
    c.setKey(key);
    c.setText(u"AA"_s);
    QCOMPARE(c.criptoBin().size(), 2);
    QVERIFY(c.criptoBin().at(0) != c.criptoBin().at(1));
}

void TestCripto::readingHex_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("upper") << u"7F0A"_s << QByteArray("\x7F\x0A", 2);
    QTest::newRow("lower") << u"7f0a"_s << QByteArray("\x7F\x0A", 2);
    QTest::newRow("odd digit ignored") << u"7F0A3"_s << QByteArray("\x7F\x0A", 2);
    QTest::newRow("single digit") << u"7"_s << QByteArray();
    // A digit outside the alphabet counts as position 0: (0-1)*16 + (0-1) wraps to 0xEF.
    QTest::newRow("not hex") << u"ZZ"_s << QByteArray("\xEF", 1);
    QTest::newRow("not hex first") << u"G1"_s << QByteArray("\xF1", 1);
}

void TestCripto::readingHex()
{
    QFETCH(QString, hex);
    QFETCH(QByteArray, bytes);
    Cripto c;
    c.setKey(key);
    c.setCriptoHex(hex);
    QCOMPARE(c.criptoBin(), bytes);
    QCOMPARE(c.criptoHex(), hex); // kept as given
    // The text is what ciphers to those bytes.
    Cripto check;
    check.setKey(key);
    check.setText(c.text());
    QCOMPARE(check.criptoBin(), bytes);
}

void TestCripto::equalValuesChangeNothing()
{
    Cripto c;
    c.setKey(key);
    c.setCriptoHex(u"7f0a3"_s);
    const QString text = c.text();
    // An equal text is not ciphered again, so the hex stays as it was given.
    c.setText(text);
    QCOMPARE(c.criptoHex(), u"7f0a3"_s);
    c.setKey(key);
    QCOMPARE(c.text(), text);
    // A different text is.
    c.setText(u"X"_s);
    QCOMPARE(c.criptoHex().size(), 2);
    QCOMPARE(c.criptoHex(), c.criptoHex().toUpper());
}

void TestCripto::newKeyEmpties()
{
    Cripto c;
    c.setKey(key);
    c.setText(u"SENHA"_s);
    const QString hex = c.criptoHex();
    c.setKey(u"111111"_s);
    QCOMPARE(c.key(), u"111111"_s);
    QCOMPARE(c.text(), QString());
    QCOMPARE(c.criptoBin(), QByteArray());
    QCOMPARE(c.criptoHex(), QString());
    c.setText(u"SENHA"_s);
    QVERIFY(c.criptoHex() != hex);
    // There is always a key to scramble with.
    c.setKey(QString());
    QCOMPARE(c.key(), u"111111"_s);
    QCOMPARE(c.text(), u"SENHA"_s);
}

void TestCripto::defaultKey()
{
    QVERIFY(QRegularExpression(u"^[0-9]{6}$"_s).match(Cripto::defaultKey()).hasMatch());
    QCOMPARE(Cripto().key(), Cripto::defaultKey());
}

void TestCripto::windows1252_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("readBack");
    // First byte "1" (0x31) XOR ('1' + 1), second the code page byte XOR ('5' + 2).
    QTest::newRow("euro") << u"€1"_s << u"03B7"_s << u"€1"_s;
    QTest::newRow("S caron") << u"Š1"_s << u"03BD"_s << u"Š1"_s;
    QTest::newRow("right quote") << u"’1"_s << u"03A5"_s << u"’1"_s;
    QTest::newRow("C cedilla") << u"Ç1"_s << u"03F0"_s << u"Ç1"_s;
    QTest::newRow("not in the code page") << u"中1"_s << u"0308"_s << u"?1"_s;
}

// Passwords are ciphered from their Windows-1252 bytes, so the characters of
// 0x80..0x9F keep their own bytes instead of all turning into "?".
void TestCripto::windows1252()
{
    QFETCH(QString, text);
    QFETCH(QString, hex);
    QFETCH(QString, readBack);
    Cripto c;
    c.setKey(key);
    c.setText(text);
    QCOMPARE(c.criptoHex(), hex);
    QCOMPARE(c.text(), readBack);

    Cripto reader;
    reader.setKey(key);
    reader.setCriptoHex(hex);
    QCOMPARE(reader.text(), readBack);
}

QTEST_APPLESS_MAIN(TestCripto)
#include "tst_cripto.moc"
