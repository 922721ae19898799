#include "core/backup/scriptreader.h"

#include <QIODevice>
#include <algorithm>

namespace {

constexpr qsizetype chunkSize = 1 << 20;
constexpr qsizetype longestCommandLine = 64 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

bool hasText(const char *p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (!isBlank(p[i]))
            return true;
    return false;
}

} // namespace

ScriptReader::ScriptReader(QIODevice *device) : m_device(device) {}

bool ScriptReader::ensure(qsizetype n)
{
    if (m_buffer.size() - m_pos >= n)
        return true;
    if (m_ended)
        return false;
    if (m_pos > 0) {
        m_consumed += m_pos;
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    while (m_buffer.size() < n && !m_ended) {
        const qsizetype old = m_buffer.size();
        m_buffer.resize(old + chunkSize);
        qint64 got = m_device->read(m_buffer.data() + old, chunkSize);
        if (got < 0) {
            m_error = m_device->errorString();
            got = 0;
        }
        m_buffer.resize(old + got);
        if (got == 0)
            m_ended = true;
    }
    return m_buffer.size() - m_pos >= n;
}

// DELIMITER and SOURCE are the client's own commands: one line each, no delimiter.
bool ScriptReader::lineCommand(Statement *statement)
{
    ensure(16);
    qsizetype i = m_pos;
    while (i < m_buffer.size() && (m_buffer.at(i) == ' ' || m_buffer.at(i) == '\t'))
        ++i;
    const QByteArray head = m_buffer.mid(i, 10).toUpper();
    const bool delimiter = head.startsWith("DELIMITER") && head.size() > 9 && isBlank(head.at(9));
    const bool source = (head.startsWith("SOURCE") && head.size() > 6 && isBlank(head.at(6)))
                        || (head.startsWith("\\.") && head.size() > 2 && isBlank(head.at(2)));
    if (!delimiter && !source)
        return false;
    qsizetype eol = m_buffer.indexOf('\n', m_pos);
    while (eol < 0 && m_buffer.size() - m_pos < longestCommandLine && ensure(m_buffer.size() - m_pos + 1))
        eol = m_buffer.indexOf('\n', m_pos);
    const qsizetype end = eol < 0 ? m_buffer.size() : eol;
    const QByteArray line = m_buffer.mid(m_pos, end - m_pos).simplified();
    const qsizetype space = line.indexOf(' ');
    QByteArray argument = space < 0 ? QByteArray() : line.mid(space + 1);
    if (argument.isEmpty())
        return false;
    const int line0 = m_line;
    m_pos = eol < 0 ? end : end + 1;
    if (eol >= 0) {
        ++m_line;
        m_atLineStart = true;
    }
    if (delimiter) {
        m_delimiter = argument;
        statement->kind = Statement::Kind::Sql;
        return false;
    }
    while (argument.endsWith(';'))
        argument.chop(1);
    statement->kind = Statement::Kind::Source;
    statement->text = argument.trimmed();
    statement->line = line0;
    statement->terminated = true;
    return true;
}

// Skips to (not past) the next `stop`, appending what it passes to *keep if given.
void ScriptReader::skipTo(char stop, QByteArray *keep)
{
    for (;;) {
        if (!ensure(1))
            return;
        const qsizetype at = m_buffer.indexOf(stop, m_pos);
        const qsizetype end = at < 0 ? m_buffer.size() : at;
        if (keep)
            keep->append(m_buffer.constData() + m_pos, end - m_pos);
        m_pos = end;
        if (at >= 0)
            return;
    }
}

// A quoted text or name, quotes included; backslash escapes and doubled quotes.
void ScriptReader::copyQuoted(QByteArray *out)
{
    const char quote = m_buffer.at(m_pos);
    out->append(quote);
    ++m_pos;
    for (;;) {
        if (!ensure(1))
            return;
        const char *p = m_buffer.constData();
        const qsizetype size = m_buffer.size();
        qsizetype i = m_pos;
        while (i < size && p[i] != quote && p[i] != '\n' && (p[i] != '\\' || quote == '`'))
            ++i;
        out->append(p + m_pos, i - m_pos);
        m_pos = i;
        if (i == size)
            continue;
        const char c = p[i];
        if (c == '\n') {
            ++m_line;
            out->append(c);
            ++m_pos;
        } else if (c == '\\') {
            ensure(2);
            const qsizetype n = qMin<qsizetype>(2, m_buffer.size() - m_pos);
            if (n == 2 && m_buffer.at(m_pos + 1) == '\n')
                ++m_line;
            out->append(m_buffer.constData() + m_pos, n);
            m_pos += n;
        } else {
            if (ensure(2) && m_buffer.at(m_pos + 1) == quote) { // doubled quote
                out->append(quote).append(quote);
                m_pos += 2;
                continue;
            }
            out->append(quote);
            ++m_pos;
            return;
        }
    }
}

// A /* */ comment from its opening; appended when kept. False when the script ends in it.
bool ScriptReader::copyComment(QByteArray *out, bool keep)
{
    qsizetype from = 2; // past the opening, which must not close itself ("/*/")
    for (;;) {
        const qsizetype close = m_buffer.indexOf("*/", m_pos + from);
        // Without a closing, keep the last byte back: it may be the '*' of one.
        const qsizetype end = close >= 0 ? close + 2 : qMax(m_pos + from, m_buffer.size() - 1);
        m_line += int(std::count(m_buffer.constData() + m_pos, m_buffer.constData() + end, '\n'));
        if (keep)
            out->append(m_buffer.constData() + m_pos, end - m_pos);
        m_pos = end;
        if (close >= 0)
            return true;
        from = 0;
        if (!ensure(2)) {
            const qsizetype rest = m_buffer.size() - m_pos;
            if (keep)
                out->append(m_buffer.constData() + m_pos, rest);
            m_pos += rest;
            return false;
        }
    }
}

bool ScriptReader::next(Statement *statement)
{
    statement->kind = Statement::Kind::Sql;
    statement->text.clear();
    statement->line = 0; // 0 until the statement's first byte
    statement->terminated = true;
    for (;;) {
        const Step step = nextPiece(statement);
        if (step != Step::More)
            return step == Step::Statement;
    }
}

void ScriptReader::begin(Statement *statement) const
{
    if (statement->line == 0)
        statement->line = m_line;
}

// One piece of a statement: a line command, a run of plain bytes, the delimiter,
// a line end, a quoted text or a comment.
ScriptReader::Step ScriptReader::nextPiece(Statement *statement)
{
    QByteArray &text = statement->text;
    const bool started = statement->line > 0;
    if (m_atLineStart && !started) {
        m_atLineStart = false;
        return lineCommand(statement) ? Step::Statement : Step::More;
    }
    if (!ensure(1)) {
        if (started && hasText(text.constData(), text.size())) {
            statement->terminated = false;
            return Step::Statement;
        }
        return Step::End;
    }
    if (copyPlain(statement))
        return Step::More;
    const char c = m_buffer.at(m_pos);
    if (c == m_delimiter.at(0)) {
        ensure(m_delimiter.size());
        if (QByteArrayView(m_buffer).sliced(m_pos).startsWith(m_delimiter)) {
            m_pos += m_delimiter.size();
            return started ? Step::Statement : Step::More;
        }
    }
    if (!copySpecial(c, statement)) {
        begin(statement);
        text.append(c);
        ++m_pos;
    }
    return Step::More;
}

bool ScriptReader::copyPlain(Statement *statement)
{
    const char *p = m_buffer.constData();
    const qsizetype size = m_buffer.size();
    const char d = m_delimiter.at(0);
    qsizetype i = m_pos;
    while (i < size) {
        const char c = p[i];
        if (c == '\n' || c == '\'' || c == '"' || c == '`' || c == '#' || c == '-' || c == '/' || c == d)
            break;
        ++i;
    }
    if (i == m_pos)
        return false;
    if (hasText(p + m_pos, i - m_pos))
        begin(statement);
    if (statement->line > 0)
        statement->text.append(p + m_pos, i - m_pos);
    m_pos = i;
    return true;
}

// Line ends, quotes and comments; false for a byte that is only itself.
bool ScriptReader::copySpecial(char c, Statement *statement)
{
    QByteArray &text = statement->text;
    switch (c) {
    case '\n':
        ++m_line;
        m_atLineStart = true;
        if (statement->line > 0)
            text.append(c);
        ++m_pos;
        return true;
    case '\'':
    case '"':
    case '`':
        begin(statement);
        copyQuoted(&text);
        return true;
    case '#':
        skipTo('\n', nullptr);
        if (statement->line > 0)
            text.append(' ');
        return true;
    case '-':
        ensure(3);
        if (m_buffer.size() - m_pos >= 2 && m_buffer.at(m_pos + 1) == '-'
            && (m_buffer.size() - m_pos == 2 || isBlank(m_buffer.at(m_pos + 2)))) {
            skipTo('\n', nullptr);
            if (statement->line > 0)
                text.append(' ');
            return true;
        }
        return false;
    case '/':
        ensure(12);
        if (m_buffer.size() - m_pos >= 2 && m_buffer.at(m_pos + 1) == '*') {
            const QByteArrayView rest = QByteArrayView(m_buffer).sliced(m_pos);
            // The sandbox line of recent dumps speaks to the client, not the server.
            const bool sandbox = rest.startsWith("/*M!999999\\-");
            const bool executable = !sandbox && (rest.startsWith("/*!") || rest.startsWith("/*M!"));
            if (executable)
                begin(statement);
            copyComment(&text, executable);
            if (!executable && statement->line > 0)
                text.append(' ');
            return true;
        }
        return false;
    default:
        return false;
    }
}
