/*
 * Holds a laid-out report's pages and bands, and finds text in them. Each page is appended with
 * its own band list, and its indexes are renumbered into the document's single list. Search walks
 * pages and items in order. Each match is then measured through the item's font, horizontal scale
 * and alignment, giving a rectangle in millimetres for the preview to mark.
 */
#include "core/report/reportdocument.h"

#include "core/report/reportmetrics.h"

QPageLayout ReportDocument::pageLayout() const
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

void ReportDocument::appendPage(QList<Item> items, const QList<Band> &pageBands)
{
    // A page numbers its bands from 0. Shifting them by the bands already held makes them index
    // the shared list: with 10 bands before it, a page's band 2 becomes 12.
    const int offset = int(bands.size());
    for (Item &item : items) {
        // An item with band -1 belongs to no band and keeps -1.
        if (item.band >= 0)
            item.band += offset;
    }
    bands.append(pageBands);
    pages.append({std::move(items)});
}

ReportDocument::Match ReportDocument::find(const QString &text, const Match &after) const
{
    return find(text, after, pageCount(), [this](int page) { return pages.at(page).items; });
}

ReportDocument::Match ReportDocument::find(const QString &text, const Match &after, int pageCount,
                                           const std::function<QList<Item>(int)> &itemsOf)
{
    if (text.isEmpty())
        return {};
    int page = after.isValid() ? after.page : 0;
    int item = after.isValid() ? after.item : 0;
    // The search resumes one character after the previous match's start, so overlapping
    // occurrences are found too.
    qsizetype from = after.isValid() ? after.start + 1 : 0;
    // Moving on to the next item or page resets the starting character, and a new page also starts
    // again at item 0.
    for (; page < pageCount; ++page, item = 0, from = 0) {
        const QList<Item> items = itemsOf(page);
        for (; item < items.size(); ++item, from = 0) {
            const Item &it = items.at(item);
            // Only text items are searched; lines, rectangles, pictures and check boxes have no
            // text to match.
            if (it.kind != ReportItem::Kind::Text)
                continue;
            const qsizetype at = it.text.indexOf(text, from, Qt::CaseInsensitive);
            if (at >= 0)
                return {page, item, int(at), int(text.size())};
        }
    }
    return {};
}

double ReportDocument::textWidth(const Item &item, const QString &part)
{
    return ReportMetrics::width(item.font, part) * item.hscale;
}

double ReportDocument::textLeft(const Item &item)
{
    // Right-aligned text ends at the box's right edge. Centred text starts half the spare width
    // in: a 20 mm text in a 30 mm box starts 5 mm from the left edge.
    if (item.alignment & (Qt::AlignRight | Qt::AlignHCenter)) {
        const double w = textWidth(item, item.text);
        return item.alignment & Qt::AlignRight ? item.rect.right() - w
                                               : item.rect.left() + (item.rect.width() - w) / 2;
    }
    return item.rect.left();
}

QRectF ReportDocument::matchRect(const Match &match) const
{
    if (!match.isValid() || match.page >= pages.size())
        return {};
    return matchRect(match, pages.at(match.page).items);
}

QRectF ReportDocument::matchRect(const Match &match, const QList<Item> &pageItems)
{
    if (!match.isValid() || match.item >= pageItems.size())
        return {};
    const Item &it = pageItems.at(match.item);
    // The match starts at the text's left plus the printed width of the characters before it, and
    // it is one line of the item's font high.
    const double x = textLeft(it) + textWidth(it, it.text.left(match.start));
    const double w = textWidth(it, it.text.mid(match.start, match.length));
    return QRectF(x, it.rect.top(), w, ReportMetrics::lineHeight(it.font));
}
