#pragma once

#include "core/taxes/taxtable.h"

#include <QSqlDatabase>

// The tables the law set from February 2024 on, as the program ships them (the
// first run puts the same rows in a new database; a test keeps the two equal).
// Sources, one per table, are listed in the README.
class OfficialTables
{
public:
    static const QList<TaxTable> &all(); // oldest first
    // Adds the official tables whose dates the database does not have yet; the
    // count added in *added. False with *error on failure.
    static bool install(const QSqlDatabase &db, int *added, QString *error);
};
