#include "core/esocial/eventkind.h"

using namespace Qt::StringLiterals;

namespace EventKinds {

QString code(EventKind kind)
{
    switch (kind) {
    case EventKind::PayItems: return u"S-1010"_s;
    case EventKind::Remuneration: return u"S-1200"_s;
    case EventKind::Payments: return u"S-1210"_s;
    case EventKind::Closing: return u"S-1299"_s;
    }
    return {};
}

QString element(EventKind kind)
{
    switch (kind) {
    case EventKind::PayItems: return u"evtTabRubrica"_s;
    case EventKind::Remuneration: return u"evtRemun"_s;
    case EventKind::Payments: return u"evtPgtos"_s;
    case EventKind::Closing: return u"evtFechaEvPer"_s;
    }
    return {};
}

QString namespaceOf(EventKind kind)
{
    return u"http://www.esocial.gov.br/schema/evt/%1/v_S_01_03_00"_s.arg(element(kind));
}

QString schemaFile(EventKind kind)
{
    return element(kind) + u".xsd"_s;
}

int batchGroup(EventKind kind)
{
    return kind == EventKind::PayItems ? 1 : 3;
}

} // namespace EventKinds
