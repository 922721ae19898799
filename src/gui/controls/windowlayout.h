#pragma once

#include <QLayout>
#include <QWidget>

// For a window about to be shown on its own: its layout settles its minimum size
// before the native window exists, so the platform is told it once and not again
// at the first show (the offscreen platform warns at every such change).
inline void settleLayoutBeforeShow(QWidget *window, bool visible)
{
    if (visible && window->isWindow() && !window->testAttribute(Qt::WA_WState_Created) && window->layout())
        window->layout()->activate();
}
