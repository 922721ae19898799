#pragma once

#include "core/registers/recordcontroller.h"

class AccessControl;

// The users register's rules over the record screen: one reserved login that is
// never altered, deleted or stripped of its password, the password erase, and no
// closing in the middle of an operation. A password is emptied by the erase, or set
// by "Definir Senha" (a new user's first password).
class UsuariosController : public RecordController
{
    Q_OBJECT
public:
    UsuariosController(Query *usuarios, RecordView *view, QObject *parent = nullptr);

    static const QString reservedLogin;
    static RecordRules usuariosRules();
    // The users query with its statements, as the data module and the users
    // register both keep it.
    static Query *usuariosQuery(const QString &connection, QObject *parent);

    bool close() override;
    void include() override;
    void alter() override;
    void remove() override;
    void erasePassword(); // BTSenha, "Apagar Senha"
    // BTDefineSenha, "Definir Senha": asked twice, stored as a hash.
    void setPassword();
    // Who is logged in decides whether passwords may be set; without it, nobody is.
    void setAccess(const AccessControl *access) { m_access = access; }

private:
    // The refusals that come before any state check; true when refused.
    bool refusedUser(const QString &reservedMessage);
    // The state checks of alter, delete and erase; true when refused.
    bool refusedState(State busyState, const QString &busy, const QString &notNow);
    const AccessControl *m_access = nullptr;
};
