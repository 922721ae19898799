/*
 * Factories that each set an item's kind, source and box, leaving font, colour and alignment at
 * their defaults for the chained setters to change.
 */
#include "core/report/reportitem.h"

ReportItem ReportItem::text(const QRectF &box, const QString &text)
{
    ReportItem i;
    i.box = box;
    i.content = text;
    return i;
}

ReportItem ReportItem::label(const QPointF &topLeft, const QString &text, double height)
{
    ReportItem i;
    // The box starts with zero width; because fitsText is set, the layout widens it to the text.
    i.box = QRectF(topLeft, QSizeF(0, height));
    i.content = text;
    i.fitsText = true;
    return i;
}

ReportItem ReportItem::field(const QRectF &box, const QString &field, Format format)
{
    ReportItem i;
    i.box = box;
    i.source = Source::Field;
    i.fieldName = field;
    i.valueFormat = format;
    return i;
}

ReportItem ReportItem::masked(const QRectF &box, const QString &field, const QString &mask)
{
    // This is a plain field item whose format is switched to Mask with the given mask.
    return ReportItem::field(box, field).withMask(mask);
}

ReportItem ReportItem::computed(const QRectF &box, TextHook hook)
{
    ReportItem i;
    i.box = box;
    // The source stays Fixed with empty content, so the hook gets an empty itemText and supplies
    // the whole text.
    i.hook = std::move(hook);
    return i;
}

ReportItem ReportItem::sum(const QRectF &box, const QString &field)
{
    ReportItem i;
    i.box = box;
    i.source = Source::Sum;
    i.fieldName = field;
    // Sums default to money formatting, which also makes the layout narrow them rather than cut
    // them.
    i.valueFormat = Format::Money;
    return i;
}

ReportItem ReportItem::printedAt(const QRectF &box)
{
    ReportItem i;
    i.box = box;
    i.source = Source::PrintedAt;
    return i;
}

ReportItem ReportItem::pageOfPages(const QRectF &box)
{
    ReportItem i;
    i.box = box;
    i.source = Source::PageOfPages;
    return i;
}

ReportItem ReportItem::line(const QPointF &from, const QPointF &to)
{
    ReportItem i;
    i.kind = Kind::Line;
    i.segment = QLineF(from, to);
    // The box is normalized, so a line drawn leftwards still gets a positive size: from (10,5) to
    // (2,5) the box starts at x 2 and is 8 wide.
    i.box = QRectF(from, to).normalized();
    return i;
}

ReportItem ReportItem::horizontalLine(double y, double x, double length)
{
    return line(QPointF(x, y), QPointF(x + length, y));
}

ReportItem ReportItem::verticalLine(double x, double y, double length)
{
    return line(QPointF(x, y), QPointF(x, y + length));
}

ReportItem ReportItem::rectangle(const QRectF &box)
{
    ReportItem i;
    i.kind = Kind::Rectangle;
    i.box = box;
    return i;
}

ReportItem ReportItem::picture(const QRectF &box, const QImage &image)
{
    ReportItem i;
    i.kind = Kind::Picture;
    i.box = box;
    i.image = image;
    return i;
}

ReportItem ReportItem::checkBox(const QRectF &box, const QString &field, const QString &checkedValue)
{
    ReportItem i;
    i.kind = Kind::CheckBox;
    i.box = box;
    i.source = Source::Field;
    i.fieldName = field;
    // The check box reads the field as a text item would; the layout ticks it when that text,
    // after any hook, equals checkedValue exactly.
    i.checkedValue = checkedValue;
    return i;
}
