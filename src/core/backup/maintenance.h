#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// SQL statements read from a text file, shown for confirmation and run on the
// application connection. Only the lines up to the first empty one are read.
// Several statements run one by one in one transaction; the first that fails
// undoes the rest (what the server cannot undo, such as a table change, stays).
class Maintenance
{
public:
    // Reads the lines; false with error() when the file cannot be read.
    bool load(const QString &path);
    QStringList lines() const { return m_lines; }
    // The text of the confirmation box.
    QString confirmation() const;
    // Runs the statements; false with error() naming the one that failed.
    bool run(const QSqlDatabase &db);
    QString error() const { return m_error; }

private:
    QString m_path;
    QStringList m_lines;
    QString m_error;
};
