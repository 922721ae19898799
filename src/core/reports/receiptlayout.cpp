#include "core/reports/receiptlayout.h"

#include "core/money/extenso.h"
#include "core/money/money.h"
#include "core/report/reportcontext.h"
#include "core/text/format.h"

using namespace Qt::StringLiterals;
using Fmt = ReportItem::Format;

namespace ReceiptLayout {

namespace {

// The lower copy of the two-copy sheet, as the office's forms have it.
constexpr double lowerCopyDown = 139.4;
constexpr double lowerCopyRightLarge = 0.5; // the five large boxes and two of the rules
constexpr double lowerCopyRight = 0.8;      // everything else

ReportItem text(const QRectF &box, const QString &content, double points)
{
    return ReportItem::text(box, content).size(points);
}

ReportItem field(const QRectF &box, const QString &name, double points, Fmt format = Fmt::Plain)
{
    return ReportItem::field(box, name, format).size(points);
}

// An amount the receipt does not hold prints as zero, never a bare "R$".
ReportItem money(const QRectF &box, const QString &name, double points)
{
    return field(box, name, points, Fmt::Money).align(Qt::AlignRight).withHook([](const ReportContext &c) -> QString {
        return c.itemText().isEmpty() ? Money().toString() : c.itemText();
    });
}

// "R$" beside an amount, as wide as its text.
ReportItem currency(double left, double top, double height, double points)
{
    return ReportItem::label({left, top}, u"R$"_s, height).size(points);
}

ReportItem placeAndDateItem(const QRectF &box)
{
    return ReportItem::computed(box, [](const ReportContext &c) -> QString {
               return placeAndDate(c.value(u"Localidade"_s).toString(), c.value(u"Data"_s));
           })
        .size(8)
        .align(Qt::AlignRight);
}

void translate(ReportItem &item, double dx, double dy)
{
    item.box.translate(dx, dy);
    item.segment.translate(dx, dy);
}

// One receipt at the sheet's top. `large` gets the items the lower copy of the
// two-copy sheet moves by less than the rest. The service lines and the names
// are printed whole, however long: they shrink to fit their boxes.
void receipt(QList<ReportItem> &large, QList<ReportItem> &other)
{
    other << ReportItem::rectangle({140.2, 1.6, 42.6, 6.3});
    large << ReportItem::rectangle({1.9, 11.6, 181.5, 11.9})   // organization
          << ReportItem::rectangle({1.9, 24.9, 181.5, 31.0})   // worker
          << ReportItem::rectangle({1.9, 58.5, 181.5, 14.3})   // service
          << ReportItem::rectangle({1.9, 74.1, 181.5, 26.7})   // amounts
          << ReportItem::rectangle({1.9, 104.0, 181.5, 25.0}); // acknowledgement

    large << ReportItem::horizontalLine(47.1, 2.1, 181.2) << ReportItem::horizontalLine(63.0, 2.1, 181.2);
    for (const auto &[y, x, length] : {std::tuple{15.9, 1.9, 181.2}, {29.9, 1.9, 181.2}, {36.0, 1.9, 181.2},
                                       {41.5, 1.9, 181.2}, {79.1, 1.9, 112.2}, {79.1, 140.0, 43.1},
                                       {84.4, 1.9, 41.3}, {84.4, 42.9, 97.1}, {88.9, 1.9, 41.3},
                                       {94.7, 1.9, 181.2}, {123.0, 83.3, 97.6}})
        other << ReportItem::horizontalLine(y, x, length);
    for (const auto &[x, y, length] : {std::tuple{139.7, 11.6, 11.6}, {139.7, 24.9, 30.7}, {78.1, 36.2, 10.8},
                                       {119.3, 36.2, 10.8}, {42.9, 41.8, 5.3}, {140.0, 58.7, 14.0},
                                       {42.9, 74.3, 20.9}, {114.0, 74.3, 20.6}, {140.0, 74.3, 20.4},
                                       {64.8, 79.4, 15.6}, {88.9, 79.4, 15.6}})
        other << ReportItem::verticalLine(x, y, length);

    other << text({2.1, 1.9, 137.1, 5.8}, u"RECIBO DE PAGAMENTO A CONTRIBUINTE INDIVIDUAL"_s, 14).bold()
          << ReportItem::label({140.8, 2.1}, u"No."_s, 5.2).size(12).bold()
          << field({149.8, 2.1, 31.8, 5.3}, u"Numero"_s, 12).bold().align(Qt::AlignRight)

          << text({2.6, 12.2, 59.3, 3.4}, u"Nome da Empresa Tomadora do Serviço"_s, 8)
          << text({140.5, 12.2, 10.6, 3.3}, u"C.N.P.J."_s, 8)
          << field({2.9, 17.5, 135.5, 3.9}, u"Empresa_1"_s, 9).bold().shrinkToFit()
          << ReportItem::masked({142.9, 17.5, 37.6, 3.7}, u"CNPJ"_s, Format::cnpjMask).size(9)

          << text({2.9, 26.2, 60.9, 3.4}, u"Nome do Autonômo Prestador do Serviço"_s, 8)
          << text({140.5, 26.2, 7.1, 3.2}, u"C.P.F"_s, 8)
          << field({2.9, 31.0, 135.5, 4.0}, u"Nome"_s, 9).bold().shrinkToFit()
          << ReportItem::masked({143.9, 31.0, 37.6, 3.7}, u"CPF"_s, Format::cpfMask).size(9)

          << text({2.6, 37.3, 36.5, 3.4}, u"Documento de Identidade"_s, 8)
          << text({50.8, 37.3, 19.1, 3.4}, u"Orgão Emissor"_s, 8)
          << text({79.9, 37.3, 32.0, 3.4}, u" Incrição Municipal (CIM)"_s, 8)
          << text({119.9, 37.3, 19.1, 3.4}, u"Dependente IR"_s, 8)
          << text({140.8, 37.0, 37.0, 3.4}, u"No. da Inscrição no INSS"_s, 8)
          << field({3.2, 42.6, 36.8, 3.7}, u"Identidade"_s, 9)
          << field({44.5, 42.6, 31.8, 3.7}, u"OrgaoEmissor"_s, 9).align(Qt::AlignHCenter)
          << field({80.2, 42.6, 31.8, 3.7}, u"ISSNumero"_s, 9)
          << field({123.3, 42.6, 12.4, 3.7}, u"DESCDependentes"_s, 9, Fmt::Number).align(Qt::AlignHCenter)
          << ReportItem::masked({143.7, 42.6, 37.6, 3.7}, u"INSS_1"_s, Format::inssMask).size(9)

          << text({2.6, 47.6, 13.8, 3.4}, u"Endereço"_s, 8)
          << field({17.7, 48.2, 118.8, 3.2}, u"Endereco"_s, 8)
          << field({17.7, 51.9, 118.8, 3.2}, u"Localidade_1"_s, 8)
          << text({140.8, 47.6, 10.1, 3.4}, u"Projeto"_s, 8)
          << field({152.9, 49.7, 23.5, 3.7}, u"Projeto"_s, 9)

          << text({2.9, 59.3, 33.9, 3.4}, u"Descrição do Serviço"_s, 8)
          << text({140.8, 59.3, 40.0, 3.2}, u"Localidade e Data do Serviço"_s, 8)
          << ReportItem::computed({4.0, 64.0, 134.1, 3.7}, [](const ReportContext &c) -> QString {
                 return serviceLine(c.value(u"Servico"_s).toString(), 1);
             }).size(9).shrinkToFit()
          << ReportItem::computed({4.0, 68.0, 134.1, 3.7}, [](const ReportContext &c) -> QString {
                 return serviceLine(c.value(u"Servico"_s).toString(), 2);
             }).size(9).shrinkToFit()
          << field({141.0, 64.0, 40.7, 3.3}, u"Localidade"_s, 8)
          << field({141.0, 68.5, 40.7, 3.3}, u"Data"_s, 8, Fmt::LongDate)

          << text({3.2, 75.1, 39.2, 3.4}, u"Valor Bruto do Serviço"_s, 8)
          << currency(2.6, 79.9, 3.7, 9)
          << money({7.7, 79.6, 33.3, 3.9}, u"Bruto"_s, 9).bold()
          << text({2.6, 85.2, 39.2, 3.4}, u"Base INSS Outros Pagtos."_s, 8)
          << currency(2.6, 90.2, 3.7, 9)
          << money({7.7, 90.0, 33.3, 3.7}, u"INSS_Rec"_s, 9).color(Qt::blue)
          << text({66.1, 75.1, 23.8, 3.4}, u"DESCONTOS"_s, 8).align(Qt::AlignHCenter)
          << text({43.4, 80.2, 20.6, 3.4}, u"ISS"_s, 8)
          << currency(43.7, 87.3, 3.2, 8)
          << money({47.6, 87.0, 16.1, 3.7}, u"ISS"_s, 9).color(Qt::red)
          << text({65.9, 80.2, 20.6, 3.4}, u"INSS"_s, 8)
          << currency(66.1, 87.3, 3.2, 8)
          << money({70.6, 87.0, 17.5, 3.7}, u"INSS"_s, 9).color(Qt::red)
          << text({90.2, 80.2, 20.6, 3.4}, u"IRRF"_s, 8)
          << currency(90.2, 87.3, 3.2, 8)
          << money({94.7, 87.0, 17.7, 3.7}, u"IRPF"_s, 9).color(Qt::red)
          << text({115.9, 75.4, 20.6, 3.4}, u"Outros Pagtos."_s, 8)
          << text({115.9, 79.6, 20.6, 3.4}, u"No Período"_s, 8)
          << currency(115.1, 87.3, 3.2, 8)
          << money({119.3, 87.0, 18.8, 3.7}, u"Adiantamentos"_s, 9).color(Qt::red)
          << text({141.0, 75.1, 40.7, 3.4}, u"Valor Líquido"_s, 8)
          << currency(141.6, 84.7, 3.7, 9)
          << money({150.0, 84.4, 31.8, 4.2}, u"Liquido"_s, 10).bold()
          << ReportItem::computed({2.9, 96.0, 179.1, 4.0}, [](const ReportContext &c) -> QString {
                 return amountInWords(c.value(u"Liquido"_s));
             }).size(8).bold().italic().align(Qt::AlignRight)

          << text({2.9, 105.6, 178.9, 3.8},
                  u"Declaro ter recebido da empresa acima identificadda, pela prestação de serviços sem "
                  u"vínculo empregatício, o valor "_s, 9).italic()
          << text({2.9, 109.5, 178.9, 3.8}, u"correspondente conforme discriminado acima, "_s, 9).italic()
          << placeAndDateItem({3.2, 119.3, 79.1, 4.0})
          << field({83.3, 123.8, 97.9, 3.7}, u"Nome"_s, 8).align(Qt::AlignHCenter).shrinkToFit();
}

// The organization's declaration that it withheld and will pay in the worker's INSS,
// below the receipt.
void declaration(ReportBand &band)
{
    for (const QRectF &box : {QRectF(2.4, 160.1, 181.5, 13.2), QRectF(2.4, 177.0, 181.5, 25.1),
                              QRectF(2.4, 206.4, 181.5, 18.3), QRectF(2.4, 228.6, 181.5, 39.7)})
        band.add(ReportItem::rectangle(box));
    for (const auto &[y, x, length] : {std::tuple{164.3, 2.6, 181.2}, {181.2, 2.6, 181.2}, {190.0, 2.6, 181.2},
                                       {194.2, 2.6, 181.2}, {209.8, 140.8, 42.9}, {215.1, 140.8, 42.9},
                                       {219.1, 140.8, 42.9}, {246.1, 84.1, 97.6}})
        band.add(ReportItem::horizontalLine(y, x, length));
    for (const auto &[x, y, length] : {std::tuple{140.5, 160.1, 13.0}, {140.5, 177.0, 24.9}, {78.8, 190.0, 11.9},
                                       {120.1, 190.2, 11.9}, {43.7, 194.5, 7.4}, {140.8, 206.6, 17.7}})
        band.add(ReportItem::verticalLine(x, y, length));

    band.add(text({2.6, 149.0, 174.6, 5.8}, u"DECLARAÇÃO DE RETENÇÃO E RECOLHIMENTO DE INSS NA FONTE"_s, 14).bold())
        .add(text({3.4, 160.6, 59.3, 3.4}, u"Nome da Empresa Tomadora do Serviço"_s, 8))
        .add(text({141.3, 160.6, 10.6, 3.2}, u"C.N.P.J."_s, 8))
        .add(field({3.7, 166.7, 135.5, 4.0}, u"Empresa_1"_s, 9).bold().shrinkToFit())
        .add(ReportItem::masked({144.5, 166.4, 37.6, 3.7}, u"CNPJ"_s, Format::cnpjMask).size(9))
        .add(text({3.7, 177.5, 60.9, 3.4}, u"Nome do Autonômo Prestador do Serviço"_s, 8))
        .add(text({141.3, 177.5, 7.1, 3.2}, u"C.P.F"_s, 8))
        .add(field({3.7, 183.6, 135.5, 4.0}, u"Nome"_s, 9).bold().shrinkToFit())
        .add(ReportItem::masked({144.7, 183.6, 37.6, 3.7}, u"CPF"_s, Format::cpfMask).size(9))
        .add(text({3.4, 190.5, 36.5, 3.4}, u"Documento de Identidade"_s, 8))
        .add(text({51.6, 190.5, 19.1, 3.4}, u"Orgão Emissor"_s, 8))
        .add(text({80.7, 190.5, 32.0, 3.4}, u" Incrição Municipal (CIM)"_s, 8))
        .add(text({120.7, 190.5, 19.1, 3.4}, u"Dependente IR"_s, 8))
        .add(text({141.6, 190.5, 37.0, 3.4}, u"No. da Inscrição no INSS"_s, 8))
        .add(field({4.0, 195.8, 36.8, 3.7}, u"Identidade"_s, 9))
        .add(field({45.2, 196.3, 31.8, 3.7}, u"OrgaoEmissor"_s, 9).align(Qt::AlignHCenter))
        .add(field({81.0, 196.3, 31.8, 3.7}, u"ISSNumero"_s, 9))
        .add(field({124.1, 196.1, 12.4, 3.7}, u"DESCDependentes"_s, 9, Fmt::Number).align(Qt::AlignHCenter))
        .add(ReportItem::masked({144.5, 196.3, 37.6, 3.7}, u"INSS_1"_s, Format::inssMask).size(9))
        .add(text({2.9, 209.6, 137.6, 3.7},
                  u"Declaramos que o profissional autônomo identificado acima, nos prestou serviços sem vínculo"_s,
                  9).italic())
        .add(text({2.9, 214.0, 137.6, 3.7},
                  u"empregatício, e que por isso teve retido no recibo a quantia correspondente que será"_s, 9)
                 .italic())
        .add(text({2.9, 218.3, 137.6, 3.7},
                  u"devidamente recolhida por nós ao INSS a título de sua contribuição individual."_s, 9)
                 .italic())
        .add(text({141.6, 206.4, 41.5, 3.2}, u"Valor Bruto da Remuneração"_s, 8))
        .add(currency(142.6, 210.9, 3.7, 9))
        .add(money({148.2, 210.6, 32.8, 4.2}, u"Bruto"_s, 10).bold())
        .add(text({141.6, 215.6, 41.5, 3.2}, u"Valor Descontado para o INSS"_s, 8))
        .add(currency(142.6, 220.1, 3.7, 9))
        .add(money({148.2, 219.9, 32.8, 4.2}, u"INSS"_s, 10).bold())
        .add(placeAndDateItem({4.0, 242.4, 79.1, 4.0}))
        // The organization signs the declaration.
        .add(field({84.1, 246.9, 97.9, 3.7}, u"Empresa_1"_s, 8).align(Qt::AlignHCenter).shrinkToFit());
}

Report sheet()
{
    Report r;
    r.setDocName(jobTitle);
    r.setOrientation(QPageLayout::Portrait);
    r.setMargins(QMarginsF(15, 10, 10, 10)); // left, top, right, bottom
    r.pageHeader().setHeight(269.3);
    return r;
}

void addReceipt(ReportBand &band, double dy, double dxLarge, double dxOther)
{
    QList<ReportItem> large, other;
    receipt(large, other);
    for (ReportItem &item : large) {
        translate(item, dxLarge, dy);
        band.add(item);
    }
    for (ReportItem &item : other) {
        translate(item, dxOther, dy);
        band.add(item);
    }
}

} // namespace

Kind fromSetting(const QString &impressaoRPA)
{
    if (impressaoRPA == u"1")
        return Kind::OneCopy;
    if (impressaoRPA == u"2")
        return Kind::TwoCopies;
    if (impressaoRPA == u"D")
        return Kind::Declaration;
    return Kind::None;
}

Report rbRec1Via()
{
    Report r = sheet();
    addReceipt(r.pageHeader(), 0, 0, 0);
    return r;
}

Report rbRec2Vias()
{
    Report r = sheet();
    addReceipt(r.pageHeader(), 0, 0, 0);
    addReceipt(r.pageHeader(), lowerCopyDown, lowerCopyRightLarge, lowerCopyRight);
    return r;
}

Report rbRecDec()
{
    Report r = sheet();
    addReceipt(r.pageHeader(), 0, 0, 0);
    declaration(r.pageHeader());
    return r;
}

Report build(Kind kind)
{
    switch (kind) {
    case Kind::OneCopy:
        return rbRec1Via();
    case Kind::TwoCopies:
        return rbRec2Vias();
    case Kind::Declaration:
        return rbRecDec();
    case Kind::None:
        break;
    }
    return {};
}

QString serviceLine(const QString &servico, int line)
{
    return line == 1 ? servico.left(80) : servico.mid(80, 40);
}

QString placeAndDate(const QString &place, const QVariant &date)
{
    return place.trimmed() + u", "_s + Format::longDate(date.toDate()).trimmed() + u"  "_s;
}

QString amountInWords(const QVariant &liquido)
{
    return Extenso::words(Money::fromVariant(liquido));
}

} // namespace ReceiptLayout
