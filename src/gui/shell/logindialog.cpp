#include "gui/shell/logindialog.h"

#include "core/access/accesscontrol.h"
#include "core/report/artwork.h"
#include "gui/controls/keynavigator.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QFont tahoma(int px)
{
    QFont f;
    f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans")});
    f.setPixelSize(px);
    f.setBold(true);
    return f;
}

// Letters turn upper case as they are typed.
void upperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = AccessControl::typed(text);
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace

LoginDialog::LoginDialog(AccessControl *access, Mode mode, QWidget *parent)
    : QDialog(parent), m_access(access), m_mode(mode)
{
    setObjectName(QStringLiteral("Senha"));
    setWindowTitle(mode == Mode::Login ? QStringLiteral("Controle de Acesso")
                                       : QStringLiteral("Controle de Acesso - Confirmação"));
    setFixedSize(400, 244);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    // Enter walks from the name to the password to "Entrar", as in the forms.
    KeyNavigator::enableFor(this);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);

    auto *logo = new QLabel(this);
    logo->setGeometry(0, 0, 400, 70);
    logo->setAlignment(Qt::AlignCenter);
    logo->setPixmap(QPixmap::fromImage(Artwork::banner()).scaledToHeight(62, Qt::SmoothTransformation));

    const QColor teal(0, 128, 128);
    auto *title = new QLabel(QStringLiteral("TOLVERA"), this);
    title->setObjectName(QStringLiteral("Titulo"));
    title->setGeometry(0, 68, 400, 56);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(tahoma(48));
    title->setStyleSheet(QStringLiteral("color: rgb(0,128,128);"));
    auto *shadow = new QGraphicsDropShadowEffect(title);
    shadow->setColor(Qt::gray);
    shadow->setOffset(2, 2);
    shadow->setBlurRadius(0);
    title->setGraphicsEffect(shadow);

    auto *subtitle = new QLabel(QStringLiteral("Emissão e Controle de RPAs"), this);
    subtitle->setObjectName(QStringLiteral("Subtitulo"));
    subtitle->setGeometry(0, 124, 400, 18);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setFont(tahoma(13));
    subtitle->setStyleSheet(QStringLiteral("color: rgb(0,128,128);"));
    auto *rule = new QFrame(this);
    rule->setGeometry(40, 144, 320, 1);
    rule->setStyleSheet(QStringLiteral("background: navy;"));

    auto *nomeLabel = new QLabel(QStringLiteral("Nome:"), this);
    nomeLabel->setGeometry(16, 154, 200, 14);
    EDTNome = new QLineEdit(this);
    EDTNome->setObjectName(QStringLiteral("EDTNome"));
    EDTNome->setGeometry(16, 169, 200, 21);
    nomeLabel->setBuddy(EDTNome);
    auto *senhaLabel = new QLabel(QStringLiteral("Senha:"), this);
    senhaLabel->setGeometry(16, 194, 200, 14);
    EDTSenha = new QLineEdit(this);
    EDTSenha->setObjectName(QStringLiteral("EDTSenha"));
    EDTSenha->setGeometry(16, 209, 200, 21);
    EDTSenha->setEchoMode(QLineEdit::Password);
    senhaLabel->setBuddy(EDTSenha);
    upperCase(EDTNome);
    upperCase(EDTSenha);

    BTEntrar = new QPushButton(QStringLiteral("Entrar"), this);
    BTEntrar->setObjectName(QStringLiteral("BTEntrar"));
    BTEntrar->setGeometry(296, 168, 88, 25);
    BTEntrar->setDefault(true);
    BTDesistir = new QPushButton(QStringLiteral("Desistir"), this);
    BTDesistir->setObjectName(QStringLiteral("BTDesistir"));
    BTDesistir->setGeometry(296, 206, 88, 25);
    setTabOrder(EDTNome, EDTSenha);
    setTabOrder(EDTSenha, BTEntrar);
    setTabOrder(BTEntrar, BTDesistir);
    // Enter in the password box enters, as the default button would.
    KeyNavigator::setEnterButton(EDTSenha, BTEntrar);

    BTEntrar->setEnabled(false);
    connect(EDTNome, &QLineEdit::textChanged, this, [this](const QString &t) { BTEntrar->setEnabled(!t.isEmpty()); });
    connect(BTEntrar, &QPushButton::clicked, this, &LoginDialog::attempt);
    connect(BTDesistir, &QPushButton::clicked, this, &QDialog::reject);
    connect(this, &LoginDialog::wrongPassword, this, [] { QApplication::beep(); });

    if (mode == Mode::Confirmation) {
        EDTNome->setText(access->userName());
        EDTNome->setReadOnly(true);
        EDTNome->setFocusPolicy(Qt::NoFocus);
    }
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_mode == Mode::Login)
        m_access->beginLogin();
    else
        m_access->beginConfirmation();
    focusFirst();
}

void LoginDialog::focusFirst()
{
    if (EDTNome->text().isEmpty()) {
        EDTNome->setFocus(Qt::OtherFocusReason);
        EDTNome->selectAll();
    } else {
        EDTSenha->setFocus(Qt::OtherFocusReason);
        EDTSenha->selectAll();
    }
}

void LoginDialog::attempt()
{
    if (EDTNome->text().isEmpty())
        return;
    const AccessControl::Answer answer = m_mode == Mode::Login
        ? m_access->loginAttempt(EDTNome->text(), EDTSenha->text())
        : m_access->confirmationAttempt(EDTSenha->text());
    switch (answer) {
    case AccessControl::Answer::Valid:
        accept();
        break;
    case AccessControl::Answer::Refused:
        if (m_mode == Mode::Confirmation)
            emit wrongPassword();
        reject();
        break;
    case AccessControl::Answer::Retry:
        if (m_mode == Mode::Confirmation) {
            emit wrongPassword();
            EDTSenha->clear();
        }
        focusFirst();
        break;
    }
}
