#include "core/access/accesscontrol.h"
#include "core/access/profile.h"
#include "core/registers/usuarioscontroller.h"
#include "core/settings/cripto.h"
#include "core/settings/passwordhash.h"
#include "core/db/query.h"
#include "gui/controls/datagrid.h"
#include "gui/controls/dbcombobox.h"
#include "gui/controls/dbedit.h"
#include "gui/registers/telausuarios.h"
#include "gui/reports/reportpreview.h"
#include "gui/controls/keynavigator.h"
#include "registertest.h"
#include "reportlines.h"
#include "scriptedmessages.h"
#include "testdatabase.h"
#include "widgetdriver.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The users register driven as a user would, offscreen, against the real server.
class TestTelaUsuarios : public RegisterTest
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void emptyRegisterHasNobodySelected_data();
    void emptyRegisterHasNobodySelected();
    void reservedLogin_data();
    void reservedLogin();
    void includeGivesCodeAdmAndNoPassword();
    void profileTypedByName_data();
    void profileTypedByName();
    void profileShownByName();
    void eraseAndDelete();
    void setPassword_data();
    void setPassword();
    void closeAsksBeforeDiscarding();
    void toolbar();

private:
    TTelaUsuarios *open();
    QString row(int codigo);
    TTelaUsuarios *m_window = nullptr;
};

void TestTelaUsuarios::init()
{
    initFixture();
}

void TestTelaUsuarios::cleanup()
{
    QWidget *window = m_window;
    m_window = nullptr;
    cleanupFixture(window);
}

TTelaUsuarios *TestTelaUsuarios::open()
{
    m_window = new TTelaUsuarios;
    m_window->show();
    if (!QTest::qWaitForWindowActive(m_window))
        qWarning("window not active");
    m_window->updateButtons();
    return m_window;
}

QString TestTelaUsuarios::row(int codigo)
{
    return m_db->scalar(u"select concat_ws('/', Login, ifnull(Senha, '-'), Nome, ifnull(Perfil, '-'), Adm) "
                        "from usuarios where Codigo = %1"_s.arg(codigo)).toString();
}

static QToolButton *button(TTelaUsuarios *w, const QString &name)
{
    return w->findChild<QToolButton *>(name);
}

void TestTelaUsuarios::emptyRegisterHasNobodySelected_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("alter") << u"BTAltera"_s;
    QTest::newRow("delete") << u"BTExclui"_s;
    QTest::newRow("erase password") << u"BTSenha"_s;
}

void TestTelaUsuarios::emptyRegisterHasNobodySelected()
{
    QFETCH(QString, button);
    auto *w = open();
    ::button(w, button)->click();
    QCOMPARE(m_boxes->texts(), QStringList{u"Não Existe Usuário Selecionado"_s});
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(!w->PNEdicao->isVisible());
}

void TestTelaUsuarios::reservedLogin_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("refusal"); // empty: goes ahead
    QTest::newRow("alter TAVORIM") << u"TAVORIM"_s << u"BTAltera"_s << u"Este Usuário Não Pode Ser Alterado"_s;
    QTest::newRow("erase TAVORIM") << u"TAVORIM"_s << u"BTSenha"_s << u"Este Usuário Não Pode Ser Alterado"_s;
    QTest::newRow("delete TAVORIM") << u"TAVORIM"_s << u"BTExclui"_s << u"Este Usuário Não Pode Ser Excluído"_s;
    QTest::newRow("alter TAVORIMX") << u"TAVORIMX"_s << u"BTAltera"_s << QString();
    QTest::newRow("erase TAVORIMX") << u"TAVORIMX"_s << u"BTSenha"_s << QString();
    QTest::newRow("delete TAVORIMX") << u"TAVORIMX"_s << u"BTExclui"_s << QString();
    QTest::newRow("alter tavorim") << u"tavorim"_s << u"BTAltera"_s << QString();
}

void TestTelaUsuarios::reservedLogin()
{
    QFETCH(QString, login);
    QFETCH(QString, button);
    QFETCH(QString, refusal);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, '%1', 'A1B2', 'Reservado', 0, 1)"_s.arg(login)));
    auto *w = open();
    if (refusal.isEmpty() && button == u"BTExclui")
        m_boxes->answerNo();
    ::button(w, button)->click();
    if (!refusal.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        QCOMPARE(w->state(), RecordState::Browsing);
        QCOMPARE(row(1), login + u"/A1B2/Reservado/0/1"_s);
        return;
    }
    if (button == u"BTAltera") {
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(w->state(), RecordState::Altering);
        QVERIFY(w->PNEdicao->isVisible());
        QCOMPARE(QApplication::focusWidget(), w->EDTCodigo);
        w->BTDesiste->click();
    } else if (button == u"BTSenha") {
        QCOMPARE(m_boxes->count(), 0); // no confirmation, no message
        QCOMPARE(w->state(), RecordState::Browsing);
        QCOMPARE(row(1), login + u"//Reservado/0/1"_s);
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{login + u"\r\rConfirma a Exclusão do Usuário ? "_s});
        QCOMPARE(row(1), login + u"/A1B2/Reservado/0/1"_s);
    }
}

void TestTelaUsuarios::includeGivesCodeAdmAndNoPassword()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (7, 'ZECA', NULL, 'Zeca', 9, 1)"_s));
    auto *w = open();
    w->BTInclui->click();
    QCOMPARE(w->state(), RecordState::Including);
    QCOMPARE(QApplication::focusWidget(), w->EDTCodigo);
    QCOMPARE(w->lbStatus->text(), u"Informe um Código de Acesso para o Usuário"_s);
    // Required fields, in order, each with its focus.
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(), u"Voce Esqueceu de Informar o Login do Usuário"_s);
    QCOMPARE(QApplication::focusWidget(), w->EDTCodigo);
    WidgetDriver::type(w->EDTCodigo, u"ana"_s);
    QCOMPARE(w->EDTCodigo->text(), u"ANA"_s);
    w->BTGrava->click();
    QCOMPARE(m_boxes->last(), u"Voce Esqueceu de Informar o Nome do Usuário"_s);
    QCOMPARE(QApplication::focusWidget(), w->EDTDescricao);
    QCOMPARE(w->lbStatus->text(), u"Informe o Nome do Usuário"_s);
    WidgetDriver::type(w->EDTDescricao, u"Ana Souza"_s);
    QTest::keyClick(w->EDTDescricao, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), w->DBComboBox1);
    QCOMPARE(w->lbStatus->text(), u"Selecione o Perfil de Acesso do Usuário"_s);
    QTest::keyClicks(w->DBComboBox1, u"Operador"_s);
    // Leaving the profile saves.
    m_boxes->answerYes();
    QTest::keyClick(w->DBComboBox1, Qt::Key_Return);
    QTRY_COMPARE(w->state(), RecordState::Browsing);
    QTRY_VERIFY(!w->PNEdicao->isVisible());
    QCOMPARE(m_boxes->last(), u"Confirma a Inclusão/Alteração do Usuário ? "_s);
    QCOMPARE(row(8), u"ANA/-/Ana Souza/9/0"_s);
    QCOMPARE(QApplication::focusWidget(), w->DBGrid);
}

void TestTelaUsuarios::profileTypedByName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Supervisor") << u"Supervisor"_s << u"1"_s;
    QTest::newRow("Administrador") << u"Administrador"_s << u"0"_s;
    QTest::newRow("supervisor in lower case") << u"supervisor"_s << u"9"_s;
    QTest::newRow("a word that is no profile") << u"Chefe"_s << u"9"_s;
    QTest::newRow("Supervisor, then more") << u"SupervisorX"_s << u"9"_s;
}

void TestTelaUsuarios::profileTypedByName()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, 'BETO', '', 'Beto', 9, 0)"_s));
    auto *w = open();
    w->BTAltera->click();
    QCOMPARE(w->DBComboBox1->currentText(), u"Operador"_s);
    w->DBComboBox1->setFocus();
    w->DBComboBox1->lineEdit()->selectAll();
    QTest::keyClicks(w->DBComboBox1, typed);
    m_boxes->answerYes();
    w->BTGrava->click();
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(row(1), u"BETO//Beto/"_s + stored + u"/0"_s);
    const QString shown = Profile::text(stored.toInt());
    QCOMPARE(w->DBGrid->model()->index(0, 2).data().toString(), shown);
}

void TestTelaUsuarios::profileShownByName()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, 'CINCO', '', 'Cinco', 5, 0),"
                                  " (2, 'NULO', '', 'Nulo', NULL, 0), (3, 'UM', '', 'Um', 1, 0)"_s));
    auto *w = open();
    QStringList grid;
    for (int r = 0; r < w->DBGrid->model()->rowCount(); ++r)
        grid << w->DBGrid->model()->index(r, 0).data().toString() + u'|' + w->DBGrid->model()->index(r, 2).data().toString();
    QCOMPARE(grid, (QStringList{u"CINCO|"_s, u"NULO|Administrador"_s, u"UM|Supervisor"_s}));
    QCOMPARE(w->DBGrid->model()->headerData(2, Qt::Horizontal).toString(), u"Perfil"_s);

    ReportDocument shown;
    RecordState during = RecordState::Unopened;
    ReportPreview::setRunner([&](const ReportDocument &doc, QWidget *) {
        shown = doc;
        during = w->state();
        return 0;
    });
    w->BTImprime->click();
    ReportPreview::setRunner({});
    QCOMPARE(during, RecordState::Printing);
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(shown.find(u"Relação de Usuários"_s).isValid());
    QVERIFY(shown.find(u"Perfil de Acesso"_s).isValid());
    QCOMPARE(ReportLines::detail(shown),
             (QStringList{u"CINCO|Cinco|"_s, u"NULO|Nulo|Administrador"_s, u"UM|Um|Supervisor"_s}));

    // More users than the grid reads at once: the list has every one of them.
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios SELECT 10 + seq, CONCAT('U', LPAD(seq, 3, '0')), '', "
                                  u"'Usuario', 2, 0 FROM seq_1_to_250"_s));
    w->Usuarios->refresh();
    QVERIFY(w->Usuarios->recordCount() < 253);
    ReportPreview::setRunner([&](const ReportDocument &doc, QWidget *) {
        shown = doc;
        return 0;
    });
    w->BTImprime->click();
    ReportPreview::setRunner({});
    const QStringList lines = ReportLines::detail(shown);
    QCOMPARE(lines.size(), 253);
    QCOMPARE(lines.last(), u"UM|Um|Supervisor"_s);
    QCOMPARE(lines.at(252 - 1), u"U250|Usuario|"_s + Profile::text(2));
}

void TestTelaUsuarios::eraseAndDelete()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, 'ANA', '$argon2id$x', 'Ana', 0, 0),"
                                  " (2, 'BIA', '$argon2id$y', 'Bia', 1, 0)"_s));
    auto *w = open();
    QVERIFY(w->Usuarios->locate(u"Login"_s, u"BIA"_s));
    w->BTSenha->click();
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(row(2), u"BIA//Bia/1/0"_s);
    QCOMPARE(row(1), u"ANA/$argon2id$x/Ana/0/0"_s);

    m_boxes->answerYes();
    w->BTExclui->click();
    QCOMPARE(m_boxes->last(), u"BIA\r\rConfirma a Exclusão do Usuário ? "_s);
    QVERIFY(m_boxes->shown().last().defaultNo); // Enter alone deletes nothing
    QCOMPARE(w->state(), RecordState::Browsing);
    QCOMPARE(m_db->scalar(u"select count(*) from usuarios"_s).toInt(), 1);
    QCOMPARE(w->Usuarios->recordCount(), 1);
}

void TestTelaUsuarios::setPassword_data()
{
    QTest::addColumn<QString>("loggedIn"); // empty: nobody logged in
    QTest::addColumn<QString>("again");     // the second answer
    QTest::addColumn<QString>("message");
    const QString done = u"Senha Definida com Sucesso."_s;
    QTest::newRow("nobody logged in: a first password") << QString() << u"segredo"_s << done;
    QTest::newRow("by an Administrador") << u"ANA"_s << u"SEGREDO"_s << done;
    QTest::newRow("confirmation differs") << QString() << u"segredO2"_s << u"Confirmação de Nova Senha Inválida"_s;
    QTest::newRow("by an Operador: refused") << u"BIA"_s << QString()
                                             << u"Somente um Administrador Pode Definir a Senha de um Usuário"_s;
}

// "Definir Senha": asked twice, stored as a hash the login accepts.
void TestTelaUsuarios::setPassword()
{
    QFETCH(QString, loggedIn);
    QFETCH(QString, again);
    QFETCH(QString, message);
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, 'ANA', '', 'Ana', 0, 0),"
                                  " (2, 'BIA', '', 'Bia', 9, 0), (3, 'CAIO', '', 'Caio', 9, 0)"_s));
    Cripto cipher;
    std::unique_ptr<Query> usuarios(UsuariosController::usuariosQuery(m_db->connectionName(), nullptr));
    AccessControl access(usuarios.get(), &cipher);
    if (!loggedIn.isEmpty())
        QCOMPARE(access.loginAttempt(loggedIn, QString()), AccessControl::Answer::Valid);
    auto *w = open();
    w->setAccess(&access);
    QVERIFY(w->Usuarios->locate(u"Login"_s, u"CAIO"_s));
    if (!again.isEmpty()) {
        m_boxes->answerText(u"segredo"_s);
        m_boxes->answerText(again);
    }
    w->BTDefineSenha->click();
    QCOMPARE(m_boxes->last(), message);
    QCOMPARE(w->state(), RecordState::Browsing);
    const QString stored = m_db->scalar(u"select Senha from usuarios where Codigo = 3"_s).toString();
    if (message != u"Senha Definida com Sucesso.") {
        QCOMPARE(stored, QString());
        return;
    }
    QCOMPARE(m_boxes->shown().first().caption, u"Definir Senha de CAIO"_s);
    QVERIFY(m_boxes->shown().first().password);
    QVERIFY(PasswordHash::isHash(stored));
    m_boxes->clear();
    usuarios->close(); // the next login reads the users again
    QVERIFY(access.checkPassword(u"CAIO"_s, u"SEGREDO"_s));
}

// The rule of every record window: a row in the panel is thrown away only when
// the user says so.
void TestTelaUsuarios::closeAsksBeforeDiscarding()
{
    const QString question = u"Existem dados não gravados. Descartar?"_s;
    auto *w = open();
    w->BTInclui->click();
    m_boxes->answerNo();
    QVERIFY(!w->close());
    QCOMPARE(m_boxes->texts(), QStringList{question});
    QVERIFY(m_boxes->shown().last().defaultNo);
    QVERIFY(w->isVisible());
    // Declined save: the panel stays open with the row, so closing still asks.
    WidgetDriver::type(w->EDTCodigo, u"ANA"_s);
    WidgetDriver::type(w->EDTDescricao, u"Ana"_s);
    m_boxes->answerNo();
    w->BTGrava->click();
    QCOMPARE(w->state(), RecordState::Browsing);
    QVERIFY(w->PNEdicao->isVisible());
    m_boxes->answerNo();
    QVERIFY(!w->close());
    QCOMPARE(m_boxes->last(), question);
    QCOMPARE(w->EDTCodigo->text(), u"ANA"_s);
    // The erase would write the pending row: refused as well.
    m_boxes->clear();
    w->BTSenha->click();
    QCOMPARE(m_boxes->texts(), QStringList{u"Alteração Não é Possível no Momento"_s});
    m_boxes->answerYes();
    QVERIFY(w->close());
    QCOMPARE(m_db->scalar(u"select count(*) from usuarios"_s).toInt(), 0);
    m_window = nullptr;
    delete w;
}

void TestTelaUsuarios::toolbar()
{
    QVERIFY_DB(*m_db, m_db->exec(u"INSERT INTO usuarios VALUES (1, 'ANA', '', 'Ana', 0, 0)"_s));
    auto *w = open();
    QCOMPARE(w->windowTitle(), u" TOLVERA - [ USUÁRIOS DO SISTEMA ]"_s);
    QCOMPARE(w->size(), QSize(632, 352));
    QVERIFY(w->TABENTER->isEnabled());
    auto shown = [w] {
        QString s;
        for (QToolButton *b : {w->BTInclui, w->BTAltera, w->BTExclui, w->BTDesiste, w->BTGrava, w->BTFiltra,
                               w->BTImprime, w->BTSenha})
            s += b->isVisible() ? u'1' : u'0';
        return s;
    };
    QCOMPARE(shown(), u"11100011"_s); // no filter; the erase goes with alter
    w->BTAltera->click();
    QTRY_COMPARE(shown(), u"01011001"_s);
    w->BTDesiste->click();
    w->BTInclui->click();
    QTRY_COMPARE(shown(), u"10011000"_s);
    w->BTDesiste->click();
    QTRY_COMPARE(shown(), u"11100011"_s);
}

QTEST_MAIN(TestTelaUsuarios)
#include "tst_telausuarios.moc"
