#include "core/access/profile.h"

QString Profile::text(const QVariant &perfil)
{
    if (perfil.isNull())
        return QStringLiteral("Administrador");
    bool ok = false;
    const int v = perfil.toInt(&ok);
    if (!ok)
        return {};
    switch (v) {
    case 0:
        return QStringLiteral("Administrador");
    case 1:
        return QStringLiteral("Supervisor");
    case 9:
        return QStringLiteral("Operador");
    default:
        return {};
    }
}

bool Profile::fromText(const QString &text, QVariant *perfil)
{
    if (text == u"Administrador")
        *perfil = 0;
    else if (text == u"Supervisor")
        *perfil = 1;
    else if (text == u"Operador")
        *perfil = 9;
    else
        return false;
    return true;
}
