#include "core/reports/pageheader.h"

#include "core/report/artwork.h"

using namespace Qt::StringLiterals;

QString PageHeader::productLine()
{
    return u"TOLVERA - Sistema de Controle e Emissão de RPAs"_s;
}

void PageHeader::portrait(Report &report, const QString &title, const QList<Column> &columns)
{
    ReportBand &h = report.pageHeader();
    h.setHeight(27.3);
    // Labels size themselves to their text, so the bold lines are never cut.
    h.add(ReportItem::text({1.3, 1.1, 85.2, 4.2}, productLine()).size(10).bold().fit());
    h.add(ReportItem::text({1.3, 7.4, 85.2, 4.2}, title).size(10).bold().fit());
    h.add(ReportItem::picture({173.6, 1.3, 9.8, 7.9}, Artwork::logo()));
    h.add(ReportItem::printedAt({158.8, 10.3, 26.0, 3.7}).size(8).fit());
    h.add(ReportItem::pageOfPages({157.7, 14.8, 26.2, 3.7}).size(8).align(Qt::AlignRight));
    h.add(ReportItem::horizontalLine(20.4, 0, 185));
    for (const Column &c : columns) {
        // A heading over amounts ends where they end.
        if (c.right)
            h.add(ReportItem::text({c.left, 21.4, c.width, 3.5}, c.title).size(8).align(Qt::AlignRight).fit());
        else
            h.add(ReportItem::label({c.left, 21.4}, c.title, 3.5).size(8));
    }
    h.add(ReportItem::horizontalLine(25.4, 0.3, 185));
}

void PageHeader::landscape(Report &report, const QString &title, double titleWidth, const QString &subtitle,
                           const QList<Column> &columns)
{
    ReportBand &h = report.pageHeader();
    h.setHeight(27.3);
    h.add(ReportItem::picture({269.9, 0.3, 9.8, 7.9}, Artwork::logo()));
    h.add(ReportItem::text({1.3, 1.1, 85.2, 4.2}, productLine()).size(10).bold().fit());
    h.add(ReportItem::text({1.3, 7.4, titleWidth, 4.2}, title).size(10).bold().fit());
    if (!subtitle.isEmpty())
        h.add(ReportItem::text({1.3, 13.8, 85.2, 4.2}, subtitle).size(10).bold().fit());
    h.add(ReportItem::printedAt({255.1, 9.3, 25.1, 3.7}));
    h.add(ReportItem::pageOfPages({254.0, 13.8, 26.2, 3.7}).align(Qt::AlignRight));
    h.add(ReportItem::horizontalLine(20.4, 0, 279.9));
    h.add(ReportItem::horizontalLine(24.9, 0, 279.9));
    for (const Column &c : columns)
        h.add(ReportItem::text({c.left, 21.2, c.width, 3.5}, c.title).align(c.right ? Qt::AlignRight : Qt::AlignLeft).fit(c.right));
}
