#pragma once

#include <QIcon>
#include <QImage>

// The main window's pictures, drawn in code so no binary files travel with the source.
namespace Pictures {
QImage background(); // behind the child windows
QImage database();   // the 52 x 48 picture that opens the connection dialog
QImage logo();       // the bottom panel's logo
QIcon trayIcon();
} // namespace Pictures
