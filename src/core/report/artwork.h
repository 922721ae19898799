#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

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
    // The program's icon (windows, tray, desktop menu): the mark squared, `size` pixels a side.
    static QImage icon(int size);
    static QList<int> iconSizes(); // the sizes desktops look for
    static QIcon trayIcon();       // icon() in every one of those sizes
};
