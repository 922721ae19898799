#pragma once

#include <QString>

#include <sys/resource.h>

// Ways to make the disk refuse a file, for the tests of what the program writes.

// The files this process writes may not grow past `bytes` while it lives: a
// write beyond fails with EFBIG, as one on a full disk fails with ENOSPC.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_saved{};
    bool m_set = false;
};

// A small file system mounted on `folder` (tmpfs of `kilobytes`), full after that
// much; only where this process may mount (isMounted() false elsewhere).
class SmallDisk
{
public:
    SmallDisk(const QString &folder, int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool isMounted() const { return m_mounted; }
    QString why() const { return m_why; }
    // Mounts it again read-only, what it holds kept.
    bool makeReadOnly();

private:
    QString m_folder;
    bool m_mounted = false;
    QString m_why;
};

// This thread may not write into `folder` while it lives: as root, by acting as
// nobody for file access (root passes every permission check); otherwise by
// taking the folder's write permission away.
class NoWriteAccess
{
public:
    explicit NoWriteAccess(const QString &folder);
    ~NoWriteAccess();
    NoWriteAccess(const NoWriteAccess &) = delete;
    NoWriteAccess &operator=(const NoWriteAccess &) = delete;

private:
    QString m_folder;
    bool m_root = false;
};
