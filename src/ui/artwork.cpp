#include "ui/artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

QImage Artwork::logo()
{
    static const QImage image = [] {
        constexpr int w = 400, h = 320;
        QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);

        const QRectF box(10, 10, w - 20, h - 20);
        QLinearGradient fill(box.topLeft(), box.bottomLeft());
        fill.setColorAt(0, QColor(0x2e, 0x8b, 0x57));
        fill.setColorAt(1, QColor(0x14, 0x52, 0x30));
        p.setPen(QPen(QColor(0x0b, 0x33, 0x1d), 8));
        p.setBrush(fill);
        p.drawRoundedRect(box, 48, 48);

        // The word across the box, with a thin bar under it like a receipt's rule.
        QFont font(u"Arial"_s);
        font.setBold(true);
        font.setPixelSize(100);
        const double fits = (box.width() - 50) / QFontMetricsF(font).horizontalAdvance(u"TOLVERA"_s);
        font.setPixelSize(int(100 * fits));
        p.setFont(font);
        p.setPen(Qt::white);
        const QRectF text(box.left(), box.top() + 40, box.width(), box.height() * 0.55);
        p.drawText(text, Qt::AlignCenter, u"TOLVERA"_s);
        p.fillRect(QRectF(box.left() + 60, text.bottom() + 12, box.width() - 120, 14), QColor(0xf5, 0xd0, 0x4c));
        p.end();
        return img;
    }();
    return image;
}
