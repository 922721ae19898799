#pragma once

#include <QObject>
#include <Qt>

#include <functional>

class QWidget;

// Runs code when the user leaves a control for another field of the same window:
// by Tab, Enter (which tabs), Shift+Tab, a click into another field or a shortcut.
// The program's own focus moves, a control that went hidden, and a focus that went
// to the window's frame or toolbar, to a box or to another window do not count.
// The code runs after the focus has settled, so it may show boxes and move the
// focus itself.
class ExitWatcher : public QObject
{
    Q_OBJECT
public:
    static void watch(QWidget *control, std::function<void()> onExit);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Whether the focus, once settled, went from the control to another field of
    // its own window (by Tab or Shift+Tab, or by the mouse within the window).
    static bool movedToAnotherField(QWidget *control, bool byKeyboard);
    // A focus that left by the user's hand (key, mouse, shortcut), not the program's.
    static bool leftByUser(Qt::FocusReason reason);

private:
    ExitWatcher(QWidget *control, std::function<void()> onExit);
    std::function<void()> m_onExit;
};
