#pragma once

#include <QString>

class QAbstractButton;
class QWidget;

// Drives widgets the way a person does in the window tests.
namespace WidgetDriver {

// Focuses the field, selects what it holds and types over it.
void type(QWidget *field, const QString &text);
// A press held about as long as a person holds it, then the release.
void click(QAbstractButton *button, int holdMs = 120);

} // namespace WidgetDriver
