#pragma once

#include <QString>

// Program settings by section and name. On Windows they live in the registry under
// HKEY_LOCAL_MACHINE\SOFTWARE\QUINTARO\TOLVERA\<section>; elsewhere in an INI file
// readable by its owner only: TOLVERA_SETTINGS names it, else the user's
// configuration folder holds QUINTARO/TOLVERA.ini.
//
// Values are plain text: everything after the first '=' of a line up to its end is
// the value, byte for byte (commas, quotes, '=' and accents included). Sections and
// names match without regard to case, as registry keys do.
class SettingsStore
{
public:
    // The text of the value, or the default when the value is missing or not a text.
    // Creates the section when it is missing; never writes the default back.
    static QString read(const QString &section, const QString &name, const QString &defaultValue);
    // Writes the text, creating the section when missing. False when it could not
    // (also for a value holding a line break, which one line cannot carry).
    static bool write(const QString &section, const QString &name, const QString &text);

    // Empty when the settings can be read (a missing file counts as readable: it
    // holds no values); else why not, in Portuguese, with the system's own reason.
    static QString readProblem();

    static QString filePath(); // the INI file (not used on Windows)
    // The key path: base and section joined by one backslash.
    static QString joinKey(const QString &base, const QString &section);
    static const QString baseKey; // \SOFTWARE\QUINTARO\TOLVERA

    // Values that stand in for built-in secrets, with their defaults.
    static QString defaultDatabasePassword(); // section Defaults, DatabasePassword
    static QString cipherKey();               // section Defaults, CipherKey
};
