#pragma once

#include <QObject>

class QAbstractButton;
class QKeyEvent;
class QWidget;

// Enter and Down arrow move to the next control, Escape and Up arrow to the previous
// one, in the program's own data-entry windows, the way people fill in forms here.
// Multi-line edits and trees keep their keys; Enter on a push button presses it.
// In a grid the arrows move between rows and Tab leaves it for the next control.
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

    // Enter in this control presses the button instead of moving on: the last box
    // of a form that has nothing to save on leaving, a password before "Entrar".
    static void setEnterButton(QWidget *control, QAbstractButton *button);

    enum class Move { None, Next, Previous, Press };
    static Move moveFor(const QWidget *w, int key);

private:
    static bool isWindowKey(const QWidget *focus, const QKeyEvent *key);
};
