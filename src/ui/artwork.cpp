#include "ui/artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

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


QImage Artwork::background()
{
    QImage img(640, 420, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A receipt sheet with the product name, in soft colours so windows stand out.
    QRectF sheet(170, 30, 300, 360);
    p.setPen(QPen(QColor(200, 210, 200), 2));
    p.setBrush(QColor(250, 252, 250));
    p.drawRoundedRect(sheet, 8, 8);
    p.setPen(QPen(QColor(215, 225, 215), 3));
    for (int i = 0; i < 9; ++i)
        p.drawLine(QPointF(200, 110 + i * 28), QPointF(i % 3 == 2 ? 360 : 440, 110 + i * 28));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(44);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(120, 160, 120, 150));
    p.drawText(QRectF(0, 40, 640, 60), Qt::AlignCenter, QStringLiteral("TOLVERA"));
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRectF(0, 360, 640, 40), Qt::AlignCenter, QStringLiteral("Emissão e Controle de RPAs"));
    return img;
}

QImage Artwork::database()
{
    QImage img(52, 48, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF body(12, 8, 28, 34);
    QLinearGradient g(body.topLeft(), body.topRight());
    g.setColorAt(0, QColor(70, 110, 170));
    g.setColorAt(0.5, QColor(140, 180, 230));
    g.setColorAt(1, QColor(60, 95, 150));
    p.setPen(QPen(QColor(40, 60, 100), 1));
    p.setBrush(g);
    QPainterPath path;
    path.moveTo(body.left(), body.top() + 4);
    path.lineTo(body.left(), body.bottom() - 4);
    path.arcTo(QRectF(body.left(), body.bottom() - 8, body.width(), 8), 180, 180);
    path.lineTo(body.right(), body.top() + 4);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(170, 200, 240));
    p.drawEllipse(QRectF(body.left(), body.top(), body.width(), 8));
    p.setPen(QPen(QColor(220, 235, 255), 1));
    p.setBrush(Qt::NoBrush);
    for (int i = 1; i < 3; ++i)
        p.drawArc(QRectF(body.left(), body.top() + i * 10, body.width(), 8), 180 * 16, 180 * 16);
    return img;
}

QImage Artwork::banner()
{
    QImage img(180, 44, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 100, 60), 2));
    p.setBrush(QColor(230, 245, 232));
    p.drawRoundedRect(QRectF(2, 4, 176, 36), 8, 8);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(40, 100, 60));
    p.drawText(QRectF(2, 4, 176, 36), Qt::AlignCenter, QStringLiteral("TOLVERA"));
    return img;
}

QIcon Artwork::trayIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 100, 60));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("T"));
    return QIcon(QPixmap::fromImage(img));
}
