#pragma once

#include <QString>
#include <QVariant>

// The access profile of usuarios.Perfil as the users register shows it by name.
class Profile
{
public:
    // The name of a stored profile; a null profile is "Administrador", an unknown one empty.
    static QString text(const QVariant &perfil);
    // The stored value of a name, exact and case-sensitive; false: *perfil is left unchanged.
    static bool fromText(const QString &text, QVariant *perfil);
};
