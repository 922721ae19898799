#include "core/esocial/esocialgeneration.h"

#include "core/esocial/esocialsummary.h"
#include "core/esocial/eventbuilder.h"
#include "core/esocial/eventsigner.h"
#include "core/esocial/payitems.h"
#include "core/esocial/schemavalidator.h"
#include "core/io/safefile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <utility>

using namespace Qt::StringLiterals;

ESocialGeneration::ESocialGeneration(SchemaValidator &validator, EventSigner &signer)
    : m_validator(validator), m_signer(signer)
{
}

QString ESocialGeneration::eventId(const QString &cnpjRoot, const QDateTime &when, int sequence)
{
    // ID, inscription type 1, the root completed with zeros to 14 digits, the time
    // of the run to the second and a sequence within that second.
    return u"ID1"_s + cnpjRoot.leftJustified(14, u'0', true) + when.toString(u"yyyyMMddHHmmss"_s)
           + u"%1"_s.arg(sequence, 5, 10, QChar(u'0'));
}

QString ESocialGeneration::directoryFor(const QString &folder, const QString &cnpj, const QString &period)
{
    return QDir(folder).filePath(u"eSocial/"_s + cnpj + u'/' + period);
}

QString ESocialGeneration::who(const ESocialWorker &w) const
{
    return u"Autônomo %1 (%2)"_s.arg(w.codigo).arg(w.nome);
}

bool ESocialGeneration::run(const QSqlDatabase &db, Request request, Result *result, QString *error)
{
    *result = Result();
    QByteArray password = std::exchange(request.password, {});
    struct Wipe
    {
        QByteArray &bytes;
        ~Wipe() { bytes.fill('\0'); }
    } wipe{password};
    if (!m_month.read(db, request.empresa, request.month, error))
        return false;
    result->missing = m_month.missing;
    result->directory = directoryFor(request.folder, m_month.organization.cnpj, m_month.period());
    if (!m_month.organizationReady || (m_month.workers.isEmpty() && !request.close))
        return true; // nothing a register allows: the list says what to fix
    QString refusal = SafeFile::refusal(QDir(request.folder).filePath(u"x"_s));
    if (!refusal.isEmpty()) {
        *error = u"A pasta %1 não pode receber os arquivos: %2"_s.arg(request.folder, refusal);
        return false;
    }
    if (!m_signer.load(request.certificate, password, error, request.now.toUTC()))
        return false;
    QList<EventLog::Entry> logged;
    if (!EventLog::read(db, request.empresa, m_month.period(), &logged, error))
        return false;
    const QList<Planned> planned = plan(request, logged, result);
    // Making an event and writing its file take about as long.
    m_progress = request.progress;
    m_steps = int(planned.size()) * 2;
    if (!startIds(db, request.now, error))
        return false;
    QList<Written> events;
    for (const Planned &p : planned) {
        Written w;
        QString problem;
        if (makeEvent(p, nextId(), &w, &problem))
            events << w;
        else
            result->invalid << EventKinds::code(p.kind) + u' ' + (p.worker ? who(*p.worker) : m_month.organization.nome)
                                   + u": "_s + problem;
        if (m_progress)
            m_progress(int(events.size() + result->invalid.size()), m_steps);
    }
    if (events.isEmpty())
        return true;
    return writeAll(events, result, error) && record(db, events, request.now, result, error);
}

QList<ESocialGeneration::Planned> ESocialGeneration::plan(const Request &request,
                                                          const QList<EventLog::Entry> &logged,
                                                          Result *result) const
{
    QList<Planned> out;
    const auto original = [&](EventKind kind, int autonomo) -> const EventLog::Entry * {
        const EventLog::Entry *last = nullptr;
        for (const EventLog::Entry &e : logged) {
            if (e.event == EventKinds::code(kind) && e.autonomo == autonomo
                && (kind == EventKind::PayItems || e.period == m_month.period()))
                last = &e;
        }
        return last;
    };
    if (!m_month.workers.isEmpty()) {
        for (int i = 0; i < PayItems::all().size(); ++i) {
            if (!original(EventKind::PayItems, 0)) // declared once per organization
                out << Planned{EventKind::PayItems, nullptr, i, {}};
        }
    }
    for (const ESocialWorker &w : m_month.workers) {
        for (EventKind kind : {EventKind::Remuneration, EventKind::Payments}) {
            Planned p{kind, &w, -1, {}};
            if (const EventLog::Entry *e = original(kind, w.codigo)) {
                p.receiptNumber = request.rectify ? request.rectify(*e, who(w)).trimmed() : QString();
                if (p.receiptNumber.isEmpty()) {
                    result->skipped << EventKinds::code(kind) + u' ' + who(w) + u": já gerado em "_s
                                           + e->when.toString(u"dd/MM/yyyy HH:mm"_s) + u" ("_s + e->file + u')';
                    continue;
                }
            }
            out << p;
        }
    }
    if (request.close) {
        if (const EventLog::Entry *e = original(EventKind::Closing, 0))
            result->skipped << u"S-1299: o período já foi fechado em "_s + e->when.toString(u"dd/MM/yyyy HH:mm"_s);
        else
            out << Planned{EventKind::Closing, nullptr, -1, {}};
    }
    return out;
}

bool ESocialGeneration::startIds(const QSqlDatabase &db, const QDateTime &now, QString *error)
{
    // A second already used by an earlier run moves this run's ids on by a second.
    m_idTime = now.toUTC();
    m_idTime.setTime(QTime(m_idTime.time().hour(), m_idTime.time().minute(), m_idTime.time().second()));
    m_sequence = 0;
    for (;;) {
        bool used = false;
        if (!EventLog::idsStartWith(db, eventId(m_month.organization.root(), m_idTime, 0).chopped(5), &used, error))
            return false;
        if (!used)
            return true;
        m_idTime = m_idTime.addSecs(1);
    }
}

QString ESocialGeneration::nextId()
{
    if (m_sequence == 99999) {
        m_sequence = 0;
        m_idTime = m_idTime.addSecs(1);
    }
    return eventId(m_month.organization.root(), m_idTime, ++m_sequence);
}

namespace {

struct Document
{
    explicit Document(const QByteArray &text)
        : doc(xmlReadMemory(text.constData(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET))
    {
    }
    ~Document() { xmlFreeDoc(doc); }
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;
    QByteArray bytes() const
    {
        xmlChar *out = nullptr;
        int size = 0;
        xmlDocDumpMemoryEnc(doc, &out, &size, "UTF-8");
        QByteArray result(reinterpret_cast<const char *>(out), size);
        xmlFree(out);
        return result;
    }
    xmlDoc *doc;
};

} // namespace

bool ESocialGeneration::makeEvent(const Planned &p, const QString &id, Written *out, QString *problem) const
{
    const EventBuilder builder(m_month.organization);
    const EventBuilder::Header header{id, m_month.period(), p.receiptNumber};
    QByteArray text;
    switch (p.kind) {
    case EventKind::PayItems:
        text = builder.payItemTable(id, m_month.period(), PayItems::all().at(p.payItem));
        break;
    case EventKind::Remuneration: text = builder.remuneration(header, *p.worker); break;
    case EventKind::Payments: text = builder.payments(header, *p.worker); break;
    case EventKind::Closing:
        text = builder.closing(id, m_month.period(), !m_month.workers.isEmpty(), !m_month.workers.isEmpty());
        break;
    }
    Document d(text);
    if (!d.doc) {
        *problem = u"o evento montado não é um XML bem formado"_s;
        return false;
    }
    *problem = m_signer.sign(d.doc);
    if (problem->isEmpty())
        *problem = m_validator.check(p.kind, d.doc);
    if (!problem->isEmpty())
        return false;
    *out = Written{p, id, d.bytes()};
    return true;
}

bool ESocialGeneration::writeAll(const QList<Written> &events, Result *result, QString *error)
{
    if (!QDir().mkpath(result->directory)) {
        *error = u"Não foi possível criar a pasta %1."_s.arg(result->directory);
        return false;
    }
    const QDir dir(result->directory);
    QList<std::pair<QString, QByteArray>> files;
    for (const Written &w : events)
        files.append({dir.filePath(w.id + u".xml"_s), w.bytes});
    const EventBuilder builder(m_month.organization);
    for (int group : {1, 3}) {
        QList<std::pair<QString, QByteArray>> batch;
        int number = 0;
        for (qsizetype i = 0; i <= events.size(); ++i) {
            const bool end = i == events.size();
            if (!end && EventKinds::batchGroup(events[i].plan.kind) == group)
                batch.append({events[i].id, events[i].bytes});
            if (!batch.isEmpty() && (batch.size() == 50 || end)) {
                const QByteArray text = builder.batch(group, batch);
                const QString problem = m_validator.checkBatch(text);
                if (!problem.isEmpty()) {
                    *error = u"O lote de eventos foi recusado pelo esquema: "_s + problem;
                    return false;
                }
                files.append({dir.filePath(u"lote-%1-%2.xml"_s.arg(group).arg(++number, 3, 10, QChar(u'0'))), text});
                batch.clear();
            }
        }
    }
    for (const auto &[path, bytes] : files) {
        QString problem;
        if (!SafeFile::save(path, bytes, &problem)) {
            removeWritten(result);
            *error = problem;
            return false;
        }
        result->files << path;
        if (m_progress)
            m_progress(m_steps / 2 + int(qMin(result->files.size(), events.size())), m_steps);
    }
    return writeSummary(events, result, error);
}

void ESocialGeneration::removeWritten(Result *result) const
{
    for (const QString &path : std::as_const(result->files))
        QFile::remove(path);
    result->files.clear();
}

bool ESocialGeneration::writeSummary(const QList<Written> &events, Result *result, QString *error) const
{
    QList<const ESocialWorker *> workers;
    for (const Written &w : events) {
        if (w.plan.kind == EventKind::Remuneration)
            workers << w.plan.worker;
    }
    const QString path = QDir(result->directory).filePath(u"resumo-eSocial-%1.pdf"_s.arg(m_month.period()));
    QString problem;
    if (!ESocialSummary::write(path, m_month.organization, m_month.period(), workers, &problem)) {
        removeWritten(result);
        *error = problem;
        return false;
    }
    result->files << path;
    return true;
}

bool ESocialGeneration::record(const QSqlDatabase &db, const QList<Written> &events, const QDateTime &now,
                               Result *result, QString *error)
{
    QList<EventLog::Entry> entries;
    for (const Written &w : events) {
        EventLog::Entry e;
        e.id = w.id;
        e.event = EventKinds::code(w.plan.kind);
        e.period = m_month.period();
        e.empresa = m_month.organization.codigo;
        e.autonomo = w.plan.worker ? w.plan.worker->codigo : 0;
        e.rectifying = !w.plan.receiptNumber.isEmpty();
        e.receiptNumber = w.plan.receiptNumber;
        e.file = w.id + u".xml"_s;
        e.hash = QString::fromLatin1(QCryptographicHash::hash(w.bytes, QCryptographicHash::Sha256).toHex());
        e.when = now;
        entries << e;
        result->events++;
        result->rectifying += e.rectifying ? 1 : 0;
    }
    if (EventLog::record(db, entries, error))
        return true;
    // Files the log does not know would be sent without a trace: none stay.
    removeWritten(result);
    result->events = result->rectifying = 0;
    *error = u"Os eventos não puderam ser registrados (%1). Nenhum arquivo foi mantido."_s.arg(*error);
    return false;
}
