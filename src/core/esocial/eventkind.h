#pragma once

#include <QString>

// The events the program writes, with their layout S-1.3 names.
enum class EventKind { PayItems, Remuneration, Payments, Closing };

namespace EventKinds {

QString code(EventKind kind);        // "S-1200"
QString element(EventKind kind);     // "evtRemun"
QString namespaceOf(EventKind kind); // http://www.esocial.gov.br/schema/evt/evtRemun/v_S_01_03_00
QString schemaFile(EventKind kind);  // "evtRemun.xsd"
int batchGroup(EventKind kind);      // envioLoteEventos grupo: 1 tables, 3 periodic events

} // namespace EventKinds
