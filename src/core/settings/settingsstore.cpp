#include "core/settings/settingsstore.h"

#include "core/io/safefile.h"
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
// The INI file as its lines, kept as written so that a rewrite changes only the
// line of the value written (comments and the order of the rest stay).
class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    bool load()
    {
        QFile f(m_path);
        if (!f.exists())
            return true;
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QString content = QString::fromUtf8(f.readAll());
        if (content.endsWith(u'\n'))
            content.chop(1);
        if (!content.isEmpty())
            m_lines = content.split(u'\n');
        for (QString &line : m_lines)
            if (line.endsWith(u'\r'))
                line.chop(1);
        return true;
    }

    // The line index of the section header, or -1.
    int section(const QString &name) const
    {
        for (int i = 0; i < m_lines.size(); ++i)
            if (sectionName(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }

    // The line index of name=... inside the section starting at header, or -1.
    int entry(int header, const QString &name) const
    {
        int found = -1;
        for (int i = header + 1; i < m_lines.size() && !isHeader(m_lines.at(i)); ++i) {
            const QString &line = m_lines.at(i);
            const qsizetype eq = line.indexOf(u'=');
            if (eq > 0 && !isComment(line) && line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
                found = i; // the last one wins, as it did before
        }
        return found;
    }

    QString valueAt(int line) const { return m_lines.at(line).mid(m_lines.at(line).indexOf(u'=') + 1); }

    int addSection(const QString &name)
    {
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(u'[' + name + u']');
        return int(m_lines.size()) - 1;
    }

    void set(int header, const QString &name, const QString &value)
    {
        const int at = entry(header, name);
        if (at >= 0) {
            m_lines[at] = name + u'=' + value;
            return;
        }
        // After the section's last value, before the blank lines that part it from the next.
        int end = header + 1;
        while (end < m_lines.size() && !isHeader(m_lines.at(end)))
            ++end;
        while (end > header + 1 && m_lines.at(end - 1).trimmed().isEmpty())
            --end;
        m_lines.insert(end, name + u'=' + value);
    }

    bool save() const
    {
        QDir().mkpath(QFileInfo(m_path).absolutePath());
        QByteArray out;
        for (const QString &line : m_lines)
            out += line.toUtf8() + '\n';
        // It holds the database password: the user's alone from the first byte.
        return SafeFile::save(m_path, out, nullptr, true)
               && QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    static bool isComment(const QString &line)
    {
        const QString t = line.trimmed();
        return t.startsWith(u';') || t.startsWith(u'#');
    }
    static bool isHeader(const QString &line) { return !sectionName(line).isNull(); }
    static QString sectionName(const QString &line)
    {
        const QString t = line.trimmed();
        if (t.size() >= 2 && t.startsWith(u'[') && t.endsWith(u']'))
            return t.mid(1, t.size() - 2).trimmed();
        return {};
    }

    QString m_path;
    QStringList m_lines;
};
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

QString SettingsStore::readProblem()
{
#ifdef Q_OS_WIN
    QSettings s(registryPath(QStringLiteral("DB")), QSettings::NativeFormat);
    if (s.status() == QSettings::AccessError)
        return QStringLiteral("Não foi possível ler as configurações em %1.")
            .arg(QStringLiteral("HKEY_LOCAL_MACHINE") + baseKey);
    return {};
#else
    const QString path = filePath();
    QFile f(path);
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return {};
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) {
        const QString reason = QFileInfo(path).isDir() ? QStringLiteral("é uma pasta") : f.errorString();
        return QStringLiteral("Não foi possível ler o arquivo de configurações %1.\r%2").arg(path, reason);
    }
    return {};
#endif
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
    if (v.typeId() != QMetaType::QString)
        return defaultValue;
    return v.toString();
#else
    IniFile ini(filePath());
    if (!ini.load())
        return defaultValue;
    int header = ini.section(section);
    if (header < 0) {
        header = ini.addSection(section);
        ini.save(); // the section exists after a read, as the registry key does
        return defaultValue;
    }
    const int at = ini.entry(header, name);
    return at < 0 ? defaultValue : ini.valueAt(at);
#endif
}

bool SettingsStore::write(const QString &section, const QString &name, const QString &text)
{
#ifdef Q_OS_WIN
    QSettings s(registryPath(section), QSettings::NativeFormat);
    s.setValue(name, text);
    s.sync();
    return s.status() == QSettings::NoError;
#else
    if (text.contains(u'\n') || text.contains(u'\r') || name.contains(u'=') || name.trimmed().isEmpty())
        return false;
    IniFile ini(filePath());
    if (!ini.load())
        return false;
    int header = ini.section(section);
    if (header < 0)
        header = ini.addSection(section);
    ini.set(header, name, text);
    return ini.save();
#endif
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
