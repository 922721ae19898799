#pragma once

#include "core/esocial/esocialmonth.h"
#include "core/esocial/eventkind.h"
#include "core/esocial/eventlog.h"

#include <QByteArray>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

class EventSigner;
class SchemaValidator;

// One run of the eSocial events of an organization's month, for the window and the
// command line alike: reads the receipts, lists what the registers lack, signs with
// the certificate, validates every event against the official schemas, writes the
// files (one per event, one batch envelope per 50, the summary PDF) in
// <folder>/eSocial/<CNPJ>/<AAAA-MM>/ and logs each event. An event already logged is
// written again only as a rectifying one, when the caller gives the receipt number
// of the original.
class ESocialGeneration
{
public:
    struct Request
    {
        int empresa = 0;
        QDate month;           // any day of it
        QString folder;        // where eSocial/ goes
        QString certificate;   // the PKCS#12 file
        QByteArray password;   // cleared by run()
        bool close = false;    // also S-1299
        // For an event already logged: the government's receipt number of the original
        // (1.1.0000000000000000000) to rectify it, or empty to leave it.
        std::function<QString(const EventLog::Entry &original, const QString &who)> rectify;
        QDateTime now = QDateTime::currentDateTime();
        // How far the run is: each event signed and validated, then each file written.
        std::function<void(int done, int total)> progress;
    };
    struct Result
    {
        QStringList missing;  // what the registers lack, register named
        QStringList invalid;  // events refused by the schemas: not written
        QStringList skipped;  // events already written, left as they were
        QStringList files;    // every file written, the summary last
        QString directory;
        int events = 0, rectifying = 0;
    };

    ESocialGeneration(SchemaValidator &validator, EventSigner &signer);
    // False with *error when nothing could be done (no database, wrong password,
    // expired certificate, an unwritable folder): then no file is left behind.
    bool run(const QSqlDatabase &db, Request request, Result *result, QString *error);

    static QString eventId(const QString &cnpjRoot, const QDateTime &when, int sequence);
    static QString directoryFor(const QString &folder, const QString &cnpj, const QString &period);

private:
    struct Planned
    {
        EventKind kind;
        const ESocialWorker *worker = nullptr;
        int payItem = -1;
        QString receiptNumber;
    };
    struct Written
    {
        Planned plan;
        QString id;
        QByteArray bytes;
    };
    QList<Planned> plan(const Request &request, const QList<EventLog::Entry> &logged, Result *result) const;
    bool makeEvent(const Planned &p, const QString &id, Written *out, QString *problem) const;
    bool startIds(const QSqlDatabase &db, const QDateTime &now, QString *error);
    QString nextId();
    bool writeAll(const QList<Written> &events, Result *result, QString *error);
    bool writeSummary(const QList<Written> &events, Result *result, QString *error) const;
    bool record(const QSqlDatabase &db, const QList<Written> &events, const QDateTime &now, Result *result,
                QString *error);
    void removeWritten(Result *result) const;
    QString who(const ESocialWorker &w) const;

    SchemaValidator &m_validator;
    EventSigner &m_signer;
    ESocialMonth m_month;
    std::function<void(int done, int total)> m_progress;
    int m_steps = 0;
    QDateTime m_idTime;
    int m_sequence = 0;
};
