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
// thousands of times.
const QFontMetricsF &metrics(const QFont &font)
{
    static QHash<QString, QFontMetricsF> cache;
    const QString key = font.key();
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, QFontMetricsF(font, reference()));
    return *it;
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

QString ReportMetrics::fitted(const QFont &font, const QString &text, double width, bool keepEnd)
{
    constexpr double slack = 1e-6;
    if (ReportMetrics::width(font, text) <= width + slack)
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
