#include "core/esocial/schemavalidator.h"

#include <QDir>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

using namespace Qt::StringLiterals;

// Resources of a static library are linked in only when named.
static void initSchemaResources()
{
    Q_INIT_RESOURCE(schemas);
}

namespace {

struct Fault
{
    QString text;
};

// The first structured error: its element and libxml2's words, said in Portuguese.
void collect(void *data, const xmlError *error)
{
    auto *fault = static_cast<Fault *>(data);
    if (!fault->text.isEmpty() || !error)
        return;
    QString message = QString::fromUtf8(error->message).trimmed();
    QString field;
    if (error->node) {
        const auto *node = static_cast<const xmlNode *>(error->node);
        field = QString::fromUtf8(reinterpret_cast<const char *>(node->name));
    }
    QString rule;
    const qsizetype facet = message.indexOf(u"[facet '"_s);
    if (facet >= 0)
        rule = message.mid(facet + 8, message.indexOf(u'\'', facet + 8) - facet - 8);
    QString text = field.isEmpty() ? u"documento"_s : u"campo "_s + field;
    if (!rule.isEmpty())
        text += u": fora da regra %1 do leiaute"_s.arg(rule);
    else if (message.contains(u"is not expected"_s) || message.contains(u"Missing child"_s))
        text += u": fora da ordem ou da ocorrência que o leiaute define"_s;
    else
        text += u": valor recusado pelo leiaute"_s;
    fault->text = text + u" (linha %1: %2)"_s.arg(error->line).arg(message);
}

} // namespace

SchemaValidator::SchemaValidator()
{
    initSchemaResources();
    xmlInitParser();
    // The includes (tipos.xsd, the signature schema) are read beside the event's schema.
    m_ready = m_dir.isValid();
    const QDir resources(u":/esocial"_s);
    for (const QString &name : resources.entryList(QDir::Files)) {
        QFile in(resources.filePath(name));
        QFile out(m_dir.filePath(name));
        m_ready = m_ready && in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly)
                  && out.write(in.readAll()) == in.size() && out.flush();
    }
}

SchemaValidator::~SchemaValidator()
{
    for (auto &[name, s] : m_schemas)
        xmlSchemaFree(s);
}

xmlSchema *SchemaValidator::schema(const QString &file)
{
    const auto found = m_schemas.find(file);
    if (found != m_schemas.end())
        return found->second;
    xmlSchema *s = nullptr;
    if (m_ready) {
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(QFile::encodeName(m_dir.filePath(file)).constData());
        if (parser) {
            xmlSchemaSetParserStructuredErrors(parser, [](void *, xmlErrorPtr) {}, nullptr);
            s = xmlSchemaParse(parser);
            xmlSchemaFreeParserCtxt(parser);
        }
    }
    m_schemas[file] = s;
    return s;
}

QString SchemaValidator::validate(xmlSchema *s, xmlDoc *document)
{
    if (!s)
        return u"os esquemas do leiaute S-1.3 não puderam ser lidos"_s;
    if (!document)
        return u"o documento não é um XML bem formado"_s;
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(s);
    Fault fault;
    xmlSchemaSetValidStructuredErrors(
        context, [](void *data, xmlErrorPtr error) { collect(data, error); }, &fault);
    const int result = xmlSchemaValidateDoc(context, document);
    xmlSchemaFreeValidCtxt(context);
    if (result == 0)
        return {};
    return fault.text.isEmpty() ? u"documento recusado pelo esquema (código %1)"_s.arg(result) : fault.text;
}

QString SchemaValidator::check(EventKind kind, xmlDoc *document)
{
    return validate(schema(EventKinds::schemaFile(kind)), document);
}

namespace {

QString checkText(const QByteArray &text, const std::function<QString(xmlDoc *)> &work)
{
    xmlDoc *doc = xmlReadMemory(text.constData(), int(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    const QString result = work(doc);
    if (doc)
        xmlFreeDoc(doc);
    return result;
}

} // namespace

QString SchemaValidator::check(EventKind kind, const QByteArray &text)
{
    return checkText(text, [&](xmlDoc *doc) { return check(kind, doc); });
}

QString SchemaValidator::checkBatch(const QByteArray &text)
{
    return checkText(text, [&](xmlDoc *doc) { return validate(schema(u"EnvioLoteEventos-v1_1_1.xsd"_s), doc); });
}
