#pragma once

#include <QString>

class QFileDevice;

// What a failed file operation means to the user: a Portuguese sentence first,
// the system's own words after it on a line of their own. Every file the program
// reads or writes reports its failures through here.
namespace FileError {

// Writing `path` failed with the system's error number (errno).
QString writing(const QString &path, int systemError, const QString &systemText = {});
// Opening `path` for reading failed.
QString opening(const QString &path, const QFileDevice &file);
// Reading `path` failed after it was open.
QString reading(const QString &path, const QString &systemText);

// The sentence and the original text joined as every message joins them.
QString withOriginal(const QString &sentence, const QString &original);

} // namespace FileError
