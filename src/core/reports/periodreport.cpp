#include "core/reports/periodreport.h"

#include "core/reports/pageheader.h"
#include "core/text/format.h"

using namespace Qt::StringLiterals;

namespace {

struct Column
{
    QString heading, field;
    double left, width;
    bool money;
    double headingShift = 0; // the heading's right edge past the values'
};

struct Layout
{
    QList<Column> columns;
    QString groupField;   // what a group breaks on
    QString groupName;    // what the group is called in its heading and the outline
    QString footerCaption;
    double footerCaptionLeft;
    double totalsShift; // the grand totals stand a little right of the column values
    double titleWidth;
};

Layout layoutOf(PeriodReport::Kind kind)
{
    switch (kind) {
    case PeriodReport::Kind::Worker:
        return {{{u"Data"_s, u"Data"_s, 2.1, 17.2, false},
                 {u"Prestação de Serviço"_s, u"Servico"_s, 22.5, 116.7, false},
                 {u"Projeto"_s, u"Projeto"_s, 141.6, 22.5, false},
                 {u"Valor Bruto"_s, u"Bruto"_s, 165.1, 17.2, true},
                 {u"I.S.S."_s, u"ISS"_s, 185.2, 14.3, true},
                 {u"I.R.P.F"_s, u"IRPF"_s, 201.1, 14.6, true},
                 {u"Valor Líquido"_s, u"Liquido"_s, 220.7, 17.2, true},
                 {u"INSS A Rec."_s, u"INSS"_s, 242.9, 14.3, true},
                 {u"INSS Empresa"_s, u"INSSEmpresa"_s, 263.5, 14.3, true}},
                u"Autonomo"_s, u"Nome"_s, u"Totais Autonomo"_s, 141.6, 0.0, 85.2};
    case PeriodReport::Kind::Organization:
        return {{{u"Data"_s, u"Data"_s, 2.1, 17.2, false},
                 {u"Prestação de Serviço"_s, u"Servico"_s, 22.5, 127.0, false},
                 {u"Projeto"_s, u"Projeto"_s, 153.2, 22.5, false},
                 {u"Valor Bruto"_s, u"Bruto"_s, 180.4, 17.2, true},
                 {u"I.S.S."_s, u"ISS"_s, 199.8, 17.2, true},
                 {u"I.R.P.F"_s, u"IRPF"_s, 219.1, 17.2, true},
                 {u"Valor Líquido"_s, u"Liquido"_s, 239.2, 17.2, true},
                 {u"INSS A Rec."_s, u"INSS"_s, 261.4, 17.2, true}},
                u"Empresa"_s, u"Empresa_1"_s, u"Totais Org/Empresa"_s, 153.5, 0.2, 98.7};
    case PeriodReport::Kind::Project:
        break;
    }
    return {{{u"Data"_s, u"Data"_s, 2.1, 17.2, false},
             {u"Autonomo / Prestação de Serviço"_s, QString(), 22.5, 136.5, false},
             {u"Valor Bruto"_s, u"Bruto"_s, 161.7, 17.2, true},
             {u"I.S.S."_s, u"ISS"_s, 181.0, 17.2, true},
             {u"I.R.P.F"_s, u"IRPF"_s, 200.3, 17.2, true},
             {u"Valor Líquido"_s, u"Liquido"_s, 220.4, 17.2, true},
             {u"INSS A Rec."_s, u"INSS"_s, 239.7, 17.2, true},
             {u"INSS Empresa"_s, u"INSSEmpresa"_s, 259.3, 17.2, true, 2.5}},
            u"Projeto"_s, u"Projeto"_s, u"Totais Projeto"_s, 141.6, 0.2, 85.2};
}

} // namespace

QString PeriodReport::title(Kind kind)
{
    switch (kind) {
    case Kind::Worker:
        return u"Relação de Recibos Emitidos por Autonomo"_s;
    case Kind::Organization:
        return u"Relação de Recibos Emitidos por Organização/Empresa"_s;
    case Kind::Project:
        break;
    }
    return u"Relação de Recibos Emitidos por Projetos"_s;
}

QString PeriodReport::periodLine(const QString &from, const QString &to)
{
    return u"Período de "_s + from + u" A "_s + to;
}

std::optional<PeriodReport::Kind> PeriodReport::kindFromName(const QString &name)
{
    const QString n = name.trimmed().toLower();
    if (n == u"autonomo"_s || n == u"autônomo"_s)
        return Kind::Worker;
    if (n == u"organizacao"_s || n == u"organização"_s || n == u"empresa"_s)
        return Kind::Organization;
    if (n == u"projeto"_s)
        return Kind::Project;
    return std::nullopt;
}

Report PeriodReport::build(Kind kind, const QString &periodLine)
{
    const Layout layout = layoutOf(kind);
    Report r;
    r.setDocName(u"Report"_s);
    r.setTitle(title(kind));
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.setTextSearch(true);
    r.setOutline(true);

    QList<PageHeader::Column> headings;
    for (const Column &c : layout.columns)
        headings.append({c.heading, c.left, c.width + c.headingShift, c.money});
    PageHeader::landscape(r, title(kind), layout.titleWidth, periodLine, headings);

    // Workers and organizations group by code: two of the same name are two groups,
    // each under its own document number and with its own total.
    ReportGroup &group = r.addGroup(layout.groupField);
    group.setOutlineText([name = layout.groupName, kind](const ReportContext &ctx) {
        const QString text = ctx.value(name).toString();
        return text.isEmpty() && kind == Kind::Project ? u"(sem projeto)"_s : text;
    });
    ReportBand &gh = group.header();
    gh.setHeight(7.4);
    switch (kind) {
    case Kind::Worker:
        gh.add(ReportItem::field({1.6, 1.1, 99.5, 4.0}, u"Nome"_s).size(9).bold());
        gh.add(ReportItem::masked({117.2, 1.1, 33.6, 4.0}, u"CPF"_s, Format::cpfMask).size(9).bold());
        // The enrolment number as the receipt prints it, on the name's line.
        gh.add(ReportItem::masked({164.6, 1.1, 42.3, 4.0}, u"INSS_1"_s, Format::inssMask).size(9).bold());
        break;
    case Kind::Organization:
        gh.add(ReportItem::field({1.6, 1.1, 99.5, 4.0}, u"Empresa_1"_s).size(9).bold());
        gh.add(ReportItem::masked({117.2, 1.1, 35.5, 4.0}, u"CNPJ"_s, Format::cnpjMask).size(9).bold());
        break;
    case Kind::Project:
        gh.add(ReportItem::field({2.1, 1.3, 36.2, 4.0}, u"Projeto"_s).size(9).bold());
        break;
    }
    gh.add(ReportItem::horizontalLine(6.1, 0, 279.9));

    ReportBand &gf = group.footer();
    gf.setHeight(6.9);
    gf.add(ReportItem::horizontalLine(1.1, 0, 279.9));
    gf.add(ReportItem::text({layout.footerCaptionLeft, 2.1, 22.0, 3.5}, layout.footerCaption).fit());

    ReportBand &detail = r.detail();
    detail.setHeight(4.5);
    ReportBand &summary = r.summary();
    summary.setHeight(8.7);
    summary.add(ReportItem::horizontalLine(1.3, 0, 279.9));
    summary.add(ReportItem::horizontalLine(5.6, 0, 279.9));
    summary.add(ReportItem::text({0.0, 2.1, 16.3, 3.5}, u"Totais Gerais"_s).align(Qt::AlignRight).fit());

    for (const Column &c : layout.columns) {
        const QRectF box{c.left, 0.5, c.width, 3.5};
        if (c.field.isEmpty()) {
            detail.add(ReportItem::computed(box, [](const ReportContext &ctx) -> QString {
                return ctx.value(u"Nome"_s).toString() + u" / "_s + ctx.value(u"Servico"_s).toString();
            }));
            continue;
        }
        if (!c.money) {
            detail.add(ReportItem::field(box, c.field));
            continue;
        }
        detail.add(ReportItem::field(box, c.field, ReportItem::Format::Money).align(Qt::AlignRight));
        gf.add(ReportItem::sum({c.left, 2.1, c.width, 3.5}, c.field).align(Qt::AlignRight));
        summary.add(ReportItem::sum({c.left + layout.totalsShift, 1.9, c.width, 3.5}, c.field).align(Qt::AlignRight));
    }
    return r;
}
