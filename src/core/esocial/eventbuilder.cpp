#include "core/esocial/eventbuilder.h"

#include "core/esocial/payitems.h"

#include <QXmlStreamWriter>

using namespace Qt::StringLiterals;

namespace {

const QString batchNamespace = u"http://www.esocial.gov.br/schema/lote/eventos/envio/v1_1_1"_s;

// One event's document: <eSocial xmlns=...><evtX Id=...>...</evtX></eSocial>.
class EventText
{
public:
    EventText(EventKind kind, const QString &id) : w(&bytes)
    {
        w.writeStartDocument();
        w.writeDefaultNamespace(EventKinds::namespaceOf(kind));
        w.writeStartElement(u"eSocial"_s);
        w.writeStartElement(EventKinds::element(kind));
        w.writeAttribute(u"Id"_s, id);
    }
    void open(const QString &name) { w.writeStartElement(name); }
    void close() { w.writeEndElement(); }
    void value(const QString &name, const QString &text) { w.writeTextElement(name, text); }
    QByteArray finish()
    {
        w.writeEndDocument();
        return bytes;
    }

    QByteArray bytes;
    QXmlStreamWriter w;
};

void employer(EventText &t, const ESocialOrganization &org)
{
    t.open(u"ideEmpregador"_s);
    t.value(u"tpInsc"_s, u"1"_s);
    t.value(u"nrInsc"_s, org.root());
    t.close();
}

void payItem(EventText &t, const PayItem &item, Money value)
{
    if (value.isZero())
        return; // an item of no value is not declared (vrRubr must be above zero)
    t.open(u"itensRemun"_s);
    t.value(u"codRubr"_s, item.code);
    t.value(u"ideTabRubr"_s, PayItems::table);
    t.value(u"vrRubr"_s, EventBuilder::amount(value));
    t.value(u"indApurIR"_s, u"0"_s);
    t.close();
}

} // namespace

EventBuilder::EventBuilder(const ESocialOrganization &organization) : m_org(organization) {}

QString EventBuilder::version()
{
    return u"TOLVERA " TOLVERA_VERSION ""_s;
}

QByteArray EventBuilder::payItemTable(const QString &id, const QString &validFrom, const PayItem &item) const
{
    EventText t(EventKind::PayItems, id);
    t.open(u"ideEvento"_s);
    t.value(u"tpAmb"_s, m_org.production ? u"1"_s : u"2"_s);
    t.value(u"procEmi"_s, u"1"_s);
    t.value(u"verProc"_s, version());
    t.close();
    employer(t, m_org);
    t.open(u"infoRubrica"_s);
    t.open(u"inclusao"_s);
    t.open(u"ideRubrica"_s);
    t.value(u"codRubr"_s, item.code);
    t.value(u"ideTabRubr"_s, PayItems::table);
    t.value(u"iniValid"_s, validFrom);
    t.close();
    t.open(u"dadosRubrica"_s);
    t.value(u"dscRubr"_s, item.description);
    t.value(u"natRubr"_s, item.nature);
    t.value(u"tpRubr"_s, QString::number(item.type));
    t.value(u"codIncCP"_s, item.cp);
    t.value(u"codIncIRRF"_s, item.irrf);
    t.value(u"codIncFGTS"_s, item.fgts);
    t.close();
    t.close();
    t.close();
    return t.finish();
}

namespace {

void periodicHeader(EventText &t, const EventBuilder::Header &h, bool withApuracao, bool production)
{
    t.open(u"ideEvento"_s);
    t.value(u"indRetif"_s, h.receiptNumber.isEmpty() ? u"1"_s : u"2"_s);
    if (!h.receiptNumber.isEmpty())
        t.value(u"nrRecibo"_s, h.receiptNumber);
    if (withApuracao)
        t.value(u"indApuracao"_s, u"1"_s);
    t.value(u"perApur"_s, h.period);
    t.value(u"tpAmb"_s, production ? u"1"_s : u"2"_s);
    t.value(u"procEmi"_s, u"1"_s);
    t.value(u"verProc"_s, EventBuilder::version());
    t.close();
}

// The base already collected elsewhere: indicator 3 when nothing was withheld here
// (the ceiling was reached elsewhere), 2 when the withholding was reduced.
void otherSource(EventText &t, const ESocialWorker &w)
{
    t.open(u"infoMV"_s);
    t.value(u"indMV"_s, w.total(&ESocialReceipt::inss).isZero() ? u"3"_s : u"2"_s);
    t.open(u"remunOutrEmpr"_s);
    t.value(u"tpInsc"_s, w.outraFonte.size() == 14 ? u"1"_s : u"2"_s);
    t.value(u"nrInsc"_s, w.outraFonte);
    t.value(u"codCateg"_s, w.outraCategoria);
    t.value(u"vlrRemunOE"_s, EventBuilder::amount(w.inssRecMonth()));
    t.close();
    t.close();
}

} // namespace

QByteArray EventBuilder::remuneration(const Header &header, const ESocialWorker &worker) const
{
    EventText t(EventKind::Remuneration, header.id);
    periodicHeader(t, header, true, m_org.production);
    employer(t, m_org);
    t.open(u"ideTrabalhador"_s);
    t.value(u"cpfTrab"_s, worker.cpf);
    if (worker.collectedElsewhere())
        otherSource(t, worker);
    // No S-2300 is sent for these workers: name and birth date go here.
    t.open(u"infoComplem"_s);
    t.value(u"nmTrab"_s, worker.nome);
    t.value(u"dtNascto"_s, worker.nascimento.toString(u"yyyy-MM-dd"_s));
    t.close();
    t.close();
    for (const ESocialReceipt &r : worker.receipts) {
        t.open(u"dmDev"_s);
        t.value(u"ideDmDev"_s, QString::number(r.numero));
        t.value(u"codCateg"_s, worker.category());
        t.open(u"infoPerApur"_s);
        t.open(u"ideEstabLot"_s);
        t.value(u"tpInsc"_s, u"1"_s);
        t.value(u"nrInsc"_s, m_org.cnpj);
        t.value(u"codLotacao"_s, m_org.lotacao);
        t.open(u"remunPerApur"_s);
        payItem(t, PayItems::of(PayItem::Service), r.bruto);
        payItem(t, PayItems::of(PayItem::Inss), r.inss);
        payItem(t, PayItems::of(PayItem::Irrf), r.irrf);
        payItem(t, PayItems::of(PayItem::Iss), r.iss);
        payItem(t, PayItems::of(PayItem::Alimony), r.pensao);
        t.close();
        t.close();
        t.close();
        t.open(u"infoComplCont"_s);
        t.value(u"codCBO"_s, worker.cbo);
        t.close();
        t.close();
    }
    return t.finish();
}

namespace {

// A dependant or beneficiary the deductions name: no S-2300 carries them, so infoDep does.
void dependantInfo(EventText &t, const Dependant &d, bool incomeTax)
{
    t.open(u"infoDep"_s);
    t.value(u"cpfDep"_s, d.cpf);
    if (d.nascimento.isValid())
        t.value(u"dtNascto"_s, d.nascimento.toString(u"yyyy-MM-dd"_s));
    t.value(u"nome"_s, d.nome);
    if (incomeTax) {
        t.value(u"depIRRF"_s, u"S"_s);
        t.value(u"tpDep"_s, d.tipo);
        if (d.tipo == u"99")
            t.value(u"descrDep"_s, d.descricao);
    }
    t.close();
}

void incomeTaxDetails(EventText &t, const ESocialWorker &worker)
{
    const QList<Dependant> dependants = worker.deductedDependants();
    const QList<std::pair<Dependant, Money>> alimony = worker.alimonyShares();
    if (worker.total(&ESocialReceipt::irrf).isZero() && dependants.isEmpty() && alimony.isEmpty())
        return;
    t.open(u"infoIRComplem"_s);
    for (const Dependant &d : dependants)
        dependantInfo(t, d, true);
    for (const auto &[d, share] : alimony) {
        if (!dependants.contains(d))
            dependantInfo(t, d, false);
    }
    // The revenue code of the tax withheld from a worker without employment.
    t.open(u"infoIRCR"_s);
    t.value(u"tpCR"_s, u"058806"_s);
    for (const Dependant &d : dependants) {
        t.open(u"dedDepen"_s);
        t.value(u"tpRend"_s, u"11"_s); // monthly pay
        t.value(u"cpfDep"_s, d.cpf);
        t.value(u"vlrDedDep"_s, EventBuilder::amount(worker.dependantDeduction));
        t.close();
    }
    for (const auto &[d, share] : alimony) {
        t.open(u"penAlim"_s);
        t.value(u"tpRend"_s, u"11"_s);
        t.value(u"cpfDep"_s, d.cpf);
        t.value(u"vlrDedPenAlim"_s, EventBuilder::amount(share));
        t.close();
    }
    t.close();
    t.close();
}

} // namespace

QByteArray EventBuilder::payments(const Header &header, const ESocialWorker &worker) const
{
    EventText t(EventKind::Payments, header.id);
    periodicHeader(t, header, false, m_org.production);
    employer(t, m_org);
    t.open(u"ideBenef"_s);
    t.value(u"cpfBenef"_s, worker.cpf);
    for (const ESocialReceipt &r : worker.receipts) {
        t.open(u"infoPgto"_s);
        t.value(u"dtPgto"_s, r.data.toString(u"yyyy-MM-dd"_s));
        t.value(u"tpPgto"_s, u"1"_s);
        t.value(u"perRef"_s, header.period);
        t.value(u"ideDmDev"_s, QString::number(r.numero));
        t.value(u"vrLiq"_s, amount(r.liquido));
        t.close();
    }
    incomeTaxDetails(t, worker);
    t.close();
    return t.finish();
}


QByteArray EventBuilder::closing(const QString &id, const QString &period, bool remuneration, bool payments) const
{
    EventText t(EventKind::Closing, id);
    t.open(u"ideEvento"_s);
    t.value(u"indApuracao"_s, u"1"_s);
    t.value(u"perApur"_s, period);
    t.value(u"tpAmb"_s, m_org.production ? u"1"_s : u"2"_s);
    t.value(u"procEmi"_s, u"1"_s);
    t.value(u"verProc"_s, version());
    t.close();
    employer(t, m_org);
    t.open(u"infoFech"_s);
    t.value(u"evtRemun"_s, remuneration ? u"S"_s : u"N"_s);
    t.value(u"evtPgtos"_s, payments ? u"S"_s : u"N"_s);
    t.value(u"evtComProd"_s, u"N"_s);
    t.value(u"evtContratAvNP"_s, u"N"_s);
    t.value(u"evtInfoComplPer"_s, u"N"_s);
    t.close();
    return t.finish();
}

QByteArray EventBuilder::batch(int group, const QList<std::pair<QString, QByteArray>> &events) const
{
    // The signed events go in byte for byte, without their XML declaration.
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<eSocial xmlns=\"" + batchNamespace.toUtf8()
                     + "\"><envioLoteEventos grupo=\"" + QByteArray::number(group) + "\"><ideEmpregador><tpInsc>1"
                     "</tpInsc><nrInsc>" + m_org.root().toUtf8() + "</nrInsc></ideEmpregador><ideTransmissor>"
                     "<tpInsc>1</tpInsc><nrInsc>" + m_org.cnpj.toUtf8() + "</nrInsc></ideTransmissor><eventos>";
    for (const auto &[id, signedEvent] : events) {
        QByteArray body = signedEvent;
        if (body.startsWith("<?xml"))
            body = body.mid(body.indexOf("?>") + 2).trimmed();
        out += "<evento Id=\"" + id.toUtf8() + "\">" + body + "</evento>";
    }
    out += "</eventos></envioLoteEventos></eSocial>\n";
    return out;
}
