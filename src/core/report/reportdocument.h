#pragma once

#include "core/report/reportitem.h"

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QSizeF>

#include <functional>

// A report laid out into pages: every item placed on its page with its final text.
// Positions are millimetres from the paper's top-left corner. The renderers and the
// preview draw from this; nothing here reads data any more.
class ReportDocument
{
public:
    enum class BandKind { PageHeader, GroupHeader, Detail, GroupFooter, Summary };

    struct Item
    {
        ReportItem::Kind kind = ReportItem::Kind::Text;
        QRectF rect;      // mm on the paper; for texts the box the text is cut at
        QLineF line;      // mm on the paper, lines only
        QString text;     // as printed: after formats and hooks, cut to the box
        QString fullText; // before the cut
        QFont font;       // point size in points
        double hscale = 1; // the letters' width, 1 as the font has them
        QColor color;
        Qt::Alignment alignment = Qt::AlignLeft;
        QImage image;
        bool checked = false;
        int band = -1; // index into bands()
    };

    struct Band
    {
        BandKind kind = BandKind::Detail;
        int group = -1; // level of the group for group headers and footers, 0 the outermost
        int firstRow = -1;
        int lastRow = -1;
        int page = 0;   // 0-based
        double top = 0; // mm on the paper
        double height = 0;
    };

    struct OutlineNode
    {
        QString text;
        int level = 0;
        int page = 0; // 0-based
        double top = 0;
    };

    // A found text: page, item on the page, characters within the item's text.
    struct Match
    {
        int page = -1;
        int item = -1;
        int start = 0;
        int length = 0;
        bool isValid() const { return page >= 0; }
        bool operator==(const Match &) const = default;
    };

    struct Page
    {
        QList<Item> items;
    };

    QString docName;  // the print job's name
    QString title;    // the report's own title; empty: the job's name
    QString fileName; // offered when saving, without extension; empty: docName
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF paperSize{210, 297}; // mm, as the paper lies
    QMarginsF margins;          // mm
    bool textSearch = false;    // the preview offers text search
    bool outlineAvailable = false; // the preview offers the outline of groups
    QList<Page> pages;
    QList<Band> bands;
    QList<OutlineNode> outline;

    int pageCount() const { return int(pages.size()); }
    // Adds a page laid out on its own, whose items' `band` index `pageBands`.
    void appendPage(QList<Item> items, const QList<Band> &pageBands);
    QString shownTitle() const { return title.isEmpty() ? docName : title; }
    QPageLayout pageLayout() const; // A4 without margins: items carry the margins

    // The next occurrence of `text` (case-insensitive) after `after`, in page and
    // item order; from the beginning when `after` is not valid. Invalid when none.
    Match find(const QString &text, const Match &after) const;
    Match find(const QString &text) const { return find(text, Match()); }
    // The same over pages given one at a time by itemsOf(page).
    static Match find(const QString &text, const Match &after, int pageCount,
                      const std::function<QList<Item>(int)> &itemsOf);
    // Where a match stands on its page, in mm.
    QRectF matchRect(const Match &match) const;
    static QRectF matchRect(const Match &match, const QList<Item> &pageItems);
    // The x (mm) where an item's text starts, after its alignment.
    static double textLeft(const Item &item);
    // The width (mm) of a part of an item's text as printed.
    static double textWidth(const Item &item, const QString &part);
};
