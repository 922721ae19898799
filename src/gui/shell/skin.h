#pragma once

#include <QPalette>
#include <QString>

// The program's flat look for windows and menus. Switching it on may fail (a
// missing style); the program then goes on with the platform's look.
class Skin
{
public:
    static bool switchOn(QString *error = nullptr);
    static void switchOff();
};
