#pragma once

#include <QIcon>
#include <QImage>

// Pictures the program draws itself, so it ships no image files.
class Artwork
{
public:
    // The product logo for report headers: "TOLVERA" in a rounded box, 5:4 like the
    // header's 9.8 x 7.9 mm picture box.
    static QImage logo();
    static QImage banner();     // the main window's bottom panel
    static QImage background(); // behind the child windows
    static QImage database();   // the 52 x 48 picture that opens the connection dialog
    static QIcon trayIcon();
};
