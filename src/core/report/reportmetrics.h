#pragma once

#include <QFont>
#include <QString>

class QPaintDevice;

// Text measured in millimetres. Measuring happens against a 1200 dpi reference
// device with hinting off, so widths do not depend on the screen and match what
// the PDF and the printer draw.
class ReportMetrics
{
public:
    static QFont font(const QString &family, double pointSize, bool bold, bool italic);
    static double width(const QFont &font, const QString &text);
    static double ascent(const QFont &font);
    static double lineHeight(const QFont &font); // ascent + descent

    // The font to draw with on a device where one inch spans `dpi` pixels of the
    // painter's coordinates. Point sizes are scaled against the device's own
    // logical resolution, which Qt uses to turn points into pixels.
    static QFont forDevice(const QFont &font, const QPaintDevice *device, double dpi);

    // The part of `text` that fits in `width` mm: its start for left and centred
    // texts, its end for right-aligned ones (the edge they are anchored to).
    static QString fitted(const QFont &font, const QString &text, double width, bool keepEnd);
    // True when the text is certainly no wider than `width` mm, told without shaping
    // it; false says nothing.
    static bool surelyFits(const QFont &font, const QString &text, double width);

    static constexpr double referenceDpi = 1200;
};
