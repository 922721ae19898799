#pragma once

#include <QHeaderView>

// The grid's row indicator: a narrow column at the left that marks the current
// row with a small arrow and shows no row numbers.
class RowIndicator : public QHeaderView
{
    Q_OBJECT
public:
    explicit RowIndicator(QWidget *parent = nullptr);

    static constexpr int indicatorWidth = 12;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    QSize sectionSizeFromContents(int logicalIndex) const override;
};
