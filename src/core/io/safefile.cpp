#include "core/io/safefile.h"

#include "core/io/fileerror.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype pendingLimit = 256 * 1024;

#ifdef Q_OS_UNIX
// The system's reason why this user may not write at `path` (0: it may try).
int accessError(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
}
#endif

} // namespace

SafeFile::SafeFile(const QString &path, QObject *parent) : QIODevice(parent), m_path(path) {}

SafeFile::~SafeFile()
{
    discard();
}

QString SafeFile::refusal(const QString &path)
{
    if (path.trimmed().isEmpty())
        return u"Informe o nome do arquivo."_s;
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return u"Não foi possível gravar o arquivo %1: é uma pasta, não um arquivo."_s.arg(path);
    // Renaming over a device or a pipe would replace it by a plain file.
    if (info.exists() && !info.isFile())
        return u"Não foi possível gravar o arquivo %1: ele não é um arquivo comum (é um dispositivo, uma fila "
               u"ou um soquete); nada foi gravado."_s.arg(path);
    if (!QFileInfo(info.absolutePath()).isDir())
        return FileError::writing(path, ENOENT);
    return {};
}

bool SafeFile::fail(const QString &error)
{
    if (m_error.isEmpty())
        m_error = error;
    setErrorString(m_error);
    return false;
}

bool SafeFile::open(OpenMode mode)
{
    m_error.clear();
    if ((mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append))
        return fail(u"Um arquivo novo só se abre para gravação."_s);
    const QString refused = refusal(m_path);
    if (!refused.isEmpty())
        return fail(refused);
#ifdef Q_OS_UNIX
    // The exact reason a new file may not be made, while it is still known.
    const QFileInfo info(m_path);
    if (const int e = accessError(info.absolutePath()))
        return fail(FileError::writing(m_path, e));
    if (info.exists())
        if (const int e = accessError(m_path))
            return fail(FileError::writing(m_path, e));
#endif
    m_file = std::make_unique<QSaveFile>(m_path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString why = m_file->errorString();
        m_file.reset();
        return fail(FileError::writing(m_path, 0, why));
    }
    if (m_ownerOnly && !m_file->setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        m_file->cancelWriting();
        m_file.reset();
        return fail(FileError::writing(m_path, EPERM));
    }
    m_pending.clear();
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::writeData(const char *data, qint64 length)
{
    if (failed() || !m_file)
        return -1;
    m_pending.append(data, length);
    if (m_pending.size() >= pendingLimit && !writeOut())
        return -1;
    return length;
}

bool SafeFile::writeOut()
{
    if (m_pending.isEmpty())
        return true;
#ifdef Q_OS_UNIX
    // Straight to the descriptor: each refusal of the disk comes back with its reason.
    const int fd = m_file->handle();
    const char *at = m_pending.constData();
    qsizetype left = m_pending.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(FileError::writing(m_path, n < 0 ? errno : ENOSPC));
        at += n;
        left -= n;
    }
#else
    if (m_file->write(m_pending) != m_pending.size() || !m_file->flush())
        return fail(FileError::writing(m_path, 0, m_file->errorString()));
#endif
    m_pending.clear();
    return true;
}

bool SafeFile::syncToDisk()
{
#ifdef Q_OS_UNIX
    // A file system may keep the bytes and refuse them only now.
    if (::fsync(m_file->handle()) != 0 && errno != EINVAL)
        return fail(FileError::writing(m_path, errno));
#endif
    return true;
}

bool SafeFile::commit()
{
    if (!m_file)
        return fail(m_error.isEmpty() ? u"O arquivo %1 não foi aberto para gravação."_s.arg(m_path) : m_error);
    if (failed() || !writeOut() || !syncToDisk()) {
        discard();
        return false;
    }
    if (!m_file->commit()) {
        const QString why = m_file->errorString();
        m_file.reset();
        QIODevice::close();
        return fail(FileError::writing(m_path, 0, why));
    }
    m_file.reset();
    QIODevice::close();
    return true;
}

void SafeFile::discard()
{
    m_file.reset(); // a new file never committed is removed with it
    m_pending.clear();
    if (isOpen())
        QIODevice::close();
}

bool SafeFile::save(const QString &path, const QByteArray &content, QString *error, bool ownerOnly)
{
    SafeFile file(path);
    file.setOwnerOnly(ownerOnly);
    const bool ok = file.open() && file.write(content) == content.size() && file.commit();
    if (!ok && error)
        *error = file.error();
    return ok;
}
