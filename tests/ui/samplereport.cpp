#include "samplereport.h"

#include "ui/artwork.h"
#include "ui/format.h"

#include <QDate>

using namespace Qt::StringLiterals;

Report SampleReport::byWorker()
{
    Report r;
    r.setDocName(u"Report"_s);
    r.setOrientation(QPageLayout::Landscape);
    r.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.setTextSearch(true);
    r.setOutline(true);

    struct Column
    {
        QString heading, field;
        double left, width;
        bool money;
    };
    const QList<Column> columns{
        {u"Data"_s, u"Data"_s, 2.1, 17.2, false},
        {u"Prestação de Serviço"_s, u"Servico"_s, 22.5, 116.7, false},
        {u"Projeto"_s, u"Projeto"_s, 141.6, 22.5, false},
        {u"Valor Bruto"_s, u"Bruto"_s, 165.1, 17.2, true},
        {u"I.S.S."_s, u"ISS"_s, 185.2, 14.3, true},
        {u"Valor Líquido"_s, u"Liquido"_s, 220.7, 17.2, true},
    };

    ReportBand &header = r.pageHeader();
    header.setHeight(27.3);
    header.add(ReportItem::picture({269.9, 0.3, 9.8, 7.9}, Artwork::logo()));
    header.add(ReportItem::text({1.3, 1.1, 85.2, 4.2}, u"TOLVERA - Sistema de Controle e Emissão de RPAs"_s).size(10).bold().fit());
    header.add(ReportItem::text({1.3, 7.4, 85.2, 4.2}, u"Relação de Recibos Emitidos por Autonomo"_s).size(10).bold().fit());
    header.add(ReportItem::text({1.3, 13.8, 85.2, 4.2}, u"Período de 01/05/2013 A 31/05/2013"_s).size(10).bold().fit());
    header.add(ReportItem::printedAt({255.1, 9.3, 25.1, 3.7}));
    header.add(ReportItem::pageOfPages({254.0, 13.8, 26.2, 3.7}).align(Qt::AlignRight));
    header.add(ReportItem::horizontalLine(20.4, 0, 279.9));
    header.add(ReportItem::horizontalLine(24.9, 0, 279.9));

    ReportGroup &group = r.addGroup(u"Nome"_s);
    group.header().setHeight(7.4);
    group.header().add(ReportItem::field({1.6, 1.1, 99.5, 4.0}, u"Nome"_s).size(9).bold());
    group.header().add(ReportItem::masked({117.2, 1.1, 33.6, 4.0}, u"CPF"_s, Format::cpfMask).size(9).bold());
    group.header().add(ReportItem::horizontalLine(6.1, 0, 279.9));
    group.footer().setHeight(6.9);
    group.footer().add(ReportItem::horizontalLine(1.1, 0, 279.9));
    group.footer().add(ReportItem::text({141.6, 2.1, 22.0, 3.5}, u"Totais Autonomo"_s));

    ReportBand &detail = r.detail();
    detail.setHeight(4.5);
    ReportBand &summary = r.summary();
    summary.setHeight(8.7);
    summary.add(ReportItem::horizontalLine(1.3, 0, 279.9));
    summary.add(ReportItem::horizontalLine(5.6, 0, 279.9));
    summary.add(ReportItem::text({0.0, 2.1, 16.3, 3.5}, u"Totais Gerais"_s).align(Qt::AlignRight).fit());

    for (const Column &c : columns) {
        const Qt::Alignment align = c.money ? Qt::AlignRight : Qt::AlignLeft;
        header.add(ReportItem::text({c.left, 21.2, c.width, 3.5}, c.heading).align(align));
        if (!c.money) {
            detail.add(ReportItem::field({c.left, 0.5, c.width, 3.5}, c.field));
            continue;
        }
        detail.add(ReportItem::field({c.left, 0.5, c.width, 3.5}, c.field, ReportItem::Format::Money).align(align));
        group.footer().add(ReportItem::sum({c.left, 2.1, c.width, 3.5}, c.field).align(align));
        summary.add(ReportItem::sum({c.left, 1.9, c.width, 3.5}, c.field).align(align));
    }
    return r;
}

QString SampleReport::workerName(int group)
{
    return u"AUTONOMO %1"_s.arg(group + 1, 2, 10, QLatin1Char('0'));
}

QList<QVariantMap> SampleReport::rows(const QList<int> &groupSizes)
{
    QList<QVariantMap> out;
    int number = 0;
    for (int g = 0; g < groupSizes.size(); ++g) {
        for (int i = 0; i < groupSizes.at(g); ++i) {
            ++number;
            out.append({{u"Nome"_s, workerName(g)},
                        {u"CPF"_s, u"1234567890%1"_s.arg(g % 10)},
                        {u"Data"_s, QDate(2013, 5, 1).addDays(i % 31)},
                        {u"Servico"_s, u"Serviço de consultoria nº %1"_s.arg(number)},
                        {u"Projeto"_s, u"P%1"_s.arg(g + 1)},
                        {u"Bruto"_s, 1000.0},
                        {u"ISS"_s, 50.0},
                        {u"Liquido"_s, 950.0}});
        }
    }
    return out;
}
