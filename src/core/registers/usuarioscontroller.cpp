#include "core/registers/usuarioscontroller.h"

#include "core/access/accesscontrol.h"
#include "core/db/passwordcolumn.h"
#include "core/db/query.h"
#include "core/messages.h"
#include "core/settings/passwordhash.h"

const QString UsuariosController::reservedLogin = QStringLiteral("TAVORIM");

namespace {
const QString kLogin = QStringLiteral("Login");
const QString kCannotAlter = QStringLiteral("Este Usuário Não Pode Ser Alterado");
} // namespace

UsuariosController::UsuariosController(Query *usuarios, RecordView *view, QObject *parent)
    : RecordController(usuarios, usuariosRules(), view, parent)
{
}

RecordRules UsuariosController::usuariosRules()
{
    RecordRules r;
    r.maxCodeSql = QStringLiteral("Select Max(Codigo) as Ultimo from usuarios");
    r.firstControl = QStringLiteral("EDTCodigo");
    r.required = {
        {kLogin, QStringLiteral("Voce Esqueceu de Informar o Login do Usuário"), QStringLiteral("EDTCodigo")},
        {QStringLiteral("Nome"), QStringLiteral("Voce Esqueceu de Informar o Nome do Usuário"),
         QStringLiteral("EDTDescricao")},
    };
    r.confirmSave = QStringLiteral("Confirma a Inclusão/Alteração do Usuário ? ");
    r.insertFailed = QStringLiteral("Não Foi Possível Efetivar a Inclusão do Usuário");
    r.updateFailed = QStringLiteral("Não Foi Possível Efetivar as Alterações do Usuário");
    r.nameField = kLogin;
    r.confirmDelete = QStringLiteral("Confirma a Exclusão do Usuário ? ");
    return r;
}

Query *UsuariosController::usuariosQuery(const QString &connection, QObject *parent)
{
    auto *q = new Query(connection, parent);
    q->setObjectName(QStringLiteral("Usuarios"));
    q->setSql(QStringLiteral("Select * from usuarios\norder by Login"));
    q->setFields({QStringLiteral("Codigo"), QStringLiteral("Login"), QStringLiteral("Senha"), QStringLiteral("Nome"),
                  QStringLiteral("Perfil"), QStringLiteral("Adm")});
    q->setInsertSql(QStringLiteral("INSERT INTO usuarios\n  (Codigo, Login, Senha, Nome, Perfil, Adm)\nVALUES\n"
                                   "  (:Codigo, :Login, :Senha, :Nome, :Perfil, :Adm)"));
    q->setUpdateSql(
        QStringLiteral("UPDATE usuarios\nSET\n  Codigo = :Codigo, Login = :Login, Senha = :Senha, Nome = :Nome, "
                       "Perfil = :Perfil, Adm = :Adm\nWHERE\n  Codigo = :Old_Codigo"));
    q->setDeleteSql(QStringLiteral("DELETE FROM usuarios\nWHERE\n  Codigo = :Old_Codigo"));
    q->setRefreshSql(
        QStringLiteral("SELECT usuarios.Codigo, usuarios.Login, usuarios.Senha, usuarios.Nome, usuarios.Perfil, "
                       "usuarios.Adm FROM usuarios\nWHERE\n  usuarios.Codigo = :Codigo"));
    q->setKeyFields({QStringLiteral("Codigo")});
    return q;
}

bool UsuariosController::refusedUser(const QString &reservedMessage)
{
    const QString login = query()->asString(kLogin);
    if (login.isEmpty()) {
        messages().error(QStringLiteral("Não Existe Usuário Selecionado"));
        return true;
    }
    if (login == reservedLogin) {
        messages().error(reservedMessage);
        return true;
    }
    return false;
}

bool UsuariosController::refusedState(State busyState, const QString &busy, const QString &notNow)
{
    if (state() == busyState) {
        messages().error(busy);
        return true;
    }
    // A row left pending by a declined save must not be written or dropped on the way.
    if (state() != State::Browsing || query()->isEditing()) {
        messages().error(notNow);
        return true;
    }
    return false;
}

bool UsuariosController::close()
{
    // A delete or a password being written is not left half done.
    if (state() != State::Browsing && !query()->isEditing()) {
        messages().error(QStringLiteral("Existe uma Operação Não Concluída!\r\rNão Posso Fechar a Tela"));
        return false;
    }
    return RecordController::close();
}

void UsuariosController::include()
{
    const bool wasBrowsing = state() == State::Browsing;
    RecordController::include();
    if (wasBrowsing && state() == State::Including)
        query()->setValue(QStringLiteral("Adm"), 0);
}

void UsuariosController::alter()
{
    if (refusedUser(kCannotAlter))
        return;
    RecordController::alter();
}

void UsuariosController::remove()
{
    if (refusedUser(QStringLiteral("Este Usuário Não Pode Ser Excluído")))
        return;
    if (refusedState(State::Deleting, QStringLiteral("Exclusão de Registro em Curso"),
                     QStringLiteral("Exclusão Não é Possível no Momento")))
        return;
    if (!messages().confirmDefaultNo(query()->asString(kLogin)
                                     + QStringLiteral("\r\rConfirma a Exclusão do Usuário ? ")))
        return;
    setState(State::Deleting);
    if (!query()->remove())
        messages().error(query()->lastError());
    setState(State::Browsing);
}

void UsuariosController::erasePassword()
{
    if (refusedUser(kCannotAlter))
        return;
    if (refusedState(State::Altering, QStringLiteral("Alteração de Registro em Curso"),
                     QStringLiteral("Alteração Não é Possível no Momento")))
        return;
    setState(State::Altering);
    // A failure leaves the row in edit: save and abandon stay on offer.
    if (!query()->edit() || !query()->setValue(QStringLiteral("Senha"), QStringLiteral("")) || !query()->post()) {
        messages().error(query()->lastError());
        return;
    }
    setState(State::Browsing);
}

void UsuariosController::setPassword()
{
    if (refusedUser(kCannotAlter))
        return;
    if (refusedState(State::Altering, QStringLiteral("Alteração de Registro em Curso"),
                     QStringLiteral("Alteração Não é Possível no Momento")))
        return;
    if (m_access && !m_access->maySetPasswords()) {
        messages().error(QStringLiteral("Somente um Administrador Pode Definir a Senha de um Usuário"));
        return;
    }
    const QString login = query()->asString(kLogin);
    // Typed as the login box sends it: upper case.
    const auto fresh = messages().input(QStringLiteral("Definir Senha de ") + login, QStringLiteral("Nova Senha"),
                                        QString(), true);
    if (!fresh)
        return;
    const auto again = messages().input(QStringLiteral("Definir Senha de ") + login,
                                        QStringLiteral("Confirmação da Senha"), QString(), true);
    if (!again)
        return;
    if (AccessControl::typed(*fresh) != AccessControl::typed(*again)) {
        messages().error(QStringLiteral("Confirmação de Nova Senha Inválida"));
        return;
    }
    const QString hash = PasswordHash::hash(AccessControl::typed(*fresh));
    QString problem;
    if (hash.isEmpty())
        problem = QStringLiteral("A senha cifrada não pôde ser gerada.");
    else if (PasswordColumn::width(query()->database()) < hash.size())
        problem = QStringLiteral("A coluna Senha da tabela usuarios é curta demais para a senha cifrada.");
    if (!problem.isEmpty()) {
        messages().error(QStringLiteral("Não Foi Possível Definir a Senha\r\r") + problem);
        return;
    }
    setState(State::Altering);
    const bool stored = query()->edit() && query()->setValue(QStringLiteral("Senha"), hash) && query()->post();
    if (!stored) {
        const QString error = query()->lastError();
        query()->cancel();
        setState(State::Browsing);
        messages().error(QStringLiteral("Não Foi Possível Definir a Senha\r\r") + error);
        return;
    }
    setState(State::Browsing);
    messages().information(QStringLiteral("Senha Definida com Sucesso."));
}
