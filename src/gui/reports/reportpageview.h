#pragma once

#include "core/report/reportpages.h"

#include <QImage>
#include <QWidget>

// One page of a laid-out report at a zoom factor (1 = real size on the screen),
// with an optional marked area (a found text).
class ReportPageView : public QWidget
{
    Q_OBJECT
public:
    // The page is laid out when it is first painted.
    explicit ReportPageView(ReportPages &pages, QWidget *parent = nullptr);

    void setPage(int page);
    int page() const { return m_page; }
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    // The marked area, in mm on the current page; an empty rectangle marks nothing.
    void setMark(const QRectF &mm);
    QRectF mark() const { return m_mark; }

    double dpi() const; // device-independent pixels per inch at the current zoom
    QPointF toWidget(const QPointF &mm) const;
    QSize sizeHint() const override;

    static const QColor markColor;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void updateSize();

    ReportPages &m_pages;
    int m_page = 0;
    double m_zoom = 1.0;
    QRectF m_mark;
    QImage m_cache; // the page at the current zoom
    int m_cachePage = -1;
    double m_cacheDpi = 0;
};
