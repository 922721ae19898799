#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QSaveFile;

// The one way the program writes a file (backups, CSV, PDF, text, settings, and
// whatever file comes next). What is written goes to a new file beside the target;
// every write, the final flush and the sync to the disk are checked; only then does
// the new file take the target's name. On any failure the target is as it was (an
// older file of that name untouched) and error() says why in Portuguese, the
// system's words after it ("Disco cheio: …"). A target that exists and is not a
// regular file (a device, a pipe, a folder) is refused before anything is written.
//
//   SafeFile file(path);
//   if (!file.open())
//       return fail(file.error());
//   file.write(header);           // any QIODevice writer will do (QPdfWriter, QTextStream)
//   ...
//   if (!file.commit())           // false when any write failed, or the disk refused the end
//       return fail(file.error());
//
// Leaving scope without commit() throws the new file away. One thread at a time.
class SafeFile : public QIODevice
{
    Q_OBJECT
public:
    explicit SafeFile(const QString &path, QObject *parent = nullptr);
    ~SafeFile() override;

    // Write only: checks the target and makes the new file. False with error().
    bool open(OpenMode mode = WriteOnly) override;
    // Writes out what is pending, syncs it to the disk and puts the file in place.
    // False, with the file thrown away, when that or any earlier write failed.
    bool commit();
    // Throws the new file away; the target stays as it was.
    void discard();
    void close() override { discard(); }
    bool isSequential() const override { return true; }

    QString path() const { return m_path; }
    // The first failure, in Portuguese; empty while all is well.
    QString error() const { return m_error; }
    bool failed() const { return !m_error.isEmpty(); }
    // Readable by the owner alone from the first byte (a file holding a secret).
    // Before open().
    void setOwnerOnly(bool ownerOnly) { m_ownerOnly = ownerOnly; }

    // The whole content at once.
    static bool save(const QString &path, const QByteArray &content, QString *error = nullptr,
                     bool ownerOnly = false);
    // Why a file cannot be written at `path` before anything is tried: a folder, a
    // device or pipe, a folder that does not exist. Empty when it may be tried.
    static QString refusal(const QString &path);

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override;

private:
    bool fail(const QString &error);
    bool writeOut(); // the pending bytes to the new file
    bool syncToDisk();

    QString m_path;
    std::unique_ptr<QSaveFile> m_file;
    QByteArray m_pending;
    QString m_error;
    bool m_ownerOnly = false;
};
