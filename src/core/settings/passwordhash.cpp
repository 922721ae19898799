#include "core/settings/passwordhash.h"

#include "core/settings/cripto.h"

#include <sodium.h>

namespace {

bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

const unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
const size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

} // namespace

QString PasswordHash::hash(const QString &password)
{
    if (!ready())
        return {};
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), quint64(bytes.size()), kOps, kMem) != 0)
        return {};
    const QString result = QString::fromLatin1(out);
    sodium_memzero(out, sizeof out);
    return result;
}

bool PasswordHash::isHash(const QString &stored)
{
    return stored.startsWith(QStringLiteral("$argon2"));
}

bool PasswordHash::verify(const QString &stored, const QString &password, Cripto &cipher)
{
    if (isHash(stored)) {
        const QByteArray str = stored.toLatin1();
        if (!ready() || str.size() >= crypto_pwhash_STRBYTES)
            return false;
        const QByteArray bytes = password.toUtf8();
        return crypto_pwhash_str_verify(str.constData(), bytes.constData(), quint64(bytes.size())) == 0;
    }
    if (stored.isEmpty())
        return password.isEmpty();
    cipher.setText(password);
    return cipher.criptoHex() == stored;
}

bool PasswordHash::needsRehash(const QString &stored)
{
    if (stored.isEmpty())
        return false;
    if (!isHash(stored))
        return true;
    const QByteArray str = stored.toLatin1();
    return ready() && str.size() < crypto_pwhash_STRBYTES
        && crypto_pwhash_str_needs_rehash(str.constData(), kOps, kMem) == 1;
}

int PasswordHash::storedSize()
{
    return crypto_pwhash_STRBYTES;
}
