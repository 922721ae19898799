#include "gui/database/conectabanco.h"

#include "core/backup/scriptrunner.h"
#include "core/datamodule/tdm.h"
#include "core/messages.h"
#include "core/report/artwork.h"
#include "core/settings/settingsstore.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

const QString TConectaBanco::caption = QStringLiteral("TOLVERA - Conexão com o Banco de Dados");

namespace {

QLineEdit *field(QWidget *parent, const char *name, bool secret = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    if (secret) {
        e->setEchoMode(QLineEdit::Password);
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 35;")); // '#'
    }
    return e;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

} // namespace

TConectaBanco::TConectaBanco(TDM *dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("ConectaBanco"));
    setWindowTitle(caption);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(380, 262);

    auto *picture = new QLabel(this);
    picture->setPixmap(QPixmap::fromImage(Artwork::database()));
    picture->setFixedSize(52, 48);

    EDTServidor = field(this, "EDTServidor");
    EDTPorta = field(this, "EDTPorta");
    // Five digits: the program's own server listens above 9999.
    EDTPorta->setMaxLength(5);
    EDTPorta->setFixedWidth(60);
    EDTBancodeDados = field(this, "EDTBancodeDados");
    EDTUsuario = field(this, "EDTUsuario", true);
    EDTSenha = field(this, "EDTSenha", true);
    EDTCertificado = field(this, "EDTCertificado");
    BTCertificado = button(this, "BTCertificado", QStringLiteral("..."));
    BTCertificado->setFixedWidth(28);
    BTCertificado->setToolTip(QStringLiteral("Escolher o certificado da autoridade (CA) do servidor"));
    auto *certificate = new QHBoxLayout;
    certificate->setSpacing(2);
    certificate->addWidget(EDTCertificado, 1);
    certificate->addWidget(BTCertificado);

    auto *grid = new QGridLayout;
    grid->setVerticalSpacing(3);
    auto row = [&](int r, const QString &label, QWidget *w) {
        auto *l = new QLabel(label, this);
        l->setBuddy(w);
        grid->addWidget(l, r, 0);
        grid->addWidget(w, r, 1);
    };
    row(0, QStringLiteral("Servidor (HostName)"), EDTServidor);
    row(1, QStringLiteral("Porta"), EDTPorta);
    row(2, QStringLiteral("Banco de Dados "), EDTBancodeDados);
    row(3, QStringLiteral("Usuário"), EDTUsuario);
    row(4, QStringLiteral("Senha de Acesso"), EDTSenha);
    auto *certificateLabel = new QLabel(QStringLiteral("Certificado (CA)"), this);
    certificateLabel->setBuddy(EDTCertificado);
    grid->addWidget(certificateLabel, 5, 0);
    grid->addLayout(certificate, 5, 1);
    grid->itemAtPosition(1, 1)->setAlignment(Qt::AlignLeft);

    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addLayout(grid, 1);

    SpeedButton2 = button(this, "SpeedButton2", QStringLiteral("Conectar"));
    SpeedButton1 = button(this, "SpeedButton1", QStringLiteral("Desistir"));
    SpeedButton3 = button(this, "SpeedButton3", QStringLiteral("Criar Banco"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(SpeedButton3);
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 0);
    layout->addLayout(top);
    layout->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);

    setTabOrder(EDTServidor, EDTPorta);
    setTabOrder(EDTPorta, EDTBancodeDados);
    setTabOrder(EDTBancodeDados, EDTUsuario);
    setTabOrder(EDTUsuario, EDTSenha);
    setTabOrder(EDTSenha, EDTCertificado);
    setTabOrder(EDTCertificado, BTCertificado);
    setTabOrder(BTCertificado, SpeedButton2);

    connect(SpeedButton2, &QPushButton::clicked, this, &TConectaBanco::connectDatabase);
    connect(SpeedButton1, &QPushButton::clicked, this, &TConectaBanco::giveUp);
    connect(SpeedButton3, &QPushButton::clicked, this, &TConectaBanco::createDatabase);
    connect(BTCertificado, &QPushButton::clicked, this, &TConectaBanco::chooseCertificate);
}

QString TConectaBanco::scriptFolder()
{
    const QString app = QCoreApplication::applicationDirPath();
    // Installed: lib/tolvera/tolvera and share/tolvera/sql; else a build folder.
    const QStringList candidates = {app + QStringLiteral("/../../share/tolvera/sql"), app + QStringLiteral("/sql"),
                                    app + QStringLiteral("/../sql"), app + QStringLiteral("/../../sql")};
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate + QStringLiteral("/criabanco.sql")))
            return QDir::cleanPath(candidate);
    }
    return app;
}

ConnectionSettings TConectaBanco::fields() const
{
    return {EDTServidor->text(), EDTPorta->text(), EDTBancodeDados->text(), EDTUsuario->text(), EDTSenha->text(),
            EDTCertificado->text()};
}

void TConectaBanco::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        loadSettings();
    }
}

void TConectaBanco::loadSettings()
{
    const ConnectionSettings s = ConnectionSettings::read();
    EDTServidor->setText(s.host);
    EDTPorta->setText(s.port);
    EDTBancodeDados->setText(s.database);
    EDTUsuario->setText(s.user);
    EDTSenha->setText(s.password);
    EDTCertificado->setText(s.tlsCa);
    // The program keeps its database until "Conectar" or "Criar Banco" is pressed.
}

void TConectaBanco::setStatus(const QString &text)
{
    StatusBar1->showMessage(text);
}

void TConectaBanco::connectDatabase()
{
    const std::optional<Connection::Target> target = fields().target();
    if (!target) {
        messages().error(ConnectionSettings::portError(EDTPorta->text()));
        EDTPorta->setFocus();
        return;
    }
    QString error;
    if (!m_dm || !m_dm->connectMyDB(*target, &error)) {
        QString text = QStringLiteral(
            "Não Foi Possível Conectar o Banco de Dados\r\rVerifique Se os Parametros Fornecidos Estão Corretos");
        // Over TLS the cause (a certificate that does not match the host) is not a typo.
        if (!target->tlsCa.isEmpty())
            text += QStringLiteral("\r\r") + error;
        messages().error(text);
        return;
    }
    // Only what connected is kept for the next start.
    if (!fields().write())
        messages().error(QStringLiteral("Não foi possível gravar as configurações de conexão em %1.")
                             .arg(SettingsStore::filePath()));
    messages().message(QStringLiteral("Banco de Dados Conectado com Sucesso, Sistema Deverá Ser Re-Iniciado"));
    close();
    emit restartRequired();
}

void TConectaBanco::chooseCertificate()
{
    const QString current = EDTCertificado->text().trimmed();
    const QString path = messages().openFile(QStringLiteral("Certificado da Autoridade (CA) do Servidor"),
                                             QStringLiteral("Certificados (*.pem *.crt)"),
                                             current.isEmpty() ? QDir::homePath() : QFileInfo(current).absolutePath());
    if (!path.isEmpty())
        EDTCertificado->setText(path);
}

void TConectaBanco::giveUp()
{
    close();
}

void TConectaBanco::createDatabase()
{
    runScript();
    // Its boxes and the file dialog gave the frame's activation to another child:
    // the user goes on here (with the database gone, "Janelas" cannot bring it back).
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    raise();
    activateWindow();
}

void TConectaBanco::runScript()
{
    setStatus(QStringLiteral("Definindo Parametros..."));
    const std::optional<int> port = ConnectionSettings::parsePort(EDTPorta->text());
    if (!port) {
        messages().error(ConnectionSettings::portError(EDTPorta->text()));
        setStatus({});
        return;
    }
    QSqlDatabase server = m_dm->MySQL();
    if (server.isOpen())
        server.close();
    Connection::Target target;
    target.host = EDTServidor->text();
    target.port = *port;
    target.database = QStringLiteral("mysql");
    if (messages().confirm(QStringLiteral("Usar Parametros Padrão de Conexão para o MySQL ? "))) {
        target.user = QStringLiteral("root");
        target.password = SettingsStore::defaultDatabasePassword();
    } else {
        const std::optional<QString> user =
            messages().input(QStringLiteral("Nome do Usuário no MYSQL"), QStringLiteral("Usuário"), QStringLiteral("root"));
        if (!user) {
            setStatus({});
            return;
        }
        const std::optional<QString> password = messages().input(
            QStringLiteral("Senha do Usuário MYSQL"), QStringLiteral("Senha"), SettingsStore::defaultDatabasePassword(),
            true);
        if (!password) {
            setStatus({});
            return;
        }
        target.user = *user;
        target.password = *password;
    }

    setStatus(QStringLiteral("Conectando o MySQL..."));
    QString error;
    if (!Connection::open(server, target, &error)) {
        messages().error(QStringLiteral(
            "Não Foi Possível Conectar ao Banco de Dados do MySql\r\rVerifique Se os Parametros Fornecidos Estão Corretos"));
        return;
    }

    const QString path = messages().openFile(QStringLiteral("Abrir"), QStringLiteral("Arquivos SQL (*.SQL *.sql)"),
                                             scriptFolder());
    if (path.isEmpty()) {
        setStatus({});
        return;
    }
    m_dm->disconnectMyDB();
    if (!messages().confirmDefaultNo(QStringLiteral(
            "Confirma a Criação do Banco de Dados do Sistema, Conforme Parametros Informados ? "))) {
        setStatus({});
        messages().information(QStringLiteral("Criação de Banco de Dados Cancelada"));
        server.close();
        return;
    }

    // On this thread, as the buttons must wait; the status line still repaints.
    setEnabled(false);
    ScriptRunner runner(server);
    runner.setSourceAllowed(true);
    // A script without its own database would write into the server's.
    runner.setScreen(ScriptRunner::systemDatabasesScreen(target.database));
    runner.setProgress([this](int percent) {
        setStatus(QStringLiteral("Criando Banco de Dados do Sistema - %1%...").arg(percent));
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    const bool ok = runner.runFile(path);
    setEnabled(true);
    setStatus({});
    if (!ok) {
        messages().error(QStringLiteral("Não Foi Possível Criar o Banco de Dados do RPA\r\r") + runner.error());
        return;
    }
    messages().message(QStringLiteral("Criação do Banco de Dados Foi Efetuada, Clique no Botão Conectar"));
}

void TConectaBanco::closeEvent(QCloseEvent *event)
{
    // "Desistir" and the frame's close change nothing: the settings are written by
    // a successful "Conectar" only.
    emit closed();
    QWidget::closeEvent(event);
}
