#pragma once

#include "core/access/idleclock.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

class Cripto;
class Query;

// Who may use the program: the login's three attempts, the check of one attempt
// against usuarios, the idle confirmation and the change of one's own password.
// The dialogs only show what this decides.
//
// What was verified at login is kept as the stored hash, never as the typed text.
// The idle confirmation verifies against the password as stored now, so a change
// counts at once.
class AccessControl : public QObject
{
    Q_OBJECT
public:
    // usuarios: the shared users query of the data module; cipher: the program's one.
    AccessControl(Query *usuarios, Cripto *cipher, QObject *parent = nullptr);

    static constexpr int maxAttempts = 3;
    static const QString refusedText;
    static int idleLimitSetting(); // seconds, section Acesso, TempoOcioso (180)

    // How the program ends after a refused login or confirmation. The program puts
    // its own; without one nothing but hasEnded() tells.
    static void setEndProgram(std::function<void()> end);

    enum class Answer { Valid, Retry, Refused };

    // The login: a run of up to three attempts.
    void beginLogin();
    Answer loginAttempt(const QString &name, const QString &password);
    // One attempt's check; on success the users query stays on the user's row.
    bool checkPassword(const QString &name, const QString &password);
    // A refused login or confirmation: says so and ends the program.
    void refuse();

    // The idle confirmation: the same three attempts against the login's password.
    void beginConfirmation();
    Answer confirmationAttempt(const QString &password);

    // "Cadastramento/Alteração de Senha" for the logged-in user.
    void changePassword();
    // Whether the users register may set passwords: anyone while nobody is logged
    // in (the first password), otherwise only a logged-in Administrador.
    bool maySetPasswords() const;

    bool isLoggedIn() const { return m_loggedIn; }
    bool hasEnded() const { return m_ended; }
    QString userName() const { return m_userName; }
    int attempt() const { return m_attempt; }
    IdleClock &idle() { return m_idle; }

    // The password as the dialogs send it: upper case.
    static QString typed(const QString &text);

private:
    Answer count(bool valid);
    QString storedProof() const;
    bool storeHash(const QString &hash, QString *error);

    QPointer<Query> m_usuarios;
    Cripto *m_cipher;
    IdleClock m_idle;
    int m_attempt = 1;
    bool m_loggedIn = false;
    bool m_ended = false;
    QString m_userName;
    QVariant m_codigo;
    QString m_proof;     // the stored form verified at login
    QVariant m_pendingCodigo;
    QString m_pendingProof;
};
