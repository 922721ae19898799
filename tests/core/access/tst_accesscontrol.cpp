#include "core/access/accesscontrol.h"
#include "core/db/query.h"
#include "core/registers/usuarioscontroller.h"
#include "core/settings/cripto.h"
#include "core/settings/passwordhash.h"
#include "core/settings/settingsstore.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = AccessControl::Answer;

namespace {
const QString kRefused = u"Login e/ou Senha de Acesso Não Autorizados\r\rO Sistema Será Fechado."_s;
} // namespace

// The rules of the login, the idle confirmation and the password change, driven
// without windows against the real server.
class TestAccessControl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void login_data();
    void login();
    void threeFailuresEndTheProgram();
    void twoFailuresThenSuccess();
    void legacyPasswordIsRehashed();
    void legacyWrongPasswordLeavesRowAlone();
    void emptyPasswordMatchesOnlyEmpty();
    void idleClock();
    void confirmationWantsThePasswordAsStored();
    void confirmationThreeWrongEndTheProgram();
    void passwordChange_data();
    void passwordChange();
    void changeWithoutLoggedInUser();
    void changeRefusedWhenColumnTooNarrow();
    void idleLimitFromSettings();

private:
    QString senha(int codigo);
    QString legacy(const QString &password);
    QTemporaryDir m_dir;
    TestDatabase *m_db = nullptr;
    ScriptedMessages *m_boxes = nullptr;
    Query *m_usuarios = nullptr;
    Cripto m_cipher;
    AccessControl *m_access = nullptr;
    int m_ends = 0;
};

void TestAccessControl::initTestCase()
{
    qputenv("TOLVERA_SETTINGS", m_dir.filePath(u"settings.ini"_s).toUtf8());
    AccessControl::setEndProgram([this] { ++m_ends; });
}

QString TestAccessControl::legacy(const QString &password)
{
    Cripto c;
    c.setText(password);
    return c.criptoHex();
}

void TestAccessControl::init()
{
    m_db = new TestDatabase;
    QVERIFY_DB(*m_db, m_db->isReady());
    const QString hashed = PasswordHash::hash(u"SENHA1"_s);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios (Codigo, Login, Senha, Nome, Perfil, Adm) VALUES "
                                 "(1, 'MARIA', '%1', 'Maria', 0, 0), (2, 'JOSE', '%2', 'José', 1, 0), "
                                 "(3, 'NOVO', '', 'Novo', 9, 0), (4, 'lower', '', 'Lower', 9, 0)"_s
                                     .arg(hashed, legacy(u"SENHA1"_s))));
    m_boxes = new ScriptedMessages;
    m_usuarios = UsuariosController::usuariosQuery(m_db->connectionName(), nullptr);
    QVERIFY(m_usuarios->open());
    m_access = new AccessControl(m_usuarios, &m_cipher);
    m_access->beginLogin();
    m_ends = 0;
}

void TestAccessControl::cleanup()
{
    delete m_access;
    delete m_usuarios;
    delete m_boxes;
    m_boxes = nullptr;
    delete m_db;
}

QString TestAccessControl::senha(int codigo)
{
    return m_db->scalar(u"select Senha from usuarios where Codigo = %1"_s.arg(codigo)).toString();
}

void TestAccessControl::login_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: logged in
    QTest::newRow("right") << u"MARIA"_s << u"SENHA1"_s << QString();
    QTest::newRow("unknown login") << u"MARTA"_s << u"SENHA1"_s << u"Login Inexistente"_s;
    QTest::newRow("login needs its exact case") << u"maria"_s << u"SENHA1"_s << u"Login Inexistente"_s;
    QTest::newRow("stored lower-case login never matches") << u"LOWER"_s << QString() << u"Login Inexistente"_s;
    QTest::newRow("wrong password") << u"MARIA"_s << u"SENHA2"_s << u"Senha Não Confere"_s;
    QTest::newRow("password in other case") << u"MARIA"_s << u"senha1"_s << u"Senha Não Confere"_s;
}

void TestAccessControl::login()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    const Answer a = m_access->loginAttempt(name, password);
    if (message.isEmpty()) {
        QCOMPARE(a, Answer::Valid);
        QCOMPARE(m_boxes->count(), 0);
        QVERIFY(m_access->isLoggedIn());
        QCOMPARE(m_access->userName(), name);
        // The users query stays on the user's row.
        QCOMPARE(m_usuarios->asString(u"Login"_s), name);
    } else {
        QCOMPARE(a, Answer::Retry);
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(m_boxes->lastKind(), u"error"_s);
        QVERIFY(!m_access->isLoggedIn());
        QVERIFY(!m_usuarios->isOpen()); // closed, opened again by the next attempt
    }
}

void TestAccessControl::threeFailuresEndTheProgram()
{
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"X"_s), Answer::Retry);
    QCOMPARE(m_access->loginAttempt(u"NINGUEM"_s, u"X"_s), Answer::Retry);
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"Y"_s), Answer::Refused);
    QCOMPARE(m_ends, 0);
    m_access->refuse();
    QCOMPARE(m_boxes->texts(),
             (QStringList{u"Senha Não Confere"_s, u"Login Inexistente"_s, u"Senha Não Confere"_s, kRefused}));
    QCOMPARE(m_ends, 1);
    QVERIFY(m_access->hasEnded());
}

void TestAccessControl::twoFailuresThenSuccess()
{
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"X"_s), Answer::Retry);
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"Y"_s), Answer::Retry);
    QCOMPARE(m_access->attempt(), 3);
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"SENHA1"_s), Answer::Valid);
    QVERIFY(m_access->isLoggedIn());
    QCOMPARE(m_usuarios->asInt(u"Codigo"_s), 1);
}

void TestAccessControl::legacyPasswordIsRehashed()
{
    // JOSE holds the cipher's hexadecimal form of "SENHA1"; the dialog sends upper case.
    QCOMPARE(m_access->loginAttempt(u"JOSE"_s, AccessControl::typed(u"senha1"_s)), Answer::Valid);
    const QString stored = senha(2);
    QVERIFY2(stored.startsWith(u"$argon2id$"_s), qPrintable(stored));
    QCOMPARE(m_db->scalar(u"select concat(Login, Nome, Perfil, Adm) from usuarios where Codigo = 2"_s).toString(),
             u"JOSEJosé10"_s);
    // And the rewritten row still lets him in.
    AccessControl again(m_usuarios, &m_cipher);
    QCOMPARE(again.loginAttempt(u"JOSE"_s, u"SENHA1"_s), Answer::Valid);
    QCOMPARE(senha(2), stored);
}

void TestAccessControl::legacyWrongPasswordLeavesRowAlone()
{
    const QString before = senha(2);
    QCOMPARE(m_access->loginAttempt(u"JOSE"_s, u"SENHA2"_s), Answer::Retry);
    QCOMPARE(senha(2), before);
}

void TestAccessControl::emptyPasswordMatchesOnlyEmpty()
{
    QCOMPARE(m_access->loginAttempt(u"NOVO"_s, u"A"_s), Answer::Retry);
    QCOMPARE(m_access->loginAttempt(u"NOVO"_s, QString()), Answer::Valid);
    QCOMPARE(senha(3), QString()); // nothing to rewrite
    QVERIFY(m_db->exec(u"update usuarios set Senha = NULL where Codigo = 3"_s));
    AccessControl other(m_usuarios, &m_cipher);
    m_usuarios->close();
    QCOMPARE(other.loginAttempt(u"NOVO"_s, QString()), Answer::Valid);
}

void TestAccessControl::idleClock()
{
    qint64 now = 1000000;
    IdleClock clock;
    clock.setClock([&] { return now; });
    clock.setLimitSeconds(180);
    now += 500000;
    QVERIFY(!clock.input()); // not watching before a login
    clock.start();
    now += 179000;
    QVERIFY(!clock.input());
    now += 179000; // each input starts the pause again
    QVERIFY(!clock.input());
    now += 180000;
    clock.setDialogOpen(true);
    QVERIFY(!clock.input()); // never over an open dialog...
    now += 180000;
    clock.setDialogOpen(false);
    QVERIFY(clock.input()); // ...but at the first input after the pause
    QVERIFY(!clock.input()); // and only once
    clock.stop();
    now += 900000;
    QVERIFY(!clock.input());
}

void TestAccessControl::confirmationWantsThePasswordAsStored()
{
    QCOMPARE(m_access->loginAttempt(u"MARIA"_s, u"SENHA1"_s), Answer::Valid);
    m_boxes->answerText(u"senha1"_s);
    m_boxes->answerText(u"nova"_s);
    m_boxes->answerText(u"nova"_s);
    m_access->changePassword();
    QCOMPARE(m_boxes->last(), u"Senha Alterada com Sucesso."_s);

    // The password just set is the one asked for, the old one is refused.
    m_access->beginConfirmation();
    QCOMPARE(m_access->confirmationAttempt(u"SENHA1"_s), Answer::Retry);
    QCOMPARE(m_access->confirmationAttempt(u"NOVA"_s), Answer::Valid);

    // Set in the users register meanwhile: that one counts.
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE usuarios SET Senha = '%1' WHERE Codigo = 1"_s
                                     .arg(PasswordHash::hash(u"OUTRA"_s))));
    m_access->beginConfirmation();
    QCOMPARE(m_access->confirmationAttempt(u"NOVA"_s), Answer::Retry);
    QCOMPARE(m_access->confirmationAttempt(u"OUTRA"_s), Answer::Valid);
}

void TestAccessControl::confirmationThreeWrongEndTheProgram()
{
    QCOMPARE(m_access->loginAttempt(u"JOSE"_s, u"SENHA1"_s), Answer::Valid);
    m_boxes->clear();
    m_access->beginConfirmation();
    QCOMPARE(m_access->confirmationAttempt(u"A"_s), Answer::Retry);
    QCOMPARE(m_access->confirmationAttempt(u"B"_s), Answer::Retry);
    QCOMPARE(m_access->confirmationAttempt(u"C"_s), Answer::Refused);
    QCOMPARE(m_boxes->count(), 0); // a wrong answer only beeps
    m_access->refuse();
    QCOMPARE(m_boxes->texts(), QStringList{kRefused});
    QCOMPARE(m_ends, 1);
    QVERIFY(!m_access->idle().isRunning());
}

void TestAccessControl::passwordChange_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("password"); // at login
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("again");
    QTest::addColumn<QString>("message");
    QTest::newRow("success") << u"MARIA"_s << u"SENHA1"_s << u"senha1"_s << u"outra senha longa"_s << u"OUTRA SENHA LONGA"_s
                             << u"Senha Alterada com Sucesso."_s;
    QTest::newRow("first password over an empty one") << u"NOVO"_s << QString() << QString() << u"abc"_s << u"abc"_s
                                                      << u"Senha Alterada com Sucesso."_s;
    QTest::newRow("wrong current") << u"MARIA"_s << u"SENHA1"_s << u"senha2"_s << QString() << QString()
                                   << u"Senha Atual Não Confere"_s;
    QTest::newRow("confirmation differs") << u"MARIA"_s << u"SENHA1"_s << u"senha1"_s << u"abc"_s << u"abd"_s
                                          << u"Confirmação de Nova Senha Inválida"_s;
}

void TestAccessControl::passwordChange()
{
    QFETCH(QString, login);
    QFETCH(QString, password);
    QFETCH(QString, current);
    QFETCH(QString, fresh);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QCOMPARE(m_access->loginAttempt(login, password), Answer::Valid);
    const int codigo = m_usuarios->asInt(u"Codigo"_s);
    const QString before = senha(codigo);
    m_boxes->clear();
    m_boxes->answerText(current);
    if (!fresh.isNull()) {
        m_boxes->answerText(fresh);
        m_boxes->answerText(again);
    }
    m_access->changePassword();
    QCOMPARE(m_boxes->last(), message);
    const QList<ScriptedMessages::Shown> shown = m_boxes->shown();
    QCOMPARE(shown.first().caption, u"Mudança de Senha de "_s + login);
    QCOMPARE(shown.first().text, u"Senha Atual"_s);
    for (const auto &s : shown)
        if (s.kind == u"input")
            QVERIFY2(s.password, qPrintable(s.text)); // never shown as typed
    if (message != u"Senha Alterada com Sucesso.") {
        QCOMPARE(senha(codigo), before);
        return;
    }
    QCOMPARE(m_boxes->lastKind(), u"information"_s);
    QCOMPARE(shown.at(1).text, u"Nova Senha"_s);
    QCOMPARE(shown.at(2).text, u"Confirmação da Senha"_s);
    QCOMPARE(shown.at(2).caption, u"Mudança de Senha"_s);
    const QString stored = senha(codigo);
    QVERIFY2(stored.startsWith(u"$argon2id$"_s), qPrintable(stored));
    // The next login takes the new password, as the dialog sends it.
    AccessControl next(m_usuarios, &m_cipher);
    m_usuarios->close();
    QCOMPARE(next.loginAttempt(login, AccessControl::typed(fresh)), Answer::Valid);
}

void TestAccessControl::changeWithoutLoggedInUser()
{
    m_access->changePassword();
    QCOMPARE(m_boxes->texts(), QStringList{u"Nenhum Usuário Conectado\r\rA Senha Não Foi Alterada."_s});
    QCOMPARE(senha(3), QString());
}

void TestAccessControl::changeRefusedWhenColumnTooNarrow()
{
    QCOMPARE(m_access->loginAttempt(u"NOVO"_s, QString()), Answer::Valid);
    QVERIFY_DB(*m_db, m_db->exec(u"UPDATE usuarios SET Senha = '' WHERE Codigo <> 3"_s));
    QVERIFY_DB(*m_db, m_db->exec(u"ALTER TABLE usuarios MODIFY Senha VARCHAR(20) NULL"_s));
    m_boxes->clear();
    m_boxes->answerText(QString());
    m_boxes->answerText(u"abc"_s);
    m_boxes->answerText(u"abc"_s);
    m_access->changePassword();
    QVERIFY2(m_boxes->last().startsWith(u"Não Foi Possível Alterar a Senha\r\r"_s), qPrintable(m_boxes->last()));
    QCOMPARE(senha(3), QString()); // never a cut hash
}

void TestAccessControl::idleLimitFromSettings()
{
    QCOMPARE(AccessControl::idleLimitSetting(), 180);
    QVERIFY(SettingsStore::write(u"Acesso"_s, u"TempoOcioso"_s, u"5"_s));
    QCOMPARE(AccessControl::idleLimitSetting(), 5);
    AccessControl a(m_usuarios, &m_cipher);
    QCOMPARE(a.idle().limitMs(), 5000);
    QVERIFY(SettingsStore::write(u"Acesso"_s, u"TempoOcioso"_s, u"abc"_s));
    QCOMPARE(AccessControl::idleLimitSetting(), 180);
}

QTEST_GUILESS_MAIN(TestAccessControl)
#include "tst_accesscontrol.moc"
