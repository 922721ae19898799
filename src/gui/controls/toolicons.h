#pragma once

#include <QIcon>

// The record screens' toolbar pictures, drawn in code.
namespace ToolIcons {
QIcon include();
QIcon alter();
QIcon remove();
QIcon abandon();
QIcon save();
QIcon print();
QIcon filter();
// The calendar button of the date edits.
QIcon calendar();
} // namespace ToolIcons
