#include "core/esocial/esocialsummary.h"

#include "core/report/maprowsource.h"
#include "core/report/report.h"
#include "core/report/reportrenderer.h"
#include "core/reports/pageheader.h"
#include "core/text/format.h"

using namespace Qt::StringLiterals;

namespace ESocialSummary {

namespace {

struct Column
{
    QString heading, field;
    double left, width;
    bool money;
};

const QList<Column> columns = {
    {u"Autônomo"_s, u"Nome"_s, 0.0, 80.0, false},         {u"CPF"_s, u"CPF"_s, 82.0, 30.0, false},
    {u"Recibos"_s, u"Recibos"_s, 113.0, 12.0, false},      {u"Bruto"_s, u"Bruto"_s, 126.0, 20.0, true},
    {u"INSS"_s, u"INSS"_s, 147.0, 18.0, true},             {u"IRRF"_s, u"IRRF"_s, 166.0, 18.0, true},
};

Report layout(const QString &title)
{
    Report r;
    r.setDocName(title);
    QList<PageHeader::Column> headings;
    for (const Column &c : columns)
        headings.append({c.heading, c.left, c.width, c.money});
    PageHeader::portrait(r, title, headings);
    ReportBand &detail = r.detail();
    detail.setHeight(4.5);
    ReportBand &summary = r.summary();
    summary.setHeight(7.0);
    summary.add(ReportItem::horizontalLine(1.0, 0, 185));
    summary.add(ReportItem::text({0.0, 2.0, 40.0, 3.5}, u"Totais do mês"_s));
    for (const Column &c : columns) {
        const QRectF box{c.left, 0.5, c.width, 3.5};
        if (c.field == u"CPF"_s)
            detail.add(ReportItem::masked(box, c.field, Format::cpfMask));
        else if (!c.money)
            detail.add(ReportItem::field(box, c.field));
        else {
            detail.add(ReportItem::field(box, c.field, ReportItem::Format::Money).align(Qt::AlignRight));
            summary.add(ReportItem::sum({c.left, 2.0, c.width, 3.5}, c.field).align(Qt::AlignRight));
        }
    }
    return r;
}

} // namespace

bool write(const QString &path, const ESocialOrganization &organization, const QString &period,
           const QList<const ESocialWorker *> &workers, QString *error)
{
    MapRowSource rows;
    for (const ESocialWorker *w : workers) {
        rows.append({{u"Nome"_s, w->nome},
                     {u"CPF"_s, w->cpf},
                     {u"Recibos"_s, QString::number(w->receipts.size())},
                     {u"Bruto"_s, QVariant::fromValue(w->total(&ESocialReceipt::bruto))},
                     {u"INSS"_s, QVariant::fromValue(w->total(&ESocialReceipt::inss))},
                     {u"IRRF"_s, QVariant::fromValue(w->total(&ESocialReceipt::irrf))}});
    }
    const QString title = u"eSocial %1/%2 — %3 (CNPJ %4)"_s.arg(period.mid(5), period.left(4), organization.nome,
                                                               organization.cnpj);
    return ReportRenderer(layout(title).run(rows)).writePdf(path, error);
}

} // namespace ESocialSummary
