/*
 * Tests DocumentCheck's CPF and CNPJ validators against valid numbers in several spellings and
 * against invalid ones. The valid rows use dots, slashes, dashes, blanks, underscores or
 * Format::applyMask output between the digits. The invalid rows cover commas, letters, wrong
 * lengths, uniform digits and wrong check digits. Each *_data slot fills the table that the next
 * slot reads row by row.
 */
#include "core/text/documentcheck.h"
#include "core/text/format.h"

#include <QTest>

using namespace Qt::StringLiterals;

class TestDocumentCheck : public QObject
{
    Q_OBJECT
private slots:
    void cpf_data();
    void cpf();
    void cnpj_data();
    void cnpj();
};

void TestDocumentCheck::cpf_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"52998224725"_s << true;
    QTest::newRow("punctuated") << u"529.982.247-25"_s << true;
    // Passing digits through the mask shows that the formatter's output is accepted by the
    // validator.
    QTest::newRow("through the mask") << Format::applyMask(Format::cpfMask, u"11144477735"_s) << true;
    QTest::newRow("blanks") << u"529 982 247 25"_s << true;
    QTest::newRow("check digits 0") << u"123.456.797-00"_s << true;
    QTest::newRow("remainder below 2") << u"123.456.788-10"_s << true;
    // Leading zeros are real digits, so this is still eleven digits long.
    QTest::newRow("leading zeros") << u"000.000.001-91"_s << true;
    // Eleven ones even have matching check digits.
    QTest::newRow("eleven ones") << u"111.111.111-11"_s << false;
    // Uniform digits are refused even when their check digits would match.
    QTest::newRow("eleven zeros") << u"00000000000"_s << false;
    QTest::newRow("wrong first check digit") << u"529.982.247-35"_s << false;
    QTest::newRow("wrong second check digit") << u"529.982.247-26"_s << false;
    QTest::newRow("letter") << u"529.982.247-2X"_s << false;
    // Commas are not accepted as separators, although dots and blanks are.
    QTest::newRow("other punctuation") << u"529,982,247-25"_s << false;
    QTest::newRow("empty") << QString() << false;
    // A mask applied to nothing holds no digits and must fail like an empty string.
    QTest::newRow("empty mask") << Format::applyMask(Format::cpfMask, QString()) << false;
    // Blanks standing for untyped digits leave only eight digits, so the length check fails.
    QTest::newRow("partly typed mask") << u"529.982.24 -  "_s << false;
    QTest::newRow("twelve digits") << u"529.982.247-250"_s << false;
    // Fourteen digits are refused by the CPF check. The CPF row in cnpj_data does the reverse.
    QTest::newRow("a CNPJ") << u"11.222.333/0001-81"_s << false;
}

void TestDocumentCheck::cpf()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(DocumentCheck::isValidCpf(text), valid);
}

void TestDocumentCheck::cnpj_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << u"11222333000181"_s << true;
    QTest::newRow("punctuated") << u"11.222.333/0001-81"_s << true;
    QTest::newRow("through the mask") << Format::applyMask(Format::cnpjMask, u"12345678000195"_s) << true;
    // Underscores between the digits are skipped like the other separators.
    QTest::newRow("filler") << u"11_444_777/0001_61"_s << true;
    QTest::newRow("check digits 0") << u"11.222.333/0019-00"_s << true;
    // Fourteen zeros have matching check digits.
    QTest::newRow("fourteen zeros") << u"00.000.000/0000-00"_s << false;
    QTest::newRow("fourteen ones") << u"11111111111111"_s << false;
    QTest::newRow("wrong first check digit") << u"11.222.333/0001-91"_s << false;
    QTest::newRow("wrong second check digit") << u"11.222.333/0001-82"_s << false;
    QTest::newRow("letter") << u"11.222.333/0001-8A"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("empty mask") << Format::applyMask(Format::cnpjMask, QString()) << false;
    // Two check-digit places left blank leave twelve digits, short of fourteen.
    QTest::newRow("partly typed mask") << u"11.222.333/0001-  "_s << false;
    QTest::newRow("a CPF") << u"529.982.247-25"_s << false;
}

void TestDocumentCheck::cnpj()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(DocumentCheck::isValidCnpj(text), valid);
}

QTEST_APPLESS_MAIN(TestDocumentCheck)
#include "tst_documentcheck.moc"
