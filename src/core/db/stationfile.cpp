#include "core/db/stationfile.h"

#include "core/db/connectionsettings.h"
#include "core/db/transaction.h"
#include "core/settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
const QByteArray kBegin = "-----BEGIN CERTIFICATE-----";
const QByteArray kEnd = "-----END CERTIFICATE-----";
} // namespace

std::optional<StationFile> StationFile::read(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = u"Não foi possível ler o arquivo da estação %1: %2."_s.arg(path, f.errorString());
        return std::nullopt;
    }
    const QByteArray content = f.read(1024 * 1024);
    StationFile s;
    QString portText;
    const QList<QByteArray> lines = content.split('\n');
    for (const QByteArray &raw : lines) {
        if (raw.startsWith(kBegin))
            break; // the certificate's own lines are no settings
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (line.startsWith(u'#') || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"nome")
            s.name = value;
        else if (key == u"host")
            s.host = value;
        else if (key == u"port")
            portText = value;
        else if (key == u"database")
            s.database = value;
        else if (key == u"user")
            s.user = value;
        else if (key == u"password")
            s.password = value;
        else if (key == u"cipherkey")
            s.cipherKey = value;
    }
    const qsizetype begin = content.indexOf(kBegin);
    const qsizetype end = begin < 0 ? -1 : content.indexOf(kEnd, begin);
    if (end > begin)
        s.caCertificate = content.mid(begin, end + kEnd.size() - begin) + '\n';

    QString missing;
    if (s.host.isEmpty())
        missing = u"o servidor (Host)"_s;
    else if (!ConnectionSettings::parsePort(portText))
        missing = u"uma porta válida (Port)"_s;
    else if (s.database.isEmpty())
        missing = u"o banco de dados (Database)"_s;
    else if (s.user.isEmpty() || s.password.isEmpty())
        missing = u"a conta da estação (User e Password)"_s;
    else if (s.caCertificate.isEmpty())
        missing = u"o certificado da autoridade do escritório"_s;
    if (!missing.isEmpty()) {
        *error = u"O arquivo %1 não é um arquivo de estação do TOLVERA completo: falta %2."_s.arg(path, missing);
        return std::nullopt;
    }
    s.port = *ConnectionSettings::parsePort(portText);
    return s;
}

QString StationFile::caPath()
{
    const QFileInfo settings(SettingsStore::filePath());
    return settings.absolutePath() + u'/' + settings.completeBaseName() + u"-escritorio-ca.pem"_s;
}

Connection::Target StationFile::target(const QString &caFile) const
{
    Connection::Target t;
    t.host = host;
    t.port = port;
    t.database = database;
    t.user = user;
    t.password = password;
    t.tlsCa = caFile;
    return t;
}

bool StationFile::writeCa(const QString &path, const QByteArray &pem, QString *error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        && f.write(pem) == pem.size() && f.commit())
        return true;
    *error = u"Não foi possível gravar o certificado do escritório em %1: %2."_s.arg(path, f.errorString());
    return false;
}

bool StationFile::join(QString *error) const
{
    // Tried from a file of its own: the CA in use stays until this one has worked.
    const QString ca = caPath();
    const QString trial = ca + u".novo"_s;
    if (!writeCa(trial, caCertificate, error))
        return false;
    const Connection::Target t = target(trial);
    const QString name = u"estacao"_s;
    bool ok = false;
    {
        QSqlDatabase db = Connection::add(name);
        ok = Connection::open(db, t, error);
        if (ok) {
            QSqlQuery q(db);
            ok = q.exec(u"SELECT COUNT(*) FROM parametros"_s) && q.next();
            if (!ok)
                *error = u"A conta %1 entrou no servidor %2:%3, mas não lê o banco de dados %4: %5"_s.arg(
                    user, host, QString::number(port), database, Transaction::textOf(q.lastError()));
        }
    }
    Connection::remove(name);
    if (!ok) {
        QFile::remove(trial);
        return false;
    }
    QFile::remove(ca);
    if (!QFile::rename(trial, ca)) {
        *error = u"Não foi possível gravar o certificado do escritório em %1."_s.arg(ca);
        return false;
    }
    const ConnectionSettings settings{host, QString::number(port), database, user, password, ca};
    if (!settings.write()
        || (!cipherKey.isEmpty() && !SettingsStore::write(u"Defaults"_s, u"CipherKey"_s, cipherKey))) {
        *error = u"Não foi possível gravar as configurações de conexão em %1."_s.arg(SettingsStore::filePath());
        return false;
    }
    return true;
}
