/*
 * Spools a RowStream to a temporary file while the first pass reads it. Each row is encoded as a
 * length-prefixed record, appended to the file, and indexed into cell offsets. After the stream
 * ends, or once a mark is restored, rows are read back from the file by record offset. Only the
 * current and previous records are held in memory, and next() swaps them. The first error is kept
 * and stops further reading.
 */
#include "core/report/spooledrows.h"

#include "core/db/rowstream.h"
#include "core/io/fileerror.h"
#include "core/money/decimal.h"

#include <QDate>
#include <cerrno>
#include <cstring>
#include <iterator>

using namespace Qt::StringLiterals;

SpooledRows::SpooledRows(RowStream &stream)
    : m_stream(&stream)
{
    const QStringList fields = stream.fields();
    for (int c = 0; c < fields.size(); ++c) {
        // Names are compared in lower case, and on duplicate names the first column wins.
        if (!m_columns.contains(fields.at(c).toLower()))
            m_columns.insert(fields.at(c).toLower(), c);
    }
    // Types start invalid and are filled in from the first non-null value of each column.
    m_types.resize(size_t(fields.size()));
    if (!m_file.open())
        fail(u"Não foi possível criar o arquivo temporário do relatório: %1"_s.arg(m_file.errorString()));
}

SpooledRows::~SpooledRows() = default;

bool SpooledRows::failStream()
{
    // The server is marked as the cause only when no earlier error already holds the slot, so
    // streamFailed() always describes error().
    m_streamFailed = m_error.isEmpty();
    return fail(m_stream->error());
}

bool SpooledRows::failWriting()
{
    // The rows go to the temporary folder: a full disk shows there first.
    const int systemError = errno;
    return fail(FileError::writing(m_file.fileName(), systemError, m_file.errorString()));
}

bool SpooledRows::fail(const QString &error)
{
    // Only the first error is kept, and callers use the false return directly.
    if (m_error.isEmpty())
        m_error = error;
    return false;
}

int SpooledRows::column(const QString &field) const
{
    return m_columns.value(field.toLower(), -1);
}

bool SpooledRows::next()
{
    if (!m_error.isEmpty())
        return false;
    // Swapping reuses the old previous record's buffer for the new row. If the read fails, the
    // swap is undone so both records stay as they were.
    std::swap(m_current, m_previous);
    // While the stream lasts, rows come from it and are spooled. After that, next() reads the file
    // in sequence from wherever restore() left it.
    if (m_stream ? fromStream(m_current) : readRecord(m_current)) {
        ++m_row;
        return true;
    }
    std::swap(m_current, m_previous); // the last row stays current
    return false;
}

// A record: its length, then each column's length (-1 for NULL) and bytes.
bool SpooledRows::fromStream(Record &into)
{
    if (!m_stream->next()) {
        if (!m_stream->error().isEmpty())
            return failStream();
        // Clearing the stream sends later reads to the file. The flush makes every written byte
        // readable before any seek.
        m_stream = nullptr;
        if (!m_file.flush())
            return failWriting();
        return false;
    }
    QByteArray &b = into.bytes;
    const int columns = int(m_types.size());
    // The record is sized first: 4 bytes for the total, then 4 per column plus the column's text.
    // Two columns of 3 and 0 bytes give 4 + 7 + 4 = 15, and the stored total is 11.
    qsizetype size = 4;
    for (int c = 0; c < columns; ++c)
        size += qsizetype(sizeof(qint32)) + m_stream->text(c).size();
    b.resize(size);
    char *out = b.data();
    const qint32 total = qint32(size - 4);
    // Lengths are copied in this machine's byte order, and readRecord() and index() read them back
    // with memcpy the same way.
    std::memcpy(out, &total, sizeof total);
    out += sizeof total;
    for (int c = 0; c < columns; ++c) {
        const bool null = m_stream->isNull(c);
        const QByteArrayView text = m_stream->text(c);
        // The type is taken from the column's first non-null value. Until then the column reads as
        // text.
        if (!null && !m_types[size_t(c)].isValid())
            m_types[size_t(c)] = m_stream->value(c).metaType();
        const qint32 length = null ? -1 : qint32(text.size());
        std::memcpy(out, &length, sizeof length);
        out += sizeof length;
        if (!text.isEmpty())
            std::memcpy(out, text.data(), size_t(text.size()));
        out += text.size();
    }
    // The offset is taken before writing because it is where this record starts, and mark() hands
    // it to restore().
    into.at = m_written;
    if (m_file.write(b) != b.size())
        return failWriting();
    m_written += b.size();
    ++m_count;
    index(into);
    return true;
}

bool SpooledRows::readRecord(Record &into)
{
    // The position before reading is the record's start, kept as its offset.
    const qint64 at = m_file.pos();
    qint32 total = 0;
    const qint64 got = m_file.read(reinterpret_cast<char *>(&total), sizeof total);
    // A clean end of file reads zero bytes and simply ends the rows. A partial length or a
    // negative total is an error.
    if (got == 0)
        return false;
    if (got != sizeof total || total < 0)
        return fail(u"O arquivo temporário do relatório está incompleto."_s);
    into.bytes.resize(qsizetype(total) + 4);
    std::memcpy(into.bytes.data(), &total, sizeof total);
    if (m_file.read(into.bytes.data() + 4, total) != total)
        return fail(u"O arquivo temporário do relatório está incompleto."_s);
    into.at = at;
    index(into);
    return true;
}

void SpooledRows::index(Record &record) const
{
    // Index walks the length prefixes. A NULL's -1 is kept as the cell length but skips no bytes.
    record.cells.resize(m_types.size());
    const char *data = record.bytes.constData();
    qsizetype at = 4;
    for (auto &cell : record.cells) {
        qint32 length = 0;
        std::memcpy(&length, data + at, sizeof length);
        at += qsizetype(sizeof length);
        cell = {int(at), length};
        at += qMax(0, length);
    }
}

QByteArrayView SpooledRows::cell(const Record &r, int column) const
{
    const auto [start, length] = r.cells[size_t(column)];
    // NULL and empty text both give an empty view, which is why same() groups them together.
    return length <= 0 ? QByteArrayView() : QByteArrayView(r.bytes.constData() + start, length);
}

QVariant SpooledRows::value(int column, bool previous) const
{
    const Record &r = previous ? m_previous : m_current;
    // A record with no offset means none is loaded: before the first row, or the previous record
    // on the first row.
    if (column < 0 || size_t(column) >= m_types.size() || r.at < 0 || r.cells[size_t(column)].second < 0)
        return {};
    const QByteArrayView text = cell(r, column);
    const QMetaType type = m_types[size_t(column)];
    // Integers and dates are parsed from the server's text. Every other type, including a
    // still-unknown one, comes back as a string.
    if (type == QMetaType::fromType<qlonglong>())
        return text.toLongLong();
    if (type == QMetaType::fromType<QDate>())
        return QDate::fromString(QLatin1StringView(text), Qt::ISODate);
    return QString::fromUtf8(text);
}

Money SpooledRows::money(int column) const
{
    // Only columns typed QString take this path. Their bytes are widened one by one into a 64-unit
    // stack buffer. Longer text and other column types go through the base class and value(). Text
    // that Decimal cannot parse gives a default Money().
    if (column < 0 || size_t(column) >= m_types.size() || m_types[size_t(column)] != QMetaType::fromType<QString>())
        return ReportRowCursor::money(column);
    const QByteArrayView text = cell(m_current, column);
    char16_t wide[64];
    if (text.size() > qsizetype(std::size(wide)))
        return ReportRowCursor::money(column);
    for (qsizetype i = 0; i < text.size(); ++i)
        wide[i] = char16_t(static_cast<unsigned char>(text[i]));
    const std::optional<Decimal> amount = Decimal::fromText(QStringView(wide, text.size()));
    return amount ? Money::rounded(*amount) : Money();
}

bool SpooledRows::same(int column) const
{
    // With no previous record, which is the case on the first row, a row never belongs to the
    // group before it.
    if (column < 0 || size_t(column) >= m_types.size() || m_previous.at < 0)
        return false;
    return cell(m_current, column) == cell(m_previous, column);
}

ReportRowCursor::Mark SpooledRows::mark() const
{
    // The mark holds the row number plus both records' file offsets, so restore() can seek
    // straight to each record.
    return {m_row, m_current.at, m_previous.at};
}

bool SpooledRows::drainStream()
{
    // Draining reads the rest of the stream into the file, so every mark's offsets exist there. A
    // scratch record leaves current and previous untouched.
    Record scratch;
    while (m_stream && fromStream(scratch)) {
    }
    return m_error.isEmpty();
}

bool SpooledRows::restore(const Mark &mark)
{
    if (!m_error.isEmpty())
        return false;
    if (m_stream) {
        // Before anything has been spooled, returning to the start needs no file.
        if (mark.row < 0 && m_count == 0)
            return true; // nothing read yet: the stream itself is the start
        if (!drainStream())
            return false;
    }
    // Both records are cleared before reading, so a failure below leaves neither holding a stale
    // row.
    m_current = Record();
    m_previous = Record();
    m_row = mark.row;
    const QString lost = u"O arquivo temporário do relatório não pôde ser lido: %1"_s;
    // A mark before the first row only rewinds the file, and the next call to next() reads the
    // first record.
    if (mark.row < 0)
        return m_file.seek(0) || fail(lost.arg(m_file.errorString()));
    // Row 0 has no previous record; later rows reload it from previousAt. Reading the current
    // record last leaves the file at the following record, where next() continues.
    if (mark.row > 0 && !(m_file.seek(mark.previousAt) && readRecord(m_previous)))
        return fail(lost.arg(m_file.errorString()));
    if (!(m_file.seek(mark.at) && readRecord(m_current)))
        return fail(lost.arg(m_file.errorString()));
    return true;
}
