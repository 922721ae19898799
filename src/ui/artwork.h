#pragma once

#include <QImage>

// Pictures the program draws itself, so it ships no image files.
class Artwork
{
public:
    // The product logo for report headers: "TOLVERA" in a rounded box, 5:4 like the
    // header's 9.8 x 7.9 mm picture box.
    static QImage logo();
};
