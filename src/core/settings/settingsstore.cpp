#include "core/settings/settingsstore.h"

#include "core/settings/cripto.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

const QString SettingsStore::baseKey = QStringLiteral("\\SOFTWARE\\QUINTARO\\TOLVERA");

namespace {

const QString kDefaultDatabasePassword = QStringLiteral("tv");

#ifdef Q_OS_WIN
QString registryPath(const QString &section)
{
    return QStringLiteral("HKEY_LOCAL_MACHINE") + SettingsStore::joinKey(SettingsStore::baseKey, section);
}
#else
// The file is the user's own: create it readable by its owner only, and add the
// section header when it is missing so that the section exists after a read.
bool ensureSection(const QString &path, const QString &section)
{
    QFile f(path);
    const bool existed = f.exists();
    if (!existed) {
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    if (!f.open(QIODevice::ReadWrite | QIODevice::Text))
        return false;
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    const QString header = u'[' + section + u']';
    const QString content = QString::fromUtf8(f.readAll());
    for (const QString &line : content.split(u'\n')) {
        if (line.trimmed().compare(header, Qt::CaseInsensitive) == 0)
            return true;
    }
    f.seek(f.size());
    QByteArray add;
    if (!content.isEmpty() && !content.endsWith(u'\n'))
        add += '\n';
    add += header.toUtf8() + '\n';
    return f.write(add) == add.size();
}
#endif

} // namespace

QString SettingsStore::joinKey(const QString &base, const QString &section)
{
    if (base.endsWith(u'\\'))
        return base + section;
    return base + u'\\' + section;
}

QString SettingsStore::filePath()
{
    const QString env = qEnvironmentVariable("TOLVERA_SETTINGS");
    if (!env.isEmpty())
        return env;
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/QUINTARO/TOLVERA.ini");
}

QString SettingsStore::read(const QString &section, const QString &name, const QString &defaultValue)
{
#ifdef Q_OS_WIN
    QSettings s(registryPath(section), QSettings::NativeFormat);
    const QVariant v = s.value(name);
    if (s.childKeys().isEmpty() && s.childGroups().isEmpty()) {
        // The registry creates a key only by writing into it; the probe value goes again.
        s.setValue(QStringLiteral("_"), QString());
        s.remove(QStringLiteral("_"));
        s.sync();
    }
#else
    const QString path = filePath();
    ensureSection(path, section);
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(section);
    const QVariant v = s.value(name);
#endif
    if (v.typeId() != QMetaType::QString)
        return defaultValue;
    return v.toString();
}

bool SettingsStore::write(const QString &section, const QString &name, const QString &text)
{
#ifdef Q_OS_WIN
    QSettings s(registryPath(section), QSettings::NativeFormat);
    s.setValue(name, text);
#else
    const QString path = filePath();
    if (!ensureSection(path, section))
        return false;
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(section);
    s.setValue(name, text);
    s.endGroup();
#endif
    s.sync();
#ifndef Q_OS_WIN
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
#endif
    return s.status() == QSettings::NoError;
}

QString SettingsStore::cipherKey()
{
    // Every station sharing a database must use the same key.
    return read(QStringLiteral("Defaults"), QStringLiteral("CipherKey"), Cripto::defaultKey());
}

QString SettingsStore::defaultDatabasePassword()
{
    return read(QStringLiteral("Defaults"), QStringLiteral("DatabasePassword"), kDefaultDatabasePassword);
}
