#pragma once

#include "core/report/reportrowcursor.h"

#include <QByteArray>
#include <QHash>
#include <QMetaType>
#include <QTemporaryFile>

#include <vector>

class RowStream;

// The rows of a select read once from the server and kept, as they pass, in a
// temporary file in the server's own text: the first pass of a report reads the
// stream, every later pass and any single page read the file. Memory holds two
// rows; values come as RowStream gives them.
class SpooledRows : public ReportRowCursor
{
public:
    // The stream must be open; it is read as the rows are asked for, and to its
    // end when a mark is restored.
    explicit SpooledRows(RowStream &stream);
    ~SpooledRows() override;

    int column(const QString &field) const override;
    bool next() override;
    QVariant value(int column, bool previous = false) const override;
    // Read from the server's text of the amount, without a QString on the way.
    Money money(int column) const override;
    // NULL and an empty text are the same group, as the statements sort them.
    bool same(int column) const override;
    Mark mark() const override;
    bool restore(const Mark &mark) override;
    QString error() const override { return m_error; }
    // Whether error() is the server's (the rows stopped coming), not the file's.
    bool streamFailed() const { return m_streamFailed; }
    // The rows read so far.
    qint64 count() const { return m_count; }

private:
    struct Record
    {
        QByteArray bytes;
        std::vector<std::pair<int, int>> cells; // start and length in bytes; length -1: NULL
        qint64 at = -1;                        // where it stands in the file
    };
    bool fromStream(Record &into);
    bool drainStream();
    bool readRecord(Record &into);
    void index(Record &record) const;
    QByteArrayView cell(const Record &r, int column) const;
    bool fail(const QString &error);
    bool failWriting();
    bool failStream();

    RowStream *m_stream; // null once read to its end
    QTemporaryFile m_file;
    qint64 m_written = 0;
    qint64 m_count = 0;
    QHash<QString, int> m_columns; // lower-case names
    std::vector<QMetaType> m_types; // as the stream gives them; unknown until a value comes
    Record m_current;
    Record m_previous;
    QString m_error;
    bool m_streamFailed = false;
};
