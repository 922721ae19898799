#include "gui/controls/keynavigator.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {
const char *const dataEntry = "tolveraDataEntry";
const char *const enterButton = "tolveraEnterButton";
} // namespace

KeyNavigator::KeyNavigator(QObject *parent) : QObject(parent)
{
    qApp->installEventFilter(this);
}

void KeyNavigator::enableFor(QWidget *form)
{
    form->setProperty(dataEntry, true);
}

bool KeyNavigator::isEnabledFor(const QWidget *control)
{
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (w->property(dataEntry).toBool())
            return true;
        if (w->isWindow())
            return false;
    }
    return false;
}

void KeyNavigator::setEnterButton(QWidget *control, QAbstractButton *button)
{
    control->setProperty(enterButton, QVariant::fromValue(static_cast<QObject *>(button)));
    QObject::connect(button, &QObject::destroyed, control, [control] { control->setProperty(enterButton, {}); });
}

KeyNavigator::Move KeyNavigator::moveFor(const QWidget *w, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool escape = key == Qt::Key_Escape;
    const bool down = key == Qt::Key_Down;
    const bool up = key == Qt::Key_Up;
    if (!w)
        return Move::None;
    const auto forward = [&](bool arrows) {
        if (enter || (arrows && down))
            return Move::Next;
        if (escape || (arrows && up))
            return Move::Previous;
        return Move::None;
    };
    if (qobject_cast<const QLineEdit *>(w) || qobject_cast<const QCheckBox *>(w))
        return forward(true);
    if (const auto *combo = qobject_cast<const QComboBox *>(w))
        return combo->view() && combo->view()->isVisible() ? Move::None : forward(true);
    if (qobject_cast<const QListView *>(w) || qobject_cast<const QRadioButton *>(w))
        return forward(false);
    if (qobject_cast<const QPushButton *>(w) || qobject_cast<const QAbstractButton *>(w)) {
        if (enter && qobject_cast<const QPushButton *>(w))
            return Move::Press;
        if (escape || up)
            return Move::Previous;
        if (down)
            return Move::Next;
    }
    return Move::None;
}

// The window's own key (Ctrl+Z = give up, Ctrl+Delete = delete the row) wins over
// the same key's editing job in the field that has the focus.
bool KeyNavigator::isWindowKey(const QWidget *focus, const QKeyEvent *key)
{
    const QKeySequence pressed(key->keyCombination());
    for (const QWidget *w = focus; w; w = w->parentWidget()) {
        if (!w->property(dataEntry).toBool()) {
            if (w->isWindow())
                return false;
            continue;
        }
        const QList<QAction *> actions = w->actions();
        return std::any_of(actions.cbegin(), actions.cend(), [&](const QAction *a) {
            return a->isEnabled() && a->shortcuts().contains(pressed);
        });
    }
    return false;
}

bool KeyNavigator::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
        && isWindowKey(QApplication::focusWidget(), static_cast<QKeyEvent *>(event))) {
        event->ignore(); // not the field's: the shortcut runs
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    QWidget *focus = QApplication::focusWidget();
    // Key events climb the parent chain; act once, where the focus is.
    if (!focus || watched != focus || !isEnabledFor(focus))
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return false;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (auto *button = qobject_cast<QAbstractButton *>(focus->property(enterButton).value<QObject *>());
        enter && button && button->isVisible() && button->isEnabled()) {
        button->click();
        return true;
    }
    const Move move = moveFor(focus, key->key());
    if (move == Move::None)
        return false;
    if (move == Move::Press) {
        // A push button outside a dialog has no default role that would take Enter.
        auto *button = static_cast<QPushButton *>(focus);
        if (button->isEnabled())
            button->click();
        return true;
    }
    // The control's window moves the focus as Tab and Shift+Tab would.
    QKeyEvent tab(QEvent::KeyPress, move == Move::Next ? Qt::Key_Tab : Qt::Key_Backtab,
                  move == Move::Next ? Qt::NoModifier : Qt::ShiftModifier);
    QApplication::sendEvent(focus, &tab);
    return true;
}
