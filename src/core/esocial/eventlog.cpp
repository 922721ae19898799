#include "core/esocial/eventlog.h"

#include "core/db/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool EventLog::read(const QSqlDatabase &db, int empresa, const QString &period, QList<Entry> *entries,
                    QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"SELECT Id, Evento, Periodo, Empresa, Autonomo, IndRetif, NrRecibo, Arquivo, Hash, Gerado "
              "FROM esocial_eventos WHERE Empresa = ? AND (Periodo = ? OR Evento = 'S-1010') ORDER BY Gerado, Id"_s);
    q.addBindValue(empresa);
    q.addBindValue(period);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    entries->clear();
    while (q.next()) {
        Entry e;
        e.id = q.value(0).toString();
        e.event = q.value(1).toString();
        e.period = q.value(2).toString();
        e.empresa = q.value(3).toInt();
        e.autonomo = q.value(4).toInt();
        e.rectifying = q.value(5).toString() == u"2";
        e.receiptNumber = q.value(6).toString();
        e.file = q.value(7).toString();
        e.hash = q.value(8).toString();
        e.when = q.value(9).toDateTime();
        entries->append(e);
    }
    return true;
}

bool EventLog::idsStartWith(const QSqlDatabase &db, const QString &prefix, bool *used, QString *error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT COUNT(*) FROM esocial_eventos WHERE Id LIKE ?"_s);
    q.addBindValue(QString(prefix + u'%'));
    if (!q.exec() || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *used = q.value(0).toInt() > 0;
    return true;
}

bool EventLog::record(const QSqlDatabase &db, const QList<Entry> &entries, QString *error)
{
    const Transaction::Result r = Transaction::run(db, [&](Transaction &t) {
        QSqlQuery q(db);
        if (!q.prepare(u"INSERT INTO esocial_eventos (Id, Evento, Periodo, Empresa, Autonomo, IndRetif, NrRecibo, "
                       "Arquivo, Hash, Gerado) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s))
            return t.fail(q.lastError());
        for (const Entry &e : entries) {
            q.addBindValue(e.id);
            q.addBindValue(e.event);
            q.addBindValue(e.period);
            q.addBindValue(e.empresa);
            q.addBindValue(e.autonomo ? QVariant(e.autonomo) : QVariant(QMetaType::fromType<int>()));
            q.addBindValue(e.rectifying ? u"2"_s : u"1"_s);
            q.addBindValue(e.receiptNumber.isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                     : QVariant(e.receiptNumber));
            q.addBindValue(e.file);
            q.addBindValue(e.hash);
            q.addBindValue(e.when);
            if (!q.exec())
                return t.fail(q.lastError());
        }
        return true;
    });
    if (!r.ok())
        *error = r.error;
    return r.ok();
}
