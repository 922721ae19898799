#include "core/access/accesscontrol.h"

#include "core/access/profile.h"
#include "core/db/passwordcolumn.h"
#include "core/db/query.h"
#include "core/messages.h"
#include "core/settings/passwordhash.h"
#include "core/settings/settingsstore.h"

#include <QLocale>

const QString AccessControl::refusedText =
    QStringLiteral("Login e/ou Senha de Acesso Não Autorizados\r\rO Sistema Será Fechado.");

namespace {

std::function<void()> s_endProgram;

const QString kLogin = QStringLiteral("Login");
const QString kSenha = QStringLiteral("Senha");
const QString kCodigo = QStringLiteral("Codigo");

} // namespace

AccessControl::AccessControl(Query *usuarios, Cripto *cipher, QObject *parent)
    : QObject(parent), m_usuarios(usuarios), m_cipher(cipher)
{
    setObjectName(QStringLiteral("Senha"));
    m_idle.setLimitSeconds(idleLimitSetting());
}

int AccessControl::idleLimitSetting()
{
    bool ok = false;
    const int seconds = SettingsStore::read(QStringLiteral("Acesso"), QStringLiteral("TempoOcioso"),
                                            QStringLiteral("180")).trimmed().toInt(&ok);
    return ok && seconds > 0 ? seconds : 180;
}

void AccessControl::setEndProgram(std::function<void()> end)
{
    s_endProgram = std::move(end);
}

QString AccessControl::typed(const QString &text)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(text);
}

AccessControl::Answer AccessControl::count(bool valid)
{
    if (valid)
        return Answer::Valid;
    if (m_attempt >= maxAttempts)
        return Answer::Refused;
    ++m_attempt;
    return Answer::Retry;
}

void AccessControl::beginLogin()
{
    m_attempt = 1;
}

AccessControl::Answer AccessControl::loginAttempt(const QString &name, const QString &password)
{
    const bool valid = checkPassword(name, password);
    if (valid) {
        m_loggedIn = true;
        m_userName = name;
        m_codigo = m_pendingCodigo;
        m_proof = m_pendingProof;
        m_idle.start();
    }
    m_pendingProof.clear();
    return count(valid);
}

bool AccessControl::checkPassword(const QString &name, const QString &password)
{
    if (!m_usuarios)
        return false;
    if (!m_usuarios->isOpen() && !m_usuarios->open()) {
        messages().error(m_usuarios->lastError());
        return false;
    }
    // Exact and case-sensitive, whatever the column's collation says.
    if (!m_usuarios->locate(kLogin, name)) {
        messages().error(QStringLiteral("Login Inexistente"));
        m_usuarios->close();
        return false;
    }
    const QString stored = m_usuarios->asString(kSenha);
    if (!PasswordHash::verify(stored, password, *m_cipher)) {
        messages().error(QStringLiteral("Senha Não Confere"));
        m_usuarios->close();
        return false;
    }
    m_pendingCodigo = m_usuarios->value(kCodigo);
    m_pendingProof = stored;
    // An older form is rewritten as a hash now that the password is known. When
    // that fails the login still stands; the next one tries again.
    if (PasswordHash::needsRehash(stored)) {
        const QString rehashed = PasswordHash::hash(password);
        if (!rehashed.isEmpty() && storeHash(rehashed, nullptr))
            m_pendingProof = rehashed;
    }
    return true;
}

void AccessControl::refuse()
{
    // The login and the confirmation end alike.
    messages().error(refusedText);
    m_ended = true;
    m_idle.stop();
    if (s_endProgram)
        s_endProgram();
}

void AccessControl::beginConfirmation()
{
    m_attempt = 1;
}

AccessControl::Answer AccessControl::confirmationAttempt(const QString &password)
{
    return count(m_loggedIn && PasswordHash::verify(storedProof(), password, *m_cipher));
}

bool AccessControl::maySetPasswords() const
{
    if (!m_loggedIn)
        return true;
    if (!m_usuarios)
        return false;
    // The profile as stored now: the register may have changed it since the login.
    Query row(m_usuarios->database().connectionName());
    row.setSql(QStringLiteral("Select Perfil from usuarios where Codigo = :xcodigo"));
    row.setParam(QStringLiteral("xcodigo"), m_codigo);
    if (!row.open() || row.isEmpty())
        return false;
    return Profile::text(row.value(QStringLiteral("Perfil"))) == QStringLiteral("Administrador");
}

QString AccessControl::storedProof() const
{
    // The password as stored now, changed here or set in the users register; the
    // one verified at login only while the server cannot say.
    if (!m_usuarios)
        return m_proof;
    Query row(m_usuarios->database().connectionName());
    row.setSql(QStringLiteral("Select Senha from usuarios where Codigo = :xcodigo"));
    row.setParam(QStringLiteral("xcodigo"), m_codigo);
    if (!row.open() || row.isEmpty())
        return m_proof;
    return row.asString(kSenha);
}

bool AccessControl::storeHash(const QString &hash, QString *error)
{
    // A hash cut to the column's size would lock the user out for good.
    if (PasswordColumn::width(m_usuarios->database()) < hash.size()) {
        if (error)
            *error = QStringLiteral("A coluna Senha da tabela usuarios é curta demais para a senha cifrada.");
        return false;
    }
    if (!m_usuarios->edit() || !m_usuarios->setValue(kSenha, hash) || !m_usuarios->post()) {
        if (error)
            *error = m_usuarios->lastError();
        m_usuarios->cancel();
        return false;
    }
    return true;
}

void AccessControl::changePassword()
{
    if (!m_loggedIn || !m_usuarios) {
        messages().error(QStringLiteral("Nenhum Usuário Conectado\r\rA Senha Não Foi Alterada."));
        return;
    }
    // The row as stored now: the register may have changed it since the login.
    if (m_usuarios->isOpen() ? !m_usuarios->refresh() : !m_usuarios->open()) {
        messages().error(m_usuarios->lastError());
        return;
    }
    if (!m_usuarios->locate(kCodigo, m_codigo)) {
        messages().error(QStringLiteral("Usuário Conectado Não Encontrado no Cadastro\r\rA Senha Não Foi Alterada."));
        return;
    }
    auto ask = [](const QString &caption, const QString &prompt) {
        return typed(messages().input(caption, prompt, QString(), true).value_or(QString()));
    };
    const QString current = ask(QStringLiteral("Mudança de Senha de ") + m_usuarios->asString(kLogin),
                                QStringLiteral("Senha Atual"));
    if (!PasswordHash::verify(m_usuarios->asString(kSenha), current, *m_cipher)) {
        messages().error(QStringLiteral("Senha Atual Não Confere"));
        return;
    }
    const QString fresh = ask(QStringLiteral("Mudança de Senha"), QStringLiteral("Nova Senha"));
    const QString again = ask(QStringLiteral("Mudança de Senha"), QStringLiteral("Confirmação da Senha"));
    if (fresh != again) {
        messages().error(QStringLiteral("Confirmação de Nova Senha Inválida"));
        return;
    }
    const QString hash = PasswordHash::hash(fresh);
    QString error = QStringLiteral("A senha cifrada não pôde ser gerada.");
    if (hash.isEmpty() || !storeHash(hash, &error)) {
        messages().error(QStringLiteral("Não Foi Possível Alterar a Senha\r\r") + error);
        return;
    }
    m_proof = hash;
    messages().information(QStringLiteral("Senha Alterada com Sucesso."));
}
