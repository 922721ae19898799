#include "gui/controls/toolicons.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace ToolIcons {
namespace {

QIcon draw(const std::function<void(QPainter &)> &paint)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pm);
}

} // namespace

QIcon include()
{
    return draw([](QPainter &p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 150, 60));
        p.drawRect(8, 3, 4, 14);
        p.drawRect(3, 8, 14, 4);
    });
}

QIcon alter()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(240, 200, 60));
        QPolygonF pencil({QPointF(4, 16), QPointF(5, 12), QPointF(14, 3), QPointF(17, 6), QPointF(8, 15)});
        p.drawPolygon(pencil);
    });
}

QIcon remove()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(200, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(5, 5, 15, 15);
        p.drawLine(15, 5, 5, 15);
    });
}

QIcon abandon()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(40, 80, 160), 2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(5, 5, 11, 10), 90 * 16, -250 * 16);
        p.setBrush(QColor(40, 80, 160));
        p.drawPolygon(QPolygonF({QPointF(3, 6), QPointF(9, 2), QPointF(9, 10)}));
    });
}

QIcon save()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(30, 50, 90), 1));
        p.setBrush(QColor(60, 100, 170));
        p.drawRect(3, 3, 14, 14);
        p.setBrush(Qt::white);
        p.drawRect(6, 3, 8, 5);
        p.setBrush(QColor(200, 210, 230));
        p.drawRect(5, 11, 10, 6);
    });
}

QIcon print()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(6, 2, 8, 6);
        p.setBrush(QColor(150, 150, 150));
        p.drawRect(2, 8, 16, 7);
        p.setBrush(Qt::white);
        p.drawRect(6, 12, 8, 6);
    });
}

QIcon filter()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(QColor(120, 170, 220));
        p.drawPolygon(QPolygonF({QPointF(2, 3), QPointF(18, 3), QPointF(12, 10), QPointF(12, 17), QPointF(8, 15),
                                 QPointF(8, 10)}));
    });
}

QIcon calendar()
{
    return draw([](QPainter &p) {
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 4.5, 13, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(200, 40, 40));
        p.drawRect(QRectF(4, 5, 12, 3));
        p.setBrush(QColor(80, 80, 80));
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(5 + col * 3, 9.5 + row * 2.3, 1.6, 1.4));
        }
    });
}

} // namespace ToolIcons
