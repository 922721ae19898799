#include "gui/shell/backgroundmdiarea.h"

#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>

BackgroundMdiArea::BackgroundMdiArea(const QImage &picture, QWidget *parent)
    : QMdiArea(parent), m_picture(picture)
{
    setBackground(Qt::white);
}

void BackgroundMdiArea::paintEvent(QPaintEvent *event)
{
    QMdiArea::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter p(viewport());
    const QSize area = viewport()->size();
    // Scaled proportionally, never beyond its own size.
    QSize size = m_picture.size();
    if (size.width() > area.width() || size.height() > area.height())
        size.scale(area, Qt::KeepAspectRatio);
    const QRect target(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target, m_picture);
}

namespace {
const char *const ownSize = "tolveraOwnSize";
}

void BackgroundMdiArea::rememberOwnSize(QMdiSubWindow *window)
{
    window->setProperty(ownSize, window->size());
}

void BackgroundMdiArea::cascade()
{
    // Qt's own cascade shrinks every window to one size, cutting the larger ones.
    const int step = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 4;
    int n = 0;
    for (QMdiSubWindow *w : subWindowList()) {
        if (!w->isVisible() || w->isMinimized())
            continue;
        if (w->isMaximized())
            w->showNormal();
        const QSize own = w->property(ownSize).toSize();
        w->setGeometry(QRect(QPoint(n * step, n * step), own.isValid() ? own : w->size()));
        w->raise();
        ++n;
    }
}

void BackgroundMdiArea::tileVertically()
{
    tile(true);
}

void BackgroundMdiArea::tileHorizontally()
{
    tile(false);
}

void BackgroundMdiArea::tile(bool sideBySide)
{
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *w : subWindowList())
        if (w->isVisible() && !w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *w = windows.at(i);
        if (w->isMaximized())
            w->showNormal();
        if (sideBySide) {
            const int x0 = area.width() * i / n, x1 = area.width() * (i + 1) / n;
            w->setGeometry(x0, 0, x1 - x0, area.height());
        } else {
            const int y0 = area.height() * i / n, y1 = area.height() * (i + 1) / n;
            w->setGeometry(0, y0, area.width(), y1 - y0);
        }
    }
}
