#include "pdfwords.h"

#include "core/report/maprowsource.h"
#include "core/report/reportmetrics.h"
#include "core/report/reportrenderer.h"
#include "core/reports/receiptlayout.h"

#include <QDate>
#include <QLineF>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Kind = ReceiptLayout::Kind;

Q_DECLARE_METATYPE(ReceiptLayout::Kind)

// The three receipt sheets: the derived texts, the masks, and where every fixed
// label and every value lands in the PDF.
class TestReceiptLayout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void layoutSetting_data();
    void layoutSetting();
    void derivedTexts_data();
    void derivedTexts();
    void masks_data();
    void masks();
    void positions_data();
    void positions();
    void longTextsPrintWhole_data();
    void longTextsPrintWhole();
    void everyPrintIsOnePage();

private:
    QTemporaryDir m_dir;
    double m_worst = 0; // mm, over every text checked
};

namespace {

constexpr double left = 15, top = 10; // the sheet's margins
constexpr double tolerance = 0.2;     // mm

QVariantMap sampleRow()
{
    return {{u"Numero"_s, 4321},
            {u"Data"_s, QDate(2013, 5, 5)},
            {u"Servico"_s, u"AULAS DE VIOLÃO"_s},
            {u"Projeto"_s, u"PROJ-1"_s},
            {u"Localidade"_s, u"São Paulo"_s},
            {u"Bruto"_s, u"2500.00"_s},
            {u"ISS"_s, u"125.00"_s},
            {u"INSS"_s, u"275.00"_s},
            {u"IRPF"_s, u"27.35"_s},
            {u"INSS_Rec"_s, u"0.00"_s},
            {u"Adiantamentos"_s, u"0.00"_s},
            {u"Liquido"_s, u"2072.65"_s},
            {u"Empresa_1"_s, u"ORGANIZACAO DOIS"_s},
            {u"CNPJ"_s, u"15881399000134"_s},
            {u"Nome"_s, u"ANA PAULA FERREIRA"_s},
            {u"CPF"_s, u"75364556824"_s},
            {u"INSS_1"_s, u"12345678901"_s},
            {u"Identidade"_s, u"28456789"_s},
            {u"OrgaoEmissor"_s, u"SSP/SP"_s},
            {u"ISSNumero"_s, u"4455667"_s},
            {u"DESCDependentes"_s, u"2.00"_s},
            {u"Endereco"_s, u"RUA DAS ACÁCIAS, 120"_s},
            {u"Localidade_1"_s, u"04101-000 SÃO PAULO SP"_s}};
}

ReportDocument sheet(Kind kind, const QVariantMap &row = sampleRow())
{
    return ReceiptLayout::build(kind).run(MapRowSource({row}));
}

// The text item whose box starts at (x, y) mm of the printable area, full text.
QString textAt(const ReportDocument &doc, double x, double y)
{
    for (const ReportDocument::Item &it : doc.pages.value(0).items) {
        if (it.kind == ReportItem::Kind::Text && qAbs(it.rect.left() - left - x) < 0.01
            && qAbs(it.rect.top() - top - y) < 0.01)
            return it.fullText;
    }
    return u"<none at %1, %2>"_s.arg(x).arg(y);
}

struct Expected
{
    QString text;
    double x, y; // the text's box, mm from the printable area's corner
    double points;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft;
};

// Every fixed label of one receipt, and the sample's values, as the forms place them.
QList<Expected> receiptTexts()
{
    const auto R = Qt::AlignRight, C = Qt::AlignHCenter;
    return {
        {u"RECIBO DE PAGAMENTO A CONTRIBUINTE INDIVIDUAL"_s, 2.1, 1.9, 14, true},
        {u"No."_s, 140.8, 2.1, 12, true},
        {u"4321"_s, 149.8 + 31.8, 2.1, 12, true, false, R},
        {u"Nome da Empresa Tomadora do Serviço"_s, 2.6, 12.2, 8},
        {u"C.N.P.J."_s, 140.5, 12.2, 8},
        {u"ORGANIZACAO DOIS"_s, 2.9, 17.5, 9, true},
        {u"15.881.399/0001-34"_s, 142.9, 17.5, 9},
        {u"Nome do Autonômo Prestador do Serviço"_s, 2.9, 26.2, 8},
        {u"C.P.F"_s, 140.5, 26.2, 8},
        {u"ANA PAULA FERREIRA"_s, 2.9, 31.0, 9, true},
        {u"753.645.568-24"_s, 143.9, 31.0, 9},
        {u"Documento de Identidade"_s, 2.6, 37.3, 8},
        {u"Orgão Emissor"_s, 50.8, 37.3, 8},
        {u" Incrição Municipal (CIM)"_s, 79.9, 37.3, 8},
        {u"Dependente IR"_s, 119.9, 37.3, 8},
        {u"No. da Inscrição no INSS"_s, 140.8, 37.0, 8},
        {u"28456789"_s, 3.2, 42.6, 9},
        {u"SSP/SP"_s, 44.5 + 31.8 / 2, 42.6, 9, false, false, C},
        {u"4455667"_s, 80.2, 42.6, 9},
        {u"2"_s, 123.3 + 12.4 / 2, 42.6, 9, false, false, C},
        {u"1.234.567.890-1"_s, 143.7, 42.6, 9},
        {u"Endereço"_s, 2.6, 47.6, 8},
        {u"RUA DAS ACÁCIAS, 120"_s, 17.7, 48.2, 8},
        {u"04101-000 SÃO PAULO SP"_s, 17.7, 51.9, 8},
        {u"Projeto"_s, 140.8, 47.6, 8},
        {u"PROJ-1"_s, 152.9, 49.7, 9},
        {u"Descrição do Serviço"_s, 2.9, 59.3, 8},
        {u"Localidade e Data do Serviço"_s, 140.8, 59.3, 8},
        {u"AULAS DE VIOLÃO"_s, 4.0, 64.0, 9},
        {u"São Paulo"_s, 141.0, 64.0, 8},
        {u"05 de maio de 2013"_s, 141.0, 68.5, 8},
        {u"Valor Bruto do Serviço"_s, 3.2, 75.1, 8},
        {u"R$"_s, 2.6, 79.9, 9},
        {u"2.500,00"_s, 7.7 + 33.3, 79.6, 9, true, false, R},
        {u"Base INSS Outros Pagtos."_s, 2.6, 85.2, 8},
        {u"R$"_s, 2.6, 90.2, 9},
        {u"DESCONTOS"_s, 66.1 + 23.8 / 2, 75.1, 8, false, false, C},
        {u"ISS"_s, 43.4, 80.2, 8},
        {u"R$"_s, 43.7, 87.3, 8},
        {u"125,00"_s, 47.6 + 16.1, 87.0, 9, false, false, R},
        {u"INSS"_s, 65.9, 80.2, 8},
        {u"R$"_s, 66.1, 87.3, 8},
        {u"275,00"_s, 70.6 + 17.5, 87.0, 9, false, false, R},
        {u"IRRF"_s, 90.2, 80.2, 8},
        {u"R$"_s, 90.2, 87.3, 8},
        {u"27,35"_s, 94.7 + 17.7, 87.0, 9, false, false, R},
        {u"Outros Pagtos."_s, 115.9, 75.4, 8},
        {u"No Período"_s, 115.9, 79.6, 8},
        {u"R$"_s, 115.1, 87.3, 8},
        {u"Valor Líquido"_s, 141.0, 75.1, 8},
        {u"R$"_s, 141.6, 84.7, 9},
        {u"2.072,65"_s, 150.0 + 31.8, 84.4, 10, true, false, R},
        {u"dois mil e setenta e dois reais e sessenta e cinco centavos"_s, 2.9 + 179.1, 96.0, 8, true, true, R},
        {u"Declaro ter recebido da empresa acima identificadda,"_s, 2.9, 105.6, 9, false, true},
        {u"correspondente conforme discriminado acima,"_s, 2.9, 109.5, 9, false, true},
        // Two blanks keep the line off the box's right edge.
        {u"São Paulo, 05 de maio de 2013  "_s, 3.2 + 79.1, 119.3, 8, false, false, R},
        {u"ANA PAULA FERREIRA"_s, 83.3 + 97.9 / 2, 123.8, 8, false, false, C},
    };
}

QList<Expected> declarationTexts()
{
    const auto R = Qt::AlignRight, C = Qt::AlignHCenter;
    return {
        {u"DECLARAÇÃO DE RETENÇÃO E RECOLHIMENTO DE INSS NA FONTE"_s, 2.6, 149.0, 14, true},
        {u"Nome da Empresa Tomadora do Serviço"_s, 3.4, 160.6, 8},
        {u"C.N.P.J."_s, 141.3, 160.6, 8},
        {u"ORGANIZACAO DOIS"_s, 3.7, 166.7, 9, true},
        {u"15.881.399/0001-34"_s, 144.5, 166.4, 9},
        {u"Nome do Autonômo Prestador do Serviço"_s, 3.7, 177.5, 8},
        {u"C.P.F"_s, 141.3, 177.5, 8},
        {u"ANA PAULA FERREIRA"_s, 3.7, 183.6, 9, true},
        {u"753.645.568-24"_s, 144.7, 183.6, 9},
        {u"Documento de Identidade"_s, 3.4, 190.5, 8},
        {u"Orgão Emissor"_s, 51.6, 190.5, 8},
        {u" Incrição Municipal (CIM)"_s, 80.7, 190.5, 8},
        {u"Dependente IR"_s, 120.7, 190.5, 8},
        {u"No. da Inscrição no INSS"_s, 141.6, 190.5, 8},
        {u"28456789"_s, 4.0, 195.8, 9},
        {u"SSP/SP"_s, 45.2 + 31.8 / 2, 196.3, 9, false, false, C},
        {u"4455667"_s, 81.0, 196.3, 9},
        {u"2"_s, 124.1 + 12.4 / 2, 196.1, 9, false, false, C},
        {u"1.234.567.890-1"_s, 144.5, 196.3, 9},
        {u"Declaramos que o profissional autônomo identificado acima,"_s, 2.9, 209.6, 9, false, true},
        {u"empregatício, e que por isso teve retido no recibo"_s, 2.9, 214.0, 9, false, true},
        {u"devidamente recolhida por nós ao INSS a título de sua contribuição individual."_s, 2.9, 218.3, 9,
         false, true},
        {u"Valor Bruto da Remuneração"_s, 141.6, 206.4, 8},
        {u"R$"_s, 142.6, 210.9, 9},
        {u"2.500,00"_s, 148.2 + 32.8, 210.6, 10, true, false, R},
        {u"Valor Descontado para o INSS"_s, 141.6, 215.6, 8},
        {u"R$"_s, 142.6, 220.1, 9},
        {u"275,00"_s, 148.2 + 32.8, 219.9, 10, true, false, R},
        {u"São Paulo, 05 de maio de 2013  "_s, 4.0 + 79.1, 242.4, 8, false, false, R},
        {u"ORGANIZACAO DOIS"_s, 84.1 + 97.9 / 2, 246.9, 8, false, false, C},
    };
}

// The run of PDF words that reads as `text` (blanks aside), starting nearest to
// where it should; its box in mm on the paper.
std::optional<QRectF> findRun(const QList<PdfWords::Word> &words, const QString &text, QPointF near)
{
    const QStringList parts = text.simplified().split(u' ');
    std::optional<QRectF> best;
    double bestDistance = 1e9;
    for (qsizetype i = 0; i + parts.size() <= words.size(); ++i) {
        bool all = true;
        QRectF box;
        for (qsizetype k = 0; k < parts.size() && all; ++k) {
            all = words.at(i + k).text == parts.at(k);
            box = k == 0 ? words.at(i).mm : box.united(words.at(i + k).mm);
        }
        if (!all)
            continue;
        const double d = QLineF(box.topLeft(), near).length();
        if (d < bestDistance) {
            bestDistance = d;
            best = box;
        }
    }
    return best;
}

} // namespace

void TestReceiptLayout::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestReceiptLayout::cleanupTestCase()
{
    qInfo("largest position error: %.3f mm", m_worst);
}

void TestReceiptLayout::layoutSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<Kind>("kind");
    QTest::newRow("1") << u"1"_s << Kind::OneCopy;
    QTest::newRow("2") << u"2"_s << Kind::TwoCopies;
    QTest::newRow("D") << u"D"_s << Kind::Declaration;
    QTest::newRow("lower-case d") << u"d"_s << Kind::None;
    QTest::newRow("empty") << QString() << Kind::None;
    QTest::newRow("blank") << u" "_s << Kind::None;
    QTest::newRow("1 with a blank") << u"1 "_s << Kind::None;
    QTest::newRow("other") << u"3"_s << Kind::None;
}

void TestReceiptLayout::layoutSetting()
{
    QFETCH(QString, setting);
    QFETCH(Kind, kind);
    QCOMPARE(ReceiptLayout::fromSetting(setting), kind);
}

void TestReceiptLayout::derivedTexts_data()
{
    QTest::addColumn<QVariantMap>("changes");
    QTest::addColumn<QString>("line1");
    QTest::addColumn<QString>("line2");
    QTest::addColumn<QString>("place");        // the place item, as stored
    QTest::addColumn<QString>("placeAndDate"); // above the signature
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("words");

    const QString s80 = u"S"_s.repeated(79) + u"1"_s;
    const QString s120 = u"A"_s.repeated(80) + u"B"_s.repeated(39) + u"2"_s;
    const QString sample = u"São Paulo, 05 de maio de 2013  "_s;
    const QString words = u"dois mil e setenta e dois reais e sessenta e cinco centavos"_s;
    QTest::newRow("80 characters: one line") << QVariantMap{{u"Servico"_s, s80}} << s80 << QString() << u"São Paulo"_s
                                             << sample << u"2.072,65"_s << words;
    QTest::newRow("81 characters: the last alone below")
        << QVariantMap{{u"Servico"_s, QString(s80 + u"X"_s)}} << s80 << u"X"_s << u"São Paulo"_s << sample << u"2.072,65"_s << words;
    QTest::newRow("120 characters: two full lines")
        << QVariantMap{{u"Servico"_s, s120}} << s120.left(80) << s120.mid(80) << u"São Paulo"_s << sample
        << u"2.072,65"_s << words;
    QTest::newRow("place with blanks around it")
        << QVariantMap{{u"Localidade"_s, u"  Santos "_s}, {u"Data"_s, QDate(2014, 12, 31)}} << u"AULAS DE VIOLÃO"_s
        << QString() << u"  Santos "_s << u"Santos, 31 de dezembro de 2014  "_s << u"2.072,65"_s << words;
    QTest::newRow("net of one thousand") << QVariantMap{{u"Liquido"_s, u"1000.00"_s}} << u"AULAS DE VIOLÃO"_s << QString()
                                         << u"São Paulo"_s << sample << u"1.000,00"_s << u"um mil reais"_s;
    QTest::newRow("net of zero: no words") << QVariantMap{{u"Liquido"_s, u"0.00"_s}} << u"AULAS DE VIOLÃO"_s << QString()
                                           << u"São Paulo"_s << sample << u"0,00"_s << QString();
    // Amounts a receipt does not hold (mode O leaves INSS_Rec empty) print as zero.
    QTest::newRow("amounts missing: zero, no words")
        << QVariantMap{{u"Liquido"_s, QVariant()}, {u"INSS_Rec"_s, QVariant()}} << u"AULAS DE VIOLÃO"_s << QString()
        << u"São Paulo"_s << sample << u"0,00"_s << QString();
}

void TestReceiptLayout::derivedTexts()
{
    QFETCH(QVariantMap, changes);
    QFETCH(QString, line1);
    QFETCH(QString, line2);
    QFETCH(QString, place);
    QFETCH(QString, placeAndDate);
    QFETCH(QString, net);
    QFETCH(QString, words);
    QVariantMap row = sampleRow();
    row.insert(changes);
    // Every layout and both copies carry the same derived texts.
    for (const Kind kind : {Kind::OneCopy, Kind::TwoCopies, Kind::Declaration}) {
        const ReportDocument doc = sheet(kind, row);
        QList<QPointF> copies{{0, 0}};
        if (kind == Kind::TwoCopies)
            copies << QPointF(0.8, 139.4);
        for (const QPointF d : copies) {
            QCOMPARE(textAt(doc, 4.0 + d.x(), 64.0 + d.y()), line1);
            QCOMPARE(textAt(doc, 4.0 + d.x(), 68.0 + d.y()), line2);
            QCOMPARE(textAt(doc, 141.0 + d.x(), 64.0 + d.y()), place);
            QCOMPARE(textAt(doc, 3.2 + d.x(), 119.3 + d.y()), placeAndDate);
            QCOMPARE(textAt(doc, 150.0 + d.x(), 84.4 + d.y()), net);
            QCOMPARE(textAt(doc, 7.7 + d.x(), 90.0 + d.y()), u"0,00"_s); // INSS_Rec
            QCOMPARE(textAt(doc, 2.9 + d.x(), 96.0 + d.y()), words);
        }
        if (kind == Kind::Declaration)
            QCOMPARE(textAt(doc, 4.0, 242.4), placeAndDate);
    }
}

void TestReceiptLayout::masks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("printed");
    QTest::addColumn<QPointF>("at"); // the item in the one-copy layout
    const QPointF cnpj(142.9, 17.5), cpf(143.9, 31.0), inss(143.7, 42.6);
    QTest::newRow("CNPJ") << u"CNPJ"_s << u"12345678000195"_s << u"12.345.678/0001-95"_s << cnpj;
    QTest::newRow("CNPJ short") << u"CNPJ"_s << u"1234567800"_s << u"12.345.678/00  -  "_s << cnpj;
    QTest::newRow("CNPJ empty") << u"CNPJ"_s << QString() << QString() << cnpj;
    QTest::newRow("CPF") << u"CPF"_s << u"12345678901"_s << u"123.456.789-01"_s << cpf;
    QTest::newRow("CPF short") << u"CPF"_s << u"1234567"_s << u"123.456.7  -  "_s << cpf;
    QTest::newRow("INSS") << u"INSS_1"_s << u"12345678901"_s << u"1.234.567.890-1"_s << inss;
    QTest::newRow("INSS short") << u"INSS_1"_s << u"12345"_s << u"1.234.5  .   - "_s << inss;
    QTest::newRow("INSS missing") << u"INSS_1"_s << u"<null>"_s << QString() << inss;
}

void TestReceiptLayout::masks()
{
    QFETCH(QString, field);
    QFETCH(QString, stored);
    QFETCH(QString, printed);
    QFETCH(QPointF, at);
    QVariantMap row = sampleRow();
    row.insert(field, stored == u"<null>"_s ? QVariant() : QVariant(stored));
    QCOMPARE(textAt(sheet(Kind::OneCopy, row), at.x(), at.y()), printed);
}

void TestReceiptLayout::positions_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QList<QPointF>>("receipts"); // where each receipt's copy is moved to
    QTest::addColumn<bool>("declaration");
    QTest::newRow("rbRec1Via") << Kind::OneCopy << QList<QPointF>{{0, 0}} << false;
    QTest::newRow("rbRec2Vias") << Kind::TwoCopies << QList<QPointF>{{0, 0}, {0.8, 139.4}} << false;
    QTest::newRow("rbRecDec") << Kind::Declaration << QList<QPointF>{{0, 0}} << true;
}

void TestReceiptLayout::positions()
{
    QFETCH(Kind, kind);
    QFETCH(QList<QPointF>, receipts);
    QFETCH(bool, declaration);
    const QString pdf = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".pdf"_s);
    QVERIFY(ReportRenderer(sheet(kind)).writePdf(pdf));
    QString error;
    const QList<PdfWords::Word> words = PdfWords::read(pdf, &error);
    QVERIFY2(!words.isEmpty(), qPrintable(error));
    QCOMPARE(words.last().page, 0);

    QList<Expected> expected;
    for (const QPointF d : receipts) {
        for (Expected e : receiptTexts()) {
            e.x += d.x();
            e.y += d.y();
            expected << e;
        }
    }
    if (declaration)
        expected << declarationTexts();

    for (const Expected &e : expected) {
        const QFont font = ReportMetrics::font(u"Arial"_s, e.points, e.bold, e.italic);
        const QString ink = e.text.trimmed();
        const qsizetype leading = e.text.indexOf(ink);
        const double leadW = ReportMetrics::width(font, e.text.left(leading));
        const double trailW = ReportMetrics::width(font, e.text.mid(leading + ink.size()));
        const double inkW = ReportMetrics::width(font, ink);
        // The anchored edge of the ink: blanks before a left text push it right,
        // blanks after a right text keep it off the box's edge.
        double anchor = left + e.x;
        double inkLeft = anchor + leadW;
        if (e.align & Qt::AlignRight) {
            anchor -= trailW;
            inkLeft = anchor - inkW;
        } else if (e.align & Qt::AlignHCenter) {
            inkLeft = anchor - inkW / 2;
        } else {
            anchor = inkLeft;
        }
        const double y = top + e.y;
        const std::optional<QRectF> run = findRun(words, ink, {inkLeft, y});
        QVERIFY2(run, qPrintable(u"\"%1\" is not on the page"_s.arg(ink)));
        const double got = e.align & Qt::AlignRight ? run->right()
                         : e.align & Qt::AlignHCenter ? run->center().x() : run->left();
        const double error = std::max(qAbs(got - anchor), qAbs(run->top() - y));
        m_worst = std::max(m_worst, error);
        QVERIFY2(error <= tolerance, qPrintable(u"\"%1\" at (%2, %3) mm instead of (%4, %5)"_s.arg(ink)
                                                    .arg(got - left, 0, 'f', 2).arg(run->top() - top, 0, 'f', 2)
                                                    .arg(anchor - left, 0, 'f', 2).arg(e.y, 0, 'f', 2)));
    }
}

void TestReceiptLayout::longTextsPrintWhole_data()
{
    QTest::addColumn<QString>("servico");
    QTest::addColumn<QString>("name");
    const QString w80 = u"W"_s.repeated(80);
    // The organization and the worker named with 80 characters, both at their longest.
    QTest::newRow("80 W") << w80 << w80;
    QTest::newRow("120 characters, a long name")
        << u"PRESTACAO DE SERVICOS DE ENGENHARIA CIVIL PARA ACOMPANHAMENTO DE OBRA RESIDENCIAL "
           "UNIFAMILIAR COM DUAS VISTORIAS MENSAIS"_s
        << u"ANA MARIA DOS SANTOS OLIVEIRA DA SILVA CAVALCANTI DE ALBUQUERQUE MONTENEGRO LIMA"_s;
}

// Service lines and names wider than their boxes are printed whole, inside the box,
// in every layout and copy: smaller (not below 7 pt), then narrower.
void TestReceiptLayout::longTextsPrintWhole()
{
    QFETCH(QString, servico);
    QFETCH(QString, name);
    QVERIFY(servico.size() == 80 || servico.size() == 120);
    QCOMPARE(name.size(), 80);
    QVariantMap row = sampleRow();
    row.insert(u"Servico"_s, servico);
    row.insert(u"Nome"_s, name);
    row.insert(u"Empresa_1"_s, name);
    struct Box { QString text; QRectF mm; bool centred; };
    const QList<Box> receipt{{servico.left(80), {4.0, 64.0, 134.1, 3.7}, false},
                             {servico.mid(80), {4.0, 68.0, 134.1, 3.7}, false},
                             {name, {2.9, 17.5, 135.5, 3.9}, false},
                             {name, {2.9, 31.0, 135.5, 4.0}, false},
                             {name, {83.3, 123.8, 97.9, 3.7}, true}};
    const QList<Box> declaration{{name, {3.7, 166.7, 135.5, 4.0}, false},
                                 {name, {3.7, 183.6, 135.5, 4.0}, false},
                                 {name, {84.1, 246.9, 97.9, 3.7}, true}};
    for (const Kind kind : {Kind::OneCopy, Kind::TwoCopies, Kind::Declaration}) {
        const ReportDocument doc = sheet(kind, row);
        QList<Box> boxes = receipt;
        if (kind == Kind::TwoCopies) {
            for (Box b : receipt)
                boxes << Box{b.text, b.mm.translated(0.8, 139.4), b.centred};
        } else if (kind == Kind::Declaration) {
            boxes << declaration;
        }
        for (const ReportDocument::Item &it : doc.pages.first().items) {
            if (it.kind == ReportItem::Kind::Text && (it.fullText == name || it.fullText == servico.left(80))) {
                QCOMPARE(it.text, it.fullText);
                QVERIFY2(it.font.pointSizeF() >= 7, qPrintable(it.text));
            }
        }
        const QString pdf = m_dir.filePath(u"long-%1-%2.pdf"_s.arg(QString::fromLatin1(QTest::currentDataTag())).arg(int(kind)));
        QVERIFY(ReportRenderer(doc).writePdf(pdf));
        QString error;
        const QList<PdfWords::Word> words = PdfWords::read(pdf, &error);
        QVERIFY2(!words.isEmpty(), qPrintable(error));
        for (const Box &b : boxes) {
            if (b.text.isEmpty())
                continue;
            const QRectF box = b.mm.translated(left, top);
            const std::optional<QRectF> run = findRun(words, b.text, box.topLeft());
            QVERIFY2(run, qPrintable(u"\"%1\" is not whole on the page"_s.arg(b.text)));
            QVERIFY2(qAbs(run->top() - box.top()) <= 1, qPrintable(b.text));
            QVERIFY2(run->left() >= box.left() - tolerance && run->right() <= box.right() + tolerance,
                     qPrintable(u"\"%1\" from %2 to %3 mm, its box from %4 to %5"_s.arg(b.text)
                                    .arg(run->left() - left, 0, 'f', 2).arg(run->right() - left, 0, 'f', 2)
                                    .arg(b.mm.left(), 0, 'f', 2).arg(b.mm.right(), 0, 'f', 2)));
            if (!b.centred)
                QVERIFY2(run->left() - box.left() <= tolerance, qPrintable(b.text));
        }
    }
}

void TestReceiptLayout::everyPrintIsOnePage()
{
    // However long the texts, nothing wraps or grows: one page, texts cut at their box.
    QVariantMap row = sampleRow();
    row.insert(u"Nome"_s, u"NOME MUITO LONGO "_s.repeated(10));
    row.insert(u"Liquido"_s, u"999999999999.99"_s);
    for (const Kind kind : {Kind::OneCopy, Kind::TwoCopies, Kind::Declaration}) {
        const ReportDocument doc = sheet(kind, row);
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.docName, u"Cadastro das Contas Bancárias"_s);
        QCOMPARE(doc.margins, QMarginsF(15, 10, 10, 10));
        for (const ReportDocument::Item &it : doc.pages.first().items) {
            if (it.kind == ReportItem::Kind::Text && !it.text.isEmpty())
                QVERIFY2(ReportDocument::textWidth(it, it.text) <= it.rect.width() + 1e-6, qPrintable(it.text));
        }
    }
    QCOMPARE(ReceiptLayout::build(Kind::None).pageHeader().items().size(), 0);
}

QTEST_MAIN(TestReceiptLayout)
#include "tst_receiptlayout.moc"
