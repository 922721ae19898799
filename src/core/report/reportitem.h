#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>

#include <functional>

class ReportContext;

// One thing drawn in a band. Positions and sizes are millimetres from the band's
// top-left corner; font sizes are points. Built with the factories below and
// styled with the chained setters:
//   ReportItem::field({165.1, 0.5, 17.2, 3.5}, u"Bruto"_s, ReportItem::Format::Money)
//       .size(8).align(Qt::AlignRight)
class ReportItem
{
public:
    enum class Kind { Text, Line, Rectangle, Picture, CheckBox };
    // Where a text item's words come from.
    enum class Source { Fixed, Field, Sum, PrintedAt, PageOfPages };
    // Money: 1.234,56. Number: a stored number without a display format (2 ; 1,5).
    enum class Format { Plain, Money, ShortDate, LongDate, Mask, Number };
    // May replace the item's text; ReportContext::itemText() holds the text it would print.
    using TextHook = std::function<QString(const ReportContext &)>;

    // A fixed text in a box; what does not fit in the box's width is cut, nothing wraps.
    // Amounts, numbers and page numbers are never cut: their letters are narrowed.
    static ReportItem text(const QRectF &box, const QString &text);
    // A fixed text whose box takes the width of the text ("fits"), from topLeft.
    static ReportItem label(const QPointF &topLeft, const QString &text, double height = 0);
    // The current row's value of a field, formatted.
    static ReportItem field(const QRectF &box, const QString &field, Format format = Format::Plain);
    static ReportItem masked(const QRectF &box, const QString &field, const QString &mask);
    // A text made only by a hook (derived texts).
    static ReportItem computed(const QRectF &box, TextHook hook);
    // The sum of a money field over the rows the band covers: the group's rows in a
    // group footer (in its header only its first row: the rest is not read yet),
    // every row in the summary, the row itself in a detail.
    static ReportItem sum(const QRectF &box, const QString &field);
    // Date and time of printing, "dd/mm/yyyy - hh:mm".
    static ReportItem printedAt(const QRectF &box);
    // "Página 1 de 3".
    static ReportItem pageOfPages(const QRectF &box);

    // Lines are 0.75 pt solid black.
    static ReportItem line(const QPointF &from, const QPointF &to);
    static ReportItem horizontalLine(double y, double x, double length);
    static ReportItem verticalLine(double x, double y, double length);
    // Thin black outline, white fill, drawn beneath every text, line and picture.
    static ReportItem rectangle(const QRectF &box);
    // The image stretched into the box.
    static ReportItem picture(const QRectF &box, const QImage &image);
    // A square box, ticked when the field's text equals checkedValue.
    static ReportItem checkBox(const QRectF &box, const QString &field,
                               const QString &checkedValue = QStringLiteral("S"));

    ReportItem &size(double points) { pointSize = points; return *this; }
    ReportItem &bold(bool on = true) { isBold = on; return *this; }
    ReportItem &italic(bool on = true) { isItalic = on; return *this; }
    ReportItem &family(const QString &name) { fontFamily = name; return *this; }
    ReportItem &color(const QColor &c) { textColor = c; return *this; }
    // Left, right or centre (Qt::AlignLeft / AlignRight / AlignHCenter); texts sit at the box's top.
    ReportItem &align(Qt::Alignment a) { alignment = a; return *this; }
    ReportItem &format(Format f) { valueFormat = f; return *this; }
    ReportItem &withMask(const QString &m) { valueFormat = Format::Mask; mask = m; return *this; }
    // With QStringBuilder on, give a hook lambda an explicit "-> QString": a bare
    // concatenation would be returned as a builder pointing at dead temporaries.
    ReportItem &withHook(TextHook h) { hook = std::move(h); return *this; }
    // The box takes the width of its text, keeping the edge its alignment anchors
    // (left, right or centre), so nothing is cut ("fits").
    ReportItem &fit(bool on = true) { fitsText = on; return *this; }
    // A text wider than its box is printed whole: its size steps down to minPoints,
    // then its letters are narrowed until it fits (a description, a name).
    ReportItem &shrinkToFit(double minPoints = 7) { minPointSize = minPoints; return *this; }

    Kind kind = Kind::Text;
    Source source = Source::Fixed;
    QRectF box;     // mm; for lines the bounding box of `segment`
    QLineF segment; // mm, lines only
    QString content; // fixed texts
    QString fieldName;
    Format valueFormat = Format::Plain;
    QString mask;
    TextHook hook;
    QString fontFamily = QStringLiteral("Arial");
    double pointSize = 8;
    bool isBold = false;
    bool isItalic = false;
    QColor textColor = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool fitsText = false;
    double minPointSize = 0; // 0: a text wider than the box is cut
    QImage image;
    QString checkedValue;

    // Pen widths, in points.
    static constexpr double linePoints = 0.75;
    static constexpr double outlinePoints = 0.5;
};
