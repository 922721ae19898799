#pragma once

#include "core/esocial/eventkind.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <map>
#include <memory>

using xmlDoc = struct _xmlDoc;
using xmlSchema = struct _xmlSchema;

// The official layout S-1.3 schemas (shipped inside the program) through libxml2.
// Each schema is read once; validating a document reads nothing from disk.
class SchemaValidator
{
public:
    SchemaValidator();
    ~SchemaValidator();
    SchemaValidator(const SchemaValidator &) = delete;
    SchemaValidator &operator=(const SchemaValidator &) = delete;

    // Empty when the document is valid; otherwise the first fault, naming the field
    // and the rule: "campo vrRubr: o valor "0.00" não atende à regra minExclusive ...".
    QString check(EventKind kind, xmlDoc *document);
    QString check(EventKind kind, const QByteArray &text);
    QString checkBatch(const QByteArray &text);
    // Whether the schemas could be read (false only for a broken build).
    bool isReady() const { return m_ready; }
    QString schemaPath(const QString &file) const { return m_dir.filePath(file); }

private:
    xmlSchema *schema(const QString &file);
    QString validate(xmlSchema *schema, xmlDoc *document);

    QTemporaryDir m_dir;
    bool m_ready = false;
    std::map<QString, xmlSchema *> m_schemas;
};
