#include "gui/reports/reportpageview.h"

#include "core/report/reportrenderer.h"

#include <QPainter>

const QColor ReportPageView::markColor = QColor(255, 200, 0, 110);

ReportPageView::ReportPageView(ReportPages &pages, QWidget *parent)
    : QWidget(parent)
    , m_pages(pages)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    updateSize();
}

void ReportPageView::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    m_mark = QRectF();
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = zoom;
    updateSize();
    update();
}

void ReportPageView::setMark(const QRectF &mm)
{
    m_mark = mm;
    update();
}

double ReportPageView::dpi() const
{
    return logicalDpiX() * m_zoom;
}

QPointF ReportPageView::toWidget(const QPointF &mm) const
{
    return mm * (dpi() / 25.4);
}

QSize ReportPageView::sizeHint() const
{
    const QSizeF paper = m_pages.frame().paperSize;
    const QPointF corner = toWidget(QPointF(paper.width(), paper.height()));
    return {qRound(corner.x()), qRound(corner.y())};
}

void ReportPageView::updateSize()
{
    setFixedSize(sizeHint());
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    // The page is drawn at the screen's real pixel density, then shown at its logical size.
    const double ratio = devicePixelRatioF();
    const double pixels = dpi() * ratio;
    if (m_cachePage != m_page || !qFuzzyCompare(m_cacheDpi, pixels)) {
        m_cache = ReportRenderer::pageImage(m_pages.page(m_page), m_pages.frame().paperSize, pixels);
        m_cache.setDevicePixelRatio(ratio);
        m_cachePage = m_page;
        m_cacheDpi = pixels;
    }
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawImage(QPointF(0, 0), m_cache);
    if (!m_mark.isEmpty()) {
        const QRectF r(toWidget(m_mark.topLeft()), toWidget(m_mark.bottomRight()));
        p.setPen(QPen(QColor(230, 120, 0), 1));
        p.setBrush(markColor);
        p.drawRect(r.adjusted(-1, -1, 1, 1));
    }
}
