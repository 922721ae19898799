#pragma once

#include <QByteArray>
#include <QString>

// What a statement of a backup becomes when a restore runs it inside the database
// being restored: every table it names takes a reserved prefix, so the copy is
// built beside the live tables and never touches them; statements about databases
// (CREATE, DROP, ALTER DATABASE, USE) are dropped; a change of SQL mode stays
// strict. Anything a backup has no business doing (other statements, names of
// another database, foreign keys, tables of the reserved prefixes) is refused.
class RestoreScript
{
public:
    static const QByteArray copyPrefix;   // "tolvera_rec_": the copy being built
    static const QByteArray parkedPrefix; // "tolvera_ant_": the old tables after the swap
    // Added to every SQL mode the script sets: a damaged value is an error, not a zero.
    static const QByteArray strictModes;

    struct Result
    {
        QByteArray sql;  // empty: nothing to run
        QString refusal; // why the statement is refused; empty when accepted
        QByteArray createdTable; // the table a CREATE TABLE makes, as the script names it
    };
    static Result rewrite(const QByteArray &statement);
};
