#include "reportlines.h"

#include <QMap>

namespace ReportLines {

QStringList detail(const ReportDocument &doc, QList<bool> *ticks)
{
    QStringList lines;
    QMap<int, QStringList> byBand;
    for (const ReportDocument::Page &page : doc.pages) {
        for (const ReportDocument::Item &item : page.items) {
            if (doc.bands.at(item.band).kind != ReportDocument::BandKind::Detail)
                continue;
            if (item.kind == ReportItem::Kind::CheckBox && ticks)
                ticks->append(item.checked);
            else if (item.kind == ReportItem::Kind::Text)
                byBand[item.band] << item.text;
        }
    }
    for (const QStringList &texts : std::as_const(byBand))
        lines << texts.join(u'|');
    return lines;
}

} // namespace ReportLines
