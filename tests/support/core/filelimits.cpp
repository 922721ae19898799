#include "filelimits.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    // The default for the signal ends the process; ignored, the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_saved) != 0)
        return;
    rlimit small = m_saved;
    small.rlim_cur = bytes;
    m_set = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_set)
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
}

SmallDisk::SmallDisk(const QString &folder, int kilobytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    const QByteArray target = QFile::encodeName(folder);
    m_mounted = ::mount("tmpfs", target.constData(), "tmpfs", 0, options.constData()) == 0;
    if (!m_mounted)
        m_why = QString::fromLocal8Bit(std::strerror(errno));
}

bool SmallDisk::makeReadOnly()
{
    const QByteArray target = QFile::encodeName(m_folder);
    return m_mounted && ::mount("tmpfs", target.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

NoWriteAccess::NoWriteAccess(const QString &folder) : m_folder(folder), m_root(::geteuid() == 0)
{
    if (m_root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    } else {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
}

NoWriteAccess::~NoWriteAccess()
{
    if (m_root) {
        ::setfsuid(0);
        ::setfsgid(0);
    } else {
        QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}
