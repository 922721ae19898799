#include "core/report/reportmetrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPaintDevice>

namespace {

const QPaintDevice *reference()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        const int dpm = qRound(ReportMetrics::referenceDpi / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &image;
}

// Building metrics resolves the font each time; reports measure the same few fonts
// hundreds of thousands of times. Keyed by the font itself: hashing its request is
// far cheaper than building its key text.
struct Measure
{
    QFontMetricsF metrics;
    QHash<char16_t, double> advances; // pixels, one character alone
};

Measure &measure(const QFont &font)
{
    static QHash<QFont, Measure> cache;
    auto it = cache.find(font);
    if (it == cache.end())
        it = cache.insert(font, Measure{QFontMetricsF(font, reference()), {}});
    return *it;
}

const QFontMetricsF &metrics(const QFont &font)
{
    return measure(font).metrics;
}

constexpr double mmPerPixel = 25.4 / ReportMetrics::referenceDpi;

} // namespace

QFont ReportMetrics::font(const QString &family, double pointSize, bool bold, bool italic)
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

double ReportMetrics::width(const QFont &font, const QString &text)
{
    return metrics(font).horizontalAdvance(text) * mmPerPixel;
}

double ReportMetrics::ascent(const QFont &font)
{
    return metrics(font).ascent() * mmPerPixel;
}

double ReportMetrics::lineHeight(const QFont &font)
{
    const QFontMetricsF &m = metrics(font);
    return (m.ascent() + m.descent()) * mmPerPixel;
}

QFont ReportMetrics::forDevice(const QFont &font, const QPaintDevice *device, double dpi)
{
    QFont f = font;
    f.setPointSizeF(font.pointSizeF() * dpi / device->logicalDpiY());
    return f;
}

bool ReportMetrics::surelyFits(const QFont &font, const QString &text, double width)
{
    // The characters' own advances, with room for kerning that would widen a pair:
    // shaping a text costs far more than adding up its letters.
    Measure &m = measure(font);
    double sum = 0;
    for (const QChar c : text) {
        auto it = m.advances.constFind(c.unicode());
        if (it == m.advances.constEnd())
            it = m.advances.insert(c.unicode(), m.metrics.horizontalAdvance(c));
        sum += *it;
    }
    return sum * mmPerPixel * 1.02 + 0.05 <= width;
}

QString ReportMetrics::fitted(const QFont &font, const QString &text, double width, bool keepEnd)
{
    constexpr double slack = 1e-6;
    if (surelyFits(font, text, width) || ReportMetrics::width(font, text) <= width + slack)
        return text;
    // The longest part that fits; widths grow with length, so halve the range.
    qsizetype low = 0, high = text.size();
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        const QString part = keepEnd ? text.right(mid) : text.left(mid);
        if (ReportMetrics::width(font, part) <= width + slack)
            low = mid;
        else
            high = mid - 1;
    }
    return keepEnd ? text.right(low) : text.left(low);
}
