#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The table of every event written (esocial_eventos): what a later run of the same
// month finds already done.
class EventLog
{
public:
    struct Entry
    {
        QString id, event, period; // "S-1200", "2025-06"
        int empresa = 0;
        int autonomo = 0; // 0: an event of the organization alone
        bool rectifying = false;
        QString receiptNumber; // nrRecibo of the original, for a rectifying event
        QString file, hash;    // the file written and the SHA-256 of its bytes
        QDateTime when;
    };

    // The organization's events of the period, and its S-1010 of any period.
    static bool read(const QSqlDatabase &db, int empresa, const QString &period, QList<Entry> *entries,
                     QString *error);
    // Whether some event Id starts with `prefix` (the run's inscription and second).
    static bool idsStartWith(const QSqlDatabase &db, const QString &prefix, bool *used, QString *error);
    // Every entry in one transaction: all or none.
    static bool record(const QSqlDatabase &db, const QList<Entry> &entries, QString *error);
};
