#pragma once

#include <QObject>

class QWidget;

// Enter and Down arrow move to the next control, Escape and Up arrow to the previous
// one, in every window, the way people fill in forms here. Multi-line edits, grids
// and trees keep their keys; Enter still presses a button.
class KeyNavigator : public QObject
{
    Q_OBJECT
public:
    explicit KeyNavigator(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

    enum class Move { None, Next, Previous };
    static Move moveFor(const QWidget *w, int key);
};
