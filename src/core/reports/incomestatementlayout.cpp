#include "core/reports/incomestatementlayout.h"

#include "core/report/reportcontext.h"
#include "core/report/reportmetrics.h"
#include "core/text/format.h"

using namespace Qt::StringLiterals;

namespace IncomeStatementLayout {

namespace {

// Millimetres of the printable area (A4 portrait, 10 mm margins).
constexpr double width = 190.0;
constexpr double valueLine = 158.0; // the amounts' column starts here
constexpr double valueLeft = 159.0;
constexpr double valueWidth = 28.0; // right edge at 187
constexpr double rowHeight = 4.2;   // one line of a section
constexpr double textRow = 3.0;     // the second line of a two-line entry

struct Line
{
    QStringList text; // one or two lines
    QString field;    // the amount; empty: 0,00
    bool amount = true;
};

const char *const monthFields[] = {"Bruto", "INSS", "PensaoPaga", "IRPF"};

// A fixed text whose right edge (or centre) is known: placed by its measured width
// here, once, rather than aligned again on each of thousands of pages.
ReportItem placed(const QRectF &box, const QString &text, double size, Qt::Alignment alignment, bool bold = false)
{
    const double w = ReportMetrics::width(ReportMetrics::font(u"Arial"_s, size, bold, false), text);
    const double left = alignment & Qt::AlignRight ? box.right() - w : box.center().x() - w / 2;
    return ReportItem::text({left, box.top(), w, box.height()}, text).size(size).bold(bold).fit();
}

QString capitalized(const QString &s)
{
    return s.isEmpty() ? s : s.left(1).toUpper() + s.mid(1);
}

class Builder
{
public:
    explicit Builder(ReportBand &band) : m_band(band) {}

    void heading();
    void payer();
    void beneficiary();
    void lines(const QString &title, const QList<Line> &lines, const QString &note = QString());
    void accumulated();
    void complementary();
    void responsible();
    double y() const { return m_y; }

private:
    void title(const QString &text, const QString &right = QString());
    ReportItem &add(const ReportItem &item)
    {
        m_band.add(item);
        return m_band.items().last();
    }
    void label(double x, double top, const QString &text) { add(ReportItem::text({x, top, 60, 2.6}, text).size(6)); }

    ReportBand &m_band;
    double m_y = 0;
};

void Builder::title(const QString &text, const QString &right)
{
    add(ReportItem::text({0, m_y, right.isEmpty() ? width : width - 30, 3.5}, text).size(8).bold());
    if (!right.isEmpty())
        add(placed({width - 30, m_y + 0.5, 30, 3}, right, 7, Qt::AlignRight));
    m_y += 4.0;
}

void Builder::heading()
{
    add(ReportItem::rectangle({0, 0, width, 20}));
    add(ReportItem::verticalLine(95, 0, 20));
    add(ReportItem::text({2, 1.5, 92, 3.5}, u"Ministério da Fazenda"_s).size(8).bold());
    add(ReportItem::text({2, 5.5, 92, 3}, u"Secretaria Especial da Receita Federal do Brasil"_s).size(7));
    add(ReportItem::text({2, 9.0, 92, 3}, u"Imposto sobre a Renda da Pessoa Física"_s).size(7));
    add(ReportItem::field({2, 13.5, 92, 3.5}, u"Exercicio"_s).size(8).bold().withHook([](const ReportContext &c) -> QString {
        return u"Exercício de "_s + c.itemText();
    }));
    add(placed({96, 2.5, 93, 4}, u"Comprovante de Rendimentos Pagos e de"_s, 9, Qt::AlignHCenter, true));
    add(placed({96, 7.0, 93, 4}, u"Imposto sobre a Renda Retido na Fonte"_s, 9, Qt::AlignHCenter, true));
    add(ReportItem::field({96, 13.0, 93, 3.5}, u"Ano"_s).size(8).bold().align(Qt::AlignHCenter).withHook(
        [](const ReportContext &c) -> QString { return u"Ano-calendário de "_s + c.itemText(); }));
    add(ReportItem::text({0, 21.0, width, 2.6},
                         u"Verifique as condições e o prazo para a apresentação da Declaração do Imposto sobre a Renda da "
                         "Pessoa Física para este ano-calendário no sítio da"_s).size(6));
    add(ReportItem::text({0, 23.8, width, 2.6},
                         u"Secretaria Especial da Receita Federal do Brasil na Internet, no endereço "
                         "<https://www.gov.br/receitafederal>."_s).size(6));
    m_y = 28.0;
}

void Builder::payer()
{
    title(u"1. Fonte Pagadora Pessoa Jurídica"_s);
    add(ReportItem::rectangle({0, m_y, width, 9}));
    add(ReportItem::verticalLine(50, m_y, 9));
    label(2, m_y + 0.6, u"CNPJ"_s);
    label(52, m_y + 0.6, u"Nome Empresarial"_s);
    add(ReportItem::masked({2, m_y + 4.2, 46, 4}, u"CNPJ"_s, Format::cnpjMask).size(9));
    add(ReportItem::field({52, m_y + 4.2, 136, 4}, u"Empresa_1"_s).size(9));
    m_y += 11.0;
}

void Builder::beneficiary()
{
    title(u"2. Pessoa Física Beneficiária dos Rendimentos"_s);
    add(ReportItem::rectangle({0, m_y, width, 17}));
    add(ReportItem::verticalLine(50, m_y, 8.5));
    add(ReportItem::horizontalLine(m_y + 8.5, 0, width));
    label(2, m_y + 0.6, u"CPF"_s);
    label(52, m_y + 0.6, u"Nome Completo"_s);
    add(ReportItem::masked({2, m_y + 4.2, 46, 4}, u"CPF"_s, Format::cpfMask).size(9));
    add(ReportItem::field({52, m_y + 4.2, 136, 4}, u"Nome"_s).size(9));
    label(2, m_y + 9.1, u"Natureza do Rendimento"_s);
    add(ReportItem::field({2, m_y + 12.7, 186, 4}, u"Natureza"_s).size(9));
    m_y += 19.0;
}

// A section of numbered lines with the amount of each at the right edge.
void Builder::lines(const QString &title_, const QList<Line> &lines, const QString &note)
{
    title(title_, note);
    double height = 0;
    for (const Line &l : lines)
        height += rowHeight + textRow * double(l.text.size() - 1);
    add(ReportItem::rectangle({0, m_y, width, height}));
    add(ReportItem::verticalLine(valueLine, m_y, height));
    double top = m_y;
    for (int i = 0; i < lines.size(); ++i) {
        const Line &l = lines.at(i);
        if (i > 0)
            add(ReportItem::horizontalLine(top, 0, width));
        for (int t = 0; t < l.text.size(); ++t)
            add(ReportItem::text({2, top + 0.8 + textRow * t, valueLine - 3, 2.8}, l.text.at(t)).size(6.5));
        const QRectF amount{valueLeft, top + 0.6 + textRow * double(l.text.size() - 1), valueWidth, 3.2};
        if (l.amount && l.field.isEmpty())
            add(placed(amount, u"0,00"_s, 7.5, Qt::AlignRight));
        else if (l.amount)
            add(ReportItem::field(amount, l.field, ReportItem::Format::Money).size(7.5).align(Qt::AlignRight));
        top += rowHeight + textRow * double(l.text.size() - 1);
    }
    m_y = top + 2.0;
}

void Builder::accumulated()
{
    lines(u"6. Rendimentos Recebidos Acumuladamente - Art. 12-A da Lei nº 7.713, de 1988 (sujeitos à tributação exclusiva)"_s,
          {{{u"6.1 Número do processo: (especificar)"_s}, {}, false},
           {{u"Quantidade de meses: 0"_s}, {}, false},
           {{u"Natureza do rendimento: (especificar)"_s}, {}, false},
           {{u"01. Total dos rendimentos tributáveis (inclusive férias e décimo terceiro salário)"_s}, {}},
           {{u"02. Exclusão: Despesas com a ação judicial"_s}, {}},
           {{u"03. Dedução: Contribuição previdenciária oficial"_s}, {}},
           {{u"04. Dedução: Pensão alimentícia (preencher também o quadro 7)"_s}, {}},
           {{u"05. Imposto sobre a renda retido na fonte"_s}, {}},
           {{u"06. Rendimentos isentos de pensão, proventos de aposentadoria ou reforma por moléstia grave ou "
             "aposentadoria ou reforma por acidente em serviço"_s}, {}}});
}

void Builder::complementary()
{
    title(u"7. Informações Complementares"_s);
    const double height = 5.0 + 4.0 + 3.6 + 12 * 3.3 + 1.5;
    add(ReportItem::rectangle({0, m_y, width, height}));
    double top = m_y + 1.0;
    add(ReportItem::field({2, top, 186, 3}, u"PensaoPaga"_s, ReportItem::Format::Money).size(7).withHook(
        [](const ReportContext &c) -> QString {
            if (Money::fromVariant(c.value(u"PensaoPaga"_s)).isZero())
                return QString();
            return u"Pensão alimentícia (quadro 3, linha 04): %1 no ano; beneficiários (nome e CPF): "
                   "____________________________________________"_s.arg(c.itemText());
        }));
    top += 5.0;
    add(ReportItem::text({2, top, 186, 3}, u"Valores mensais, pela data dos recibos (em reais):"_s).size(7).bold());
    top += 4.0;
    const double rights[] = {80, 115, 150, 187};
    const QString headings[] = {u"Rendimentos tributáveis"_s, u"Previdência oficial"_s, u"Pensão alimentícia"_s,
                                u"Imposto retido"_s};
    add(ReportItem::text({2, top, 30, 3}, u"Mês"_s).size(6.5).bold());
    for (int c = 0; c < 4; ++c)
        add(placed({rights[c] - 33, top, 33, 3}, headings[c], 6.5, Qt::AlignRight, true));
    top += 3.6;
    for (int m = 1; m <= 12; ++m) {
        add(ReportItem::text({2, top, 30, 3}, capitalized(Format::monthName(m))).size(6.5));
        for (int c = 0; c < 4; ++c) {
            const QString field = QString::fromLatin1(monthFields[c]) + u"_%1"_s.arg(m);
            add(ReportItem::field({rights[c] - 30, top, 30, 3}, field, ReportItem::Format::Money).size(6.5).align(Qt::AlignRight));
        }
        top += 3.3;
    }
    m_y += height + 2.0;
}

void Builder::responsible()
{
    title(u"8. Responsável pelas Informações"_s);
    add(ReportItem::rectangle({0, m_y, width, 10}));
    add(ReportItem::verticalLine(118, m_y, 10));
    add(ReportItem::verticalLine(143, m_y, 10));
    label(2, m_y + 0.6, u"Nome"_s);
    label(120, m_y + 0.6, u"Data"_s);
    label(145, m_y + 0.6, u"Assinatura"_s);
    add(ReportItem::field({2, m_y + 4.6, 114, 4}, u"Responsavel"_s).size(9));
    add(ReportItem::printedAt({120, m_y + 4.6, 22, 4}).size(9).withHook([](const ReportContext &c) -> QString {
        return Format::shortDate(c.printedAt().date());
    }));
    m_y += 12.0;
    add(ReportItem::text({0, m_y, width, 2.6}, u"Aprovado pela Instrução Normativa RFB nº 2.060, de 13 de dezembro de 2021."_s)
            .size(6));
}

} // namespace

Report build()
{
    Report r;
    r.setDocName(u"Comprovante de Rendimentos"_s);
    r.setOrientation(QPageLayout::Portrait);
    r.setMargins(QMarginsF(10, 10, 10, 10));
    r.setTextSearch(true);
    // A group per worker with a header of no height: the preview's outline lists them.
    r.setOutline(true);
    ReportGroup &worker = r.addGroup(u"Codigo"_s);
    worker.setOutlineText([](const ReportContext &c) { return c.value(u"Nome"_s).toString(); });
    worker.header().add(ReportItem::text({0, 0, 1, 1}, QString()));
    ReportBand &band = r.detail();
    // A statement fills the page: the next worker's starts a new one.
    band.setHeight(r.printableSize().height());
    Builder b(band);
    b.heading();
    b.payer();
    b.beneficiary();
    b.lines(u"3. Rendimentos Tributáveis, Deduções e Imposto sobre a Renda Retido na Fonte"_s,
            {{{u"01. Total dos rendimentos (inclusive férias)"_s}, u"Bruto"_s},
             {{u"02. Contribuição previdenciária oficial"_s}, u"INSS"_s},
             {{u"03. Contribuições a entidades de previdência complementar, pública ou privada, e a fundos de aposentadoria "
               "programada individual (Fapi)"_s, u"(preencher também o quadro 7)"_s}, {}},
             {{u"04. Pensão alimentícia (preencher também o quadro 7)"_s}, u"PensaoPaga"_s},
             {{u"05. Imposto sobre a renda retido na fonte"_s}, u"IRPF"_s}},
            u"Valores em reais"_s);
    b.lines(u"4. Rendimentos Isentos e Não Tributáveis"_s,
            {{{u"01. Parcela isenta dos proventos de aposentadoria, reserva remunerada, reforma e pensão (65 anos ou mais), "
               "exceto a parcela isenta"_s, u"do 13º (décimo terceiro) salário"_s}, {}},
             {{u"02. Parcela isenta do 13º (décimo terceiro) salário de aposentadoria, reserva remunerada, reforma e pensão "
               "(65 anos ou mais)"_s}, {}},
             {{u"03. Diárias e ajudas de custo"_s}, {}},
             {{u"04. Pensão e proventos de aposentadoria ou reforma por moléstia grave; proventos de aposentadoria ou "
               "reforma por acidente em serviço"_s}, {}},
             {{u"05. Lucros e dividendos, apurados a partir de 1996, pagos por pessoa jurídica (lucro real, presumido ou "
               "arbitrado)"_s}, {}},
             {{u"06. Valores pagos ao titular ou sócio da microempresa ou empresa de pequeno porte, exceto pro labore, "
               "aluguéis ou serviços prestados"_s}, {}},
             {{u"07. Indenizações por rescisão de contrato de trabalho, inclusive a título de PDV, e por acidente de trabalho"_s}, {}},
             {{u"08. Juros de mora recebidos, devidos pelo atraso no pagamento de remuneração por exercício de emprego, "
               "cargo ou função"_s}, {}},
             {{u"09. Outros (especificar)"_s}, {}}});
    b.lines(u"5. Rendimentos Sujeitos à Tributação Exclusiva (rendimento líquido)"_s,
            {{{u"01. 13º (décimo terceiro) salário"_s}, {}},
             {{u"02. Imposto sobre a renda retido na fonte sobre 13º (décimo terceiro) salário"_s}, {}},
             {{u"03. Outros"_s}, {}}});
    b.accumulated();
    b.complementary();
    b.responsible();
    return r;
}

Rows::Rows(const IncomeStatement::Payer &payer, const QString &responsible, int year,
           const QList<IncomeStatement::Worker> &workers)
    : m_payer(payer)
    , m_responsible(responsible)
    , m_year(year)
    , m_workers(workers)
{
    m_common = {{u"Ano"_s, year},
                {u"Exercicio"_s, year + 1},
                {u"CNPJ"_s, payer.cnpj},
                {u"Empresa_1"_s, payer.nome},
                {u"Responsavel"_s, responsible},
                {u"Natureza"_s, natureza}};
}

QVariant Rows::value(int row, const QString &field) const
{
    if (row < 0 || row >= m_workers.size())
        return {};
    const auto common = m_common.constFind(field);
    if (common != m_common.constEnd())
        return *common;
    return workerValue(m_workers.at(row), field);
}

QVariant Rows::workerValue(const IncomeStatement::Worker &w, const QString &field) const
{
    auto pick = [](const IncomeStatement::Figures &f, QStringView name) -> QVariant {
        if (name == u"Bruto")
            return QVariant::fromValue(f.bruto);
        if (name == u"INSS")
            return QVariant::fromValue(f.inss);
        if (name == u"PensaoPaga")
            return QVariant::fromValue(f.pensao);
        if (name == u"IRPF")
            return QVariant::fromValue(f.irpf);
        return {};
    };
    if (field == u"Nome")
        return w.nome;
    if (field == u"CPF")
        return w.cpf;
    if (field == u"Codigo")
        return w.codigo;
    const qsizetype underscore = field.indexOf(u'_');
    if (underscore < 0)
        return pick(w.total, field);
    bool ok = false;
    const int month = field.mid(underscore + 1).toInt(&ok);
    if (!ok || month < 1 || month > 12)
        return {};
    return pick(w.months[std::size_t(month - 1)], QStringView(field).left(underscore));
}

} // namespace IncomeStatementLayout
