#include "core/db/connectionsettings.h"

#include "core/settings/settingsstore.h"

namespace {
const QString kDB = QStringLiteral("DB");

// A whole number of seconds from the settings; anything else gives the default.
int seconds(const QString &name, int defaultValue)
{
    bool ok = false;
    const int v = SettingsStore::read(kDB, name, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok && v > 0 ? v : defaultValue;
}
} // namespace

ConnectionSettings ConnectionSettings::read()
{
    ConnectionSettings s;
    s.host = SettingsStore::read(kDB, QStringLiteral("Host"), QStringLiteral("localhost"));
    s.port = SettingsStore::read(kDB, QStringLiteral("Port"), QStringLiteral("3306"));
    s.database = SettingsStore::read(kDB, QStringLiteral("Database"), QStringLiteral("RPA"));
    s.user = SettingsStore::read(kDB, QStringLiteral("User"), QStringLiteral("root"));
    s.password = SettingsStore::read(kDB, QStringLiteral("Password"), SettingsStore::defaultDatabasePassword());
    s.tlsCa = SettingsStore::read(kDB, QStringLiteral("TlsCa"), QString());
    return s;
}

bool ConnectionSettings::write() const
{
    bool ok = SettingsStore::write(kDB, QStringLiteral("Host"), host);
    ok = SettingsStore::write(kDB, QStringLiteral("Port"), port) && ok;
    ok = SettingsStore::write(kDB, QStringLiteral("Database"), database) && ok;
    ok = SettingsStore::write(kDB, QStringLiteral("User"), user) && ok;
    ok = SettingsStore::write(kDB, QStringLiteral("Password"), password) && ok;
    // A file that never named a CA is left without the line.
    if (tlsCa.isEmpty() && SettingsStore::read(kDB, QStringLiteral("TlsCa"), QString()).isEmpty())
        return ok;
    return SettingsStore::write(kDB, QStringLiteral("TlsCa"), tlsCa) && ok;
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
    t.tlsCa = tlsCa.trimmed();
    return t;
}

Connection::Target ConnectionSettings::readTarget(QString *error)
{
    Connection::Target t;
    t.host = SettingsStore::read(kDB, QStringLiteral("Host"), QStringLiteral("localhost"));
    const QString port = SettingsStore::read(kDB, QStringLiteral("Port"), QStringLiteral("3306"));
    bool ok = false;
    t.port = port.toInt(&ok, 10);
    if ((!ok || t.port < 1 || t.port > 65535) && error)
        *error = QStringLiteral("A porta do servidor de banco de dados nas configurações não é válida: \"%1\".\r"
                                "Informe um número entre 1 e 65535 (em %2).")
                     .arg(port, SettingsStore::filePath());
    t.database = SettingsStore::read(kDB, QStringLiteral("Database"), QStringLiteral("RPA"));
    t.user = SettingsStore::read(kDB, QStringLiteral("User"), QStringLiteral("root"));
    t.password = SettingsStore::read(kDB, QStringLiteral("Password"), SettingsStore::defaultDatabasePassword());
    t.tlsCa = SettingsStore::read(kDB, QStringLiteral("TlsCa"), QString()).trimmed();
    t.connectTimeout = seconds(QStringLiteral("ConnectTimeout"), t.connectTimeout);
    t.readTimeout = seconds(QStringLiteral("ReadTimeout"), t.readTimeout);
    t.writeTimeout = seconds(QStringLiteral("WriteTimeout"), t.writeTimeout);
    return t;
}

int ConnectionSettings::checkTimeout()
{
    return seconds(QStringLiteral("CheckTimeout"), 2);
}

int ConnectionSettings::statementTimeout()
{
    return seconds(QStringLiteral("StatementTimeout"), 2);
}

Connection::Target ConnectionSettings::serverTarget()
{
    Connection::Target t;
    t.host = QStringLiteral("localhost");
    t.port = 3306;
    t.database = QStringLiteral("mysql");
    t.user = QStringLiteral("root");
    t.password = SettingsStore::defaultDatabasePassword();
    return t;
}
