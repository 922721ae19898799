#include "gui/controls/rowindicator.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPainterPath>

RowIndicator::RowIndicator(QWidget *parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setFixedWidth(indicatorWidth);
}

void RowIndicator::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.text.clear();
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    const auto *view = qobject_cast<const QAbstractItemView *>(parentWidget());
    if (!view || !view->selectionModel() || view->selectionModel()->currentIndex().row() != logicalIndex)
        return;
    const int h = qMin(rect.height() - 6, 8);
    const int x = rect.left() + (rect.width() - h / 2) / 2;
    const int y = rect.top() + (rect.height() - h) / 2;
    QPainterPath arrow;
    arrow.moveTo(x, y);
    arrow.lineTo(x + h / 2, y + h / 2);
    arrow.lineTo(x, y + h);
    arrow.closeSubpath();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(arrow, palette().color(QPalette::WindowText));
    painter->restore();
}

QSize RowIndicator::sectionSizeFromContents(int logicalIndex) const
{
    Q_UNUSED(logicalIndex)
    return {indicatorWidth, defaultSectionSize()};
}
