#pragma once

#include <QString>

class Cripto;

// Stored passwords: Argon2id strings from libsodium. Rows written before the hash
// still hold the cipher's hexadecimal form (or nothing), and keep working until
// their next login rewrites them.
class PasswordHash
{
public:
    // The string to store for a password as typed (already upper case). Empty only
    // when the hash could not be made (libsodium unavailable, memory).
    static QString hash(const QString &password);

    // True for a stored Argon2 string, false for the older forms.
    static bool isHash(const QString &stored);

    // Does the typed password match what is stored? An empty stored value matches
    // only an empty password; a cipher form is checked through the cipher.
    static bool verify(const QString &stored, const QString &password, Cripto &cipher);

    // A stored value worth rewriting after a successful check: the cipher form, or
    // a hash made with weaker limits than today's. An empty value stays empty.
    static bool needsRehash(const QString &stored);

    // Room a stored hash needs in usuarios.Senha.
    static int storedSize();
};
