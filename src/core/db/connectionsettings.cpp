#include "core/db/connectionsettings.h"

#include "core/settings/settingsstore.h"

namespace {
const QString kDB = QStringLiteral("DB");
}

ConnectionSettings ConnectionSettings::read()
{
    ConnectionSettings s;
    s.host = SettingsStore::read(kDB, QStringLiteral("Host"), QStringLiteral("localhost"));
    s.port = SettingsStore::read(kDB, QStringLiteral("Port"), QStringLiteral("3306"));
    s.database = SettingsStore::read(kDB, QStringLiteral("Database"), QStringLiteral("RPA"));
    s.user = SettingsStore::read(kDB, QStringLiteral("User"), QStringLiteral("root"));
    s.password = SettingsStore::read(kDB, QStringLiteral("Password"), SettingsStore::defaultDatabasePassword());
    return s;
}

bool ConnectionSettings::write() const
{
    bool ok = SettingsStore::write(kDB, QStringLiteral("Host"), host);
    ok = SettingsStore::write(kDB, QStringLiteral("Port"), port) && ok;
    ok = SettingsStore::write(kDB, QStringLiteral("Database"), database) && ok;
    ok = SettingsStore::write(kDB, QStringLiteral("User"), user) && ok;
    return SettingsStore::write(kDB, QStringLiteral("Password"), password) && ok;
}

std::optional<int> ConnectionSettings::parsePort(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || t.size() > 5)
        return std::nullopt;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int port = t.toInt();
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

QString ConnectionSettings::portError(const QString &text)
{
    return QStringLiteral("Porta inválida: \"%1\". Informe um número de 1 a 65535.").arg(text);
}

std::optional<Connection::Target> ConnectionSettings::target() const
{
    const std::optional<int> p = parsePort(port);
    if (!p)
        return std::nullopt;
    Connection::Target t;
    t.host = host;
    t.port = *p;
    t.database = database;
    t.user = user;
    t.password = password;
    return t;
}
