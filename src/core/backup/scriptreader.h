#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Reads an SQL script one statement at a time, as the mysql client splits it: at
// the delimiter outside quotes and comments, with DELIMITER and SOURCE lines.
// The file is read in chunks, so a script of any size takes the memory of its
// largest statement. Bytes go through untouched (no text conversion).
class ScriptReader
{
public:
    explicit ScriptReader(QIODevice *device);

    struct Statement
    {
        enum class Kind { Sql, Source };
        Kind kind = Kind::Sql;
        // The statement without its delimiter; plain comments are dropped, the
        // executable /*! ... */ ones kept. For SOURCE: the file named.
        QByteArray text;
        int line = 0;           // the line it starts on, from 1
        bool terminated = true; // false: the script ended before its delimiter
    };

    // The next statement; false at the end of the script or when it cannot be read.
    bool next(Statement *statement);
    QString error() const { return m_error; } // a read error, else empty
    qint64 position() const { return m_consumed + m_pos; } // bytes read so far

private:
    enum class Step { More, Statement, End };
    Step nextPiece(Statement *statement);
    void begin(Statement *statement) const;
    bool copyPlain(Statement *statement);
    bool copySpecial(char c, Statement *statement);
    bool ensure(qsizetype n);
    bool lineCommand(Statement *statement);
    void skipTo(char stop, QByteArray *keep);
    void copyQuoted(QByteArray *out);
    bool copyComment(QByteArray *out, bool keep);

    QIODevice *m_device;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qint64 m_consumed = 0;
    bool m_ended = false;
    int m_line = 1;
    bool m_atLineStart = true;
    QByteArray m_delimiter = ";";
    QString m_error;
};
