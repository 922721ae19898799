#pragma once

#include "core/esocial/esocialmonth.h"
#include "core/esocial/eventkind.h"
#include "core/esocial/payitems.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The text of each event, unsigned (the signature is added by EventSigner), in the
// element order of the layout S-1.3 schemas. Amounts are the receipts' own cents.
class EventBuilder
{
public:
    struct Header
    {
        QString id;          // the event's Id
        QString period;      // perApur, AAAA-MM
        QString receiptNumber; // nrRecibo of the event rectified; empty for an original
    };
    // The environment and the program, written in every event.
    explicit EventBuilder(const ESocialOrganization &organization);

    // S-1010: one pay item per event (infoRubrica holds one inclusion).
    QByteArray payItemTable(const QString &id, const QString &validFrom, const PayItem &item) const;
    QByteArray remuneration(const Header &header, const ESocialWorker &worker) const; // S-1200
    QByteArray payments(const Header &header, const ESocialWorker &worker) const;     // S-1210
    QByteArray closing(const QString &id, const QString &period, bool remuneration, bool payments) const; // S-1299
    // The envelope of up to 50 signed events of one group (EnvioLoteEventos v1_1_1).
    QByteArray batch(int group, const QList<std::pair<QString, QByteArray>> &events) const;

    static QString version(); // verProc
    static QString amount(Money m) { return m.toDecimalText(); }

private:
    const ESocialOrganization &m_org;
};
