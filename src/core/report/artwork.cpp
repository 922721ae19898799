#include "core/report/artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace {

// The product mark: "TOLVERA" in white on a green box, a yellow rule under it.
// Report headers and the main window draw the same one at their own sizes.
// `textShare`: how much of the box height the name may take.
void drawMark(QPainter &p, const QRectF &box, double radius, double pen, const QString &name = u"TOLVERA"_s,
              double textShare = 0.5)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    fill.setColorAt(0, QColor(0x2e, 0x8b, 0x57));
    fill.setColorAt(1, QColor(0x14, 0x52, 0x30));
    p.setPen(QPen(QColor(0x0b, 0x33, 0x1d), pen));
    p.setBrush(fill);
    p.drawRoundedRect(box, radius, radius);

    const double margin = box.height() * 0.125;
    QFont font(u"Arial"_s);
    font.setBold(true);
    font.setPixelSize(100);
    const double byWidth = (box.width() - 2 * margin) / QFontMetricsF(font).horizontalAdvance(name);
    const double byHeight = box.height() * textShare / QFontMetricsF(font).height();
    font.setPixelSize(qMax(1, int(100 * qMin(byWidth, byHeight))));
    p.setFont(font);
    p.setPen(Qt::white);
    const QRectF text(box.left(), box.top() + margin, box.width(), box.height() * (textShare + 0.05));
    p.drawText(text, Qt::AlignCenter, name);
    const double bar = qMax(1.0, box.height() * 0.045);
    p.fillRect(QRectF(box.left() + box.width() * 0.16, text.bottom() + bar, box.width() * 0.68, bar),
               QColor(0xf5, 0xd0, 0x4c));
}

QImage markImage(int w, int h, double inset, double radius, double pen, const QString &name = u"TOLVERA"_s,
                 double textShare = 0.5)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    drawMark(p, QRectF(inset, inset, w - 2 * inset, h - 2 * inset), radius, pen, name, textShare);
    return img;
}

} // namespace

QImage Artwork::logo()
{
    static const QImage image = markImage(400, 320, 10, 48, 8);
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
    return markImage(180, 44, 2, 8, 2);
}

QImage Artwork::icon(int size)
{
    // The whole word would be a smudge at 16 pixels: the square keeps its first letter.
    return markImage(size, size, size / 32.0, size * 0.18, qMax(1.0, size / 32.0), u"T"_s, 0.6);
}

QList<int> Artwork::iconSizes()
{
    return {16, 22, 24, 32, 48, 64, 128, 256};
}

QIcon Artwork::trayIcon()
{
    QIcon all;
    for (int size : iconSizes())
        all.addPixmap(QPixmap::fromImage(icon(size)));
    return all;
}
