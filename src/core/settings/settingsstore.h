#pragma once

#include <QString>

// Program settings by section and name. On Windows they live in the registry under
// HKEY_LOCAL_MACHINE\SOFTWARE\QUINTARO\TOLVERA\<section>; elsewhere in an INI file
// readable by its owner only: TOLVERA_SETTINGS names it, else the user's
// configuration folder holds QUINTARO/TOLVERA.ini.
class SettingsStore
{
public:
    // The text of the value, or the default when the value is missing or not a text.
    // Creates the section when it is missing; never writes the default back.
    static QString read(const QString &section, const QString &name, const QString &defaultValue);
    // Writes the text, creating the section when missing. False when it could not.
    static bool write(const QString &section, const QString &name, const QString &text);

    static QString filePath(); // the INI file (not used on Windows)
    // The key path: base and section joined by one backslash.
    static QString joinKey(const QString &base, const QString &section);
    static const QString baseKey; // \SOFTWARE\QUINTARO\TOLVERA

    // Values that stand in for built-in secrets, with their defaults.
    static QString defaultDatabasePassword(); // section Defaults, DatabasePassword
    static QString cipherKey();               // section Defaults, CipherKey
};
