#pragma once

#include <QObject>

class QWidget;

// Enter and Down arrow move to the next control, Escape and Up arrow to the previous
// one, in the program's own data-entry windows, the way people fill in forms here.
// Multi-line edits, grids and trees keep their keys; Enter still presses a button.
// Other windows (Qt's file and print dialogs, message boxes, the report preview)
// keep Enter for themselves.
class KeyNavigator : public QObject
{
    Q_OBJECT
public:
    explicit KeyNavigator(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;

    // Makes a window, or an MDI child's widget, one of the data-entry windows.
    static void enableFor(QWidget *form);
    // Whether the keys move the focus for this control: it sits in such a window
    // (a dialog opened from one is a window of its own).
    static bool isEnabledFor(const QWidget *control);

    enum class Move { None, Next, Previous };
    static Move moveFor(const QWidget *w, int key);
};
