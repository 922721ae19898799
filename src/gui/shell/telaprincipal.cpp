#include "gui/shell/telaprincipal.h"

#include "gui/esocial/telaesocial.h"
#include "gui/shell/backgroundmdiarea.h"
#include "core/access/accesscontrol.h"
#include "gui/shell/idlewatcher.h"
#include "gui/shell/logindialog.h"
#include "gui/registers/telausuarios.h"
#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/settings/settingsstore.h"
#include "core/datamodule/tdm.h"
#include "gui/database/conectabanco.h"
#include "gui/database/databasecommands.h"
#include "gui/registers/telaautonomos.h"
#include "gui/registers/telaempresas.h"
#include "gui/registers/telaparametros.h"
#include "gui/receipts/telamovimentoautonomo.h"
#include "gui/receipts/telamovimentoempresa.h"
#include "gui/receipts/telamovmulti.h"
#include "gui/reports/incomestatementscreen.h"
#include "gui/reports/telarelauto.h"
#include "gui/reports/telarelorg.h"
#include "gui/reports/telarelproj.h"
#include "core/report/artwork.h"
#include "gui/shell/focuscolor.h"
#include "gui/controls/keynavigator.h"
#include "core/messages.h"
#include "gui/shell/skin.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

const QSize TTelaPrincipal::designMinimum(1024, 768);

const QString TTelaPrincipal::caption =
    QStringLiteral(" TOLVERA - Sistema de Emissão e Controle de RPAs - [v. 13/05.14]");

namespace {

QFont arialPixels(int px, bool bold = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

QWidget *whitePanel(int height, QWidget *parent)
{
    auto *w = new QWidget(parent);
    w->setFixedHeight(height);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

} // namespace

TTelaPrincipal::TTelaPrincipal(TDM *dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TelaPrincipal"));
    setWindowTitle(caption);
    setFont(arialPixels(12));
    fitToScreen(true);
    setWindowIcon(Artwork::trayIcon());
    m_cripto.setKey(SettingsStore::cipherKey());
    Senha = new AccessControl(m_dm ? m_dm->usuarios() : nullptr, &m_cripto, this);
    m_idleWatcher = new IdleWatcher(&Senha->idle(), [this] { runConfirmation(); }, this);

    m_mdi = new BackgroundMdiArea(Artwork::background());
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    buildPanels();
    buildMenus();
    addWindowKeys();
    m_databaseCommands = new DatabaseCommands(dm, lbtext, this);
    connect(m_databaseCommands, &DatabaseCommands::restartRequired, this, &QWidget::close);
    connect(m_databaseCommands, &DatabaseCommands::busyChanged, this, [this](bool busy) {
        BackupdoBancodeDados1->setEnabled(!busy);
        RecuperaodeDados1->setEnabled(!busy);
    });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TTelaPrincipal::updateMenus);
    Timer1->start();
    if (m_dm) {
        // A change shows at once, not only at the next tick.
        connect(m_dm, &TDM::connectionChanged, this, [this](bool connected) {
            updateMenus();
            if (m_shown)
                setStatusLine();
            if (connected)
                windowsConnectionBack();
        });
        connect(m_dm, &TDM::checked, this, &TTelaPrincipal::updateMenus);
    }

    // Behaviours that act on every window of the program, for its whole life.
    new FocusColor(this);
    new KeyNavigator(this);
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        m_tray = new QSystemTrayIcon(Artwork::trayIcon(), this);
        m_tray->setToolTip(QStringLiteral("TOLVERA"));
        connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::DoubleClick)
                restoreFromTray();
        });
        m_tray->show();
    }
    connect(qApp, &QApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive && isHidden() && m_shown)
            restoreFromTray();
        else if (s != Qt::ApplicationActive && isMinimized() && m_tray)
            hide();
    });

    startUp();
}

TTelaPrincipal::~TTelaPrincipal() = default;

void TTelaPrincipal::buildPanels()
{
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(whitePanel(31, central));
    layout->addWidget(m_mdi, 1);

    lbtext = new QLabel(central);
    lbtext->setObjectName(QStringLiteral("lbtext"));
    lbtext->setFixedHeight(15);
    lbtext->setAlignment(Qt::AlignCenter);
    lbtext->setFont(arialPixels(12, true));
    lbtext->setStyleSheet(QStringLiteral("color: red; background: white;"));
    lbtext->setVisible(false); // shown by backup and restore while they run
    layout->addWidget(lbtext);

    auto *status = new QFrame(central);
    status->setObjectName(QStringLiteral("StatusStrip"));
    status->setFrameShape(QFrame::Panel);
    status->setFrameShadow(QFrame::Sunken);
    status->setFixedHeight(13);
    auto *statusLayout = new QHBoxLayout(status);
    statusLayout->setContentsMargins(4, 0, 4, 0);
    auto *notice = new QLabel(QStringLiteral("TOLVERA - Emissão e Controle de RPAs"), status);
    notice->setFont(arialPixels(9));
    statusLayout->addWidget(notice);
    statusLayout->addStretch(1);
    lbBanco = new QLabel(QStringLiteral("Nenhum Banco de Dados Conectado  "), status);
    lbBanco->setObjectName(QStringLiteral("lbBanco"));
    lbBanco->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbBanco->setFont(arialPixels(9));
    lbBanco->setStyleSheet(QStringLiteral("color: maroon;"));
    statusLayout->addWidget(lbBanco);
    layout->addWidget(status);

    QWidget *bottom = whitePanel(52, central);
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(6, 2, 6, 2);
    auto *logo = new QLabel(bottom);
    logo->setPixmap(QPixmap::fromImage(Artwork::banner()));
    bottomLayout->addWidget(logo);
    bottomLayout->addStretch(1);
    Image6 = new QLabel(bottom);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->setFixedSize(52, 48);
    Image6->setPixmap(QPixmap::fromImage(Artwork::database()));
    Image6->setCursor(Qt::PointingHandCursor);
    Image6->setToolTip(QStringLiteral("Conexão com o Banco de Dados"));
    Image6->installEventFilter(this);
    bottomLayout->addWidget(Image6);
    layout->addWidget(bottom);

    setCentralWidget(central);
}

void TTelaPrincipal::buildMenus()
{
    auto item = [this](QMenu *menu, QAction *&action, const char *name, const QString &text,
                       void (TTelaPrincipal::*slot)()) {
        action = menu->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        if (slot)
            connect(action, &QAction::triggered, this, slot);
    };
    auto menu = [this](QMenu *&m, const char *name, const QString &title) {
        m = menuBar()->addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
    };

    menu(MenuPrincipal, "MenuPrincipal", QStringLiteral("&Menu Principal"));
    item(MenuPrincipal, NovoInventrio1, "NovoInventrio1", QStringLiteral("Cadastro da(s) &Organização(ões)"),
         &TTelaPrincipal::openOrganizations);
    item(MenuPrincipal, DadosdoCliente1, "DadosdoCliente1", QStringLiteral("Cadastro do(s) &Autonomo(s)"),
         &TTelaPrincipal::openWorkers);
    MenuPrincipal->addSeparator();
    item(MenuPrincipal, ImportarCadastrodeProdutos1, "ImportarCadastrodeProdutos1",
         QStringLiteral("&Movimentação de Recibos"), &TTelaPrincipal::openReceipts);
    Relatrios1 = MenuPrincipal->addMenu(QStringLiteral("&Relatórios"));
    Relatrios1->setObjectName(QStringLiteral("Relatrios1"));
    item(Relatrios1, RelAuto, "RelAuto", QStringLiteral("Relatório de Recibos por &Autonomo"),
         &TTelaPrincipal::openReportByWorker);
    item(Relatrios1, RelProj, "RelProj", QStringLiteral("Relatório de Recibos por &Projeto"),
         &TTelaPrincipal::openReportByProject);
    item(Relatrios1, RelOrg, "RelOrg", QStringLiteral("Relatórios de Recibos por &Organização/Empresa"),
         &TTelaPrincipal::openReportByOrganization);
    Relatrios1->addSeparator();
    item(Relatrios1, Comprovante1, "Comprovante1", QStringLiteral("&Comprovante de Rendimentos"),
         &TTelaPrincipal::openIncomeStatements);
    MenuPrincipal->addSeparator();
    item(MenuPrincipal, ExportarDadosdoInventrio1, "ExportarDadosdoInventrio1", QStringLiteral("&Parametros e Tabelas"),
         &TTelaPrincipal::openParameters);
    MenuPrincipal->addSeparator();
    item(MenuPrincipal, UsuriosdoSistema1, "UsuriosdoSistema1", QStringLiteral("&Usuários do Sistema"),
         &TTelaPrincipal::openUsers);
    item(MenuPrincipal, AlteraodeSenha1, "AlteraodeSenha1", QStringLiteral("Cadastramento/A&lteração de Senha"),
         &TTelaPrincipal::changePassword);
    MenuPrincipal->addSeparator();
    item(MenuPrincipal, SairdoSistema1, "SairdoSistema1", QStringLiteral("&Sair do Sistema"), nullptr);
    connect(SairdoSistema1, &QAction::triggered, this, &QWidget::close);

    menu(Utilitarios, "Utilitarios", QStringLiteral("&Utilitários"));
    item(Utilitarios, BackupdoBancodeDados1, "BackupdoBancodeDados1", QStringLiteral("&Backup do Banco de Dados"),
         &TTelaPrincipal::backupDatabase);
    item(Utilitarios, RecuperaodeDados1, "RecuperaodeDados1", QStringLiteral("&Recuperação de Dados"),
         &TTelaPrincipal::restoreDatabase);
    Utilitarios->addSeparator();
    item(Utilitarios, ManutenodoBancodeDados1, "ManutenodoBancodeDados1",
         QStringLiteral("&Manutenção do Banco de Dados"), &TTelaPrincipal::runMaintenance);
    Utilitarios->addSeparator();
    item(Utilitarios, ESocial1, "ESocial1", QStringLiteral("&eSocial"), &TTelaPrincipal::openESocial);
    Utilitarios->addSeparator();
    item(Utilitarios, HistricodeAtualizaes1, "HistricodeAtualizaes1", QStringLiteral("&Histórico de Atualizações"),
         nullptr);

    menu(Janelas, "Janelas", QStringLiteral("&Janelas"));
    item(Janelas, OrganizaremCascata1, "OrganizaremCascata1", QStringLiteral("Organizar em &Cascata"), nullptr);
    connect(OrganizaremCascata1, &QAction::triggered, m_mdi, &BackgroundMdiArea::cascade);
    item(Janelas, OrganizarnaVertical1, "OrganizarnaVertical1", QStringLiteral("Organizar na &Vertical"), nullptr);
    connect(OrganizarnaVertical1, &QAction::triggered, m_mdi, &BackgroundMdiArea::tileVertically);
    item(Janelas, OrganizarnaHorizontal1, "OrganizarnaHorizontal1", QStringLiteral("Organizar na &Horizontal"),
         nullptr);
    connect(OrganizarnaHorizontal1, &QAction::triggered, m_mdi, &BackgroundMdiArea::tileHorizontally);
    Janelas->addSeparator();
    item(Janelas, AtalhosdoTeclado1, "AtalhosdoTeclado1", QStringLiteral("Atalhos do &Teclado"),
         &TTelaPrincipal::showShortcuts);
    connect(Janelas, &QMenu::aboutToShow, this, &TTelaPrincipal::fillWindowList);
}

// The menu bar and the child windows from the keyboard.
void TTelaPrincipal::addWindowKeys()
{
    auto key = [this](const QKeySequence &sequence, auto run) {
        auto *action = new QAction(this);
        action->setShortcut(sequence);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, run);
    };
    key(Qt::Key_F10, [this] {
        if (MenuPrincipal->menuAction()->isEnabled())
            menuBar()->setActiveAction(MenuPrincipal->menuAction());
    });
    key(Qt::CTRL | Qt::Key_F4, [this] {
        m_mdi->closeActiveSubWindow();
        // The window below takes the focus, so the keys go on working.
        const QList<QMdiSubWindow *> stack = m_mdi->subWindowList(QMdiArea::StackingOrder);
        for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
            if ((*it)->isVisible()) {
                m_mdi->setActiveSubWindow(*it);
                QWidget *child = (*it)->widget();
                if (QWidget *last = child ? child->focusWidget() : nullptr)
                    last->setFocus(Qt::ActiveWindowFocusReason);
                else if (child)
                    child->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
        }
    });
    key(Qt::CTRL | Qt::Key_Tab, [this] { m_mdi->activateNextSubWindow(); });
    key(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, [this] { m_mdi->activatePreviousSubWindow(); });
}

QString TTelaPrincipal::shortcutList()
{
    return QStringLiteral(
        "Nos cadastros e na movimentação de recibos:\n"
        "Insert: Inclui\n"
        "F2: Altera\n"
        "Ctrl+Delete: Exclui\n"
        "Ctrl+S: Grava\n"
        "Ctrl+Z: Desiste da inclusão ou alteração\n"
        "Ctrl+P: Imprime\n"
        "Ctrl+F: Filtra a consulta\n"
        "F5: Lê a lista de novo\n"
        "Ctrl+D: Clona o recibo selecionado (movimentação por autônomo)\n"
        "Enter ou seta para baixo: Próximo campo; num botão, pressiona o botão\n"
        "Esc ou seta para cima: Campo anterior\n"
        "Tab: Sai da lista para o próximo controle\n"
        "\n"
        "Na janela principal:\n"
        "F10: Abre o menu\n"
        "Alt+letra sublinhada: Abre o menu ou o item\n"
        "Ctrl+Tab, Ctrl+Shift+Tab: Próxima janela, janela anterior\n"
        "Ctrl+F4: Fecha a janela\n");
}

// "Atalhos do Teclado"
void TTelaPrincipal::showShortcuts()
{
    messages().information(shortcutList());
}

// The window menu lists the open child windows by caption, below its three commands.
void TTelaPrincipal::fillWindowList()
{
    const QList<QAction *> actions = Janelas->actions();
    for (QAction *a : actions) {
        if (a->property("windowList").toBool()) {
            Janelas->removeAction(a);
            a->deleteLater();
        }
    }
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    if (windows.isEmpty())
        return;
    QAction *sep = Janelas->addSeparator();
    sep->setProperty("windowList", true);
    int n = 0;
    for (QMdiSubWindow *w : windows) {
        QAction *a = Janelas->addAction(QStringLiteral("&%1 %2").arg(++n).arg(w->windowTitle()));
        a->setProperty("windowList", true);
        a->setCheckable(true);
        a->setChecked(w == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, m_mdi, [this, w] { m_mdi->setActiveSubWindow(w); });
    }
}

TTelaPrincipal::ReceiptWindow TTelaPrincipal::receiptWindowFor(const QString &configuracao)
{
    if (configuracao == u"O")
        return ReceiptWindow::Organizacao;
    if (configuracao == u"A")
        return ReceiptWindow::Autonomo;
    if (configuracao == u"M")
        return ReceiptWindow::Multi;
    return ReceiptWindow::None;
}

QString TTelaPrincipal::statusText(bool connected, const QString &database, const QString &server, bool tls)
{
    if (!connected)
        return QStringLiteral("Nenhuma Base de Dados Conectada ");
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
               .toUpper(QStringLiteral("Base de Dados Conectada: ") + database + QStringLiteral(" em ") + server
                        + (tls ? QStringLiteral(" (TLS)") : QString()))
           + u' ';
}

QString TTelaPrincipal::lostStatusText(const QString &database, const QString &server)
{
    return QLocale(QLocale::Portuguese, QLocale::Brazil)
               .toUpper(QStringLiteral("Conexão Perdida com a Base de Dados ") + database + QStringLiteral(" em ")
                        + server + QStringLiteral(" - Tentando Reconectar..."))
           + u' ';
}

void TTelaPrincipal::setStatusLine()
{
    const bool connected = m_dm && m_dm->isConnected();
    const QSqlDatabase db = m_dm ? m_dm->MyDB() : QSqlDatabase();
    if (!connected && m_dm && m_dm->isReconnecting())
        lbBanco->setText(lostStatusText(db.databaseName(), db.hostName()));
    else
        lbBanco->setText(statusText(connected, db.databaseName(), db.hostName(), !Connection::tlsCaOf(db).isEmpty()));
}

QMdiSubWindow *TTelaPrincipal::openChild(QWidget *window)
{
    window->setAttribute(Qt::WA_DeleteOnClose);
    const QSize client = window->size(); // the size the window asked for
    QMdiSubWindow *sub = m_mdi->addSubWindow(window);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+F4 is the main window's key for the active child: the frame's own menu
    // claims it only while open, or with two windows no window would close.
    if (QMenu *frameMenu = sub->systemMenu()) {
        for (QAction *a : frameMenu->actions())
            a->setShortcutContext(Qt::WidgetShortcut);
    }
    window->installEventFilter(this); // a window that closes itself takes its frame along
    window->show();
    sub->resize(client + (sub->size() - window->size()));
    BackgroundMdiArea::rememberOwnSize(sub);
    // Centred in the frame, as the windows ask for.
    const QRect area = m_mdi->viewport()->rect();
    sub->move(qMax(0, (area.width() - sub->width()) / 2), qMax(0, (area.height() - sub->height()) / 2));
    sub->show();
    m_mdi->setActiveSubWindow(sub);
    return sub;
}

void TTelaPrincipal::startUp()
{
    QString error;
    if (!Skin::switchOn(&error))
        Skin::switchOff();
    if (!m_dm || !m_dm->isConnected())
        return;
    // With no users (or a users table that cannot be read) there is nobody to ask.
    if (m_dm->usuarios()->isOpen() && m_dm->usuarios()->recordCount() > 0)
        runLogin();
}

bool TTelaPrincipal::accessDenied() const
{
    return Senha->hasEnded();
}

void TTelaPrincipal::runLogin()
{
    LoginDialog dialog(Senha, LoginDialog::Mode::Login);
    if (dialog.exec() != QDialog::Accepted)
        Senha->refuse();
}

void TTelaPrincipal::runConfirmation()
{
    IdleClock &idle = Senha->idle();
    if (!Senha->isLoggedIn() || Senha->hasEnded()) {
        idle.setDialogOpen(false);
        return;
    }
    idle.setDialogOpen(true);
    LoginDialog dialog(Senha, LoginDialog::Mode::Confirmation);
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    idle.setDialogOpen(false);
    if (confirmed)
        idle.start();
    else
        Senha->refuse();
}

void TTelaPrincipal::closeEvent(QCloseEvent *event)
{
    // The child windows close first, so that one with a row in its panel asks
    // before the program ends; the user may keep it.
    m_mdi->closeAllSubWindows();
    for (QMdiSubWindow *sub : m_mdi->subWindowList()) {
        if (sub->isVisible()) {
            event->ignore();
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void TTelaPrincipal::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        setStatusLine();
    }
}

void TTelaPrincipal::timerError(const QString &text)
{
    if (text == m_lastTimerError)
        return;
    m_lastTimerError = text;
    messages().error(text);
}

// Reads nothing from the server here: the data module's monitor looks at it on
// its own thread, so a server that stopped answering cannot hold this window.
void TTelaPrincipal::windowsConnectionBack()
{
    // Lists a lost link left closed or stale are read again, in every register.
    const QList<QMdiSubWindow *> windows = m_mdi->subWindowList();
    for (QMdiSubWindow *sub : windows)
        if (auto *screen = qobject_cast<RecordScreen *>(sub->widget()); screen && screen->controller())
            screen->controller()->connectionBack();
}

void TTelaPrincipal::updateMenus()
{
    // A box opened by this handler keeps the timer running; never stack a second one.
    if (m_inTick)
        return;
    m_inTick = true;
    const bool connected = m_dm && m_dm->isConnected();
    for (QMenu *m : {MenuPrincipal, Utilitarios, Janelas})
        m->menuAction()->setEnabled(connected);
    if (connected) {
        const ConnectionCheck::Result &check = m_dm->lastCheck();
        if (check.modeRead) {
            m_lastTimerError.clear();
            const bool organizacao = check.configuracao == u"O";
            RelAuto->setVisible(organizacao);
            RelProj->setVisible(organizacao);
            RelOrg->setVisible(!organizacao);
        } else if (check.answers && !check.error.isEmpty()) {
            timerError(check.error);
        }
    }
    m_inTick = false;
}

// "Cadastro da(s) Organização(ões)"
void TTelaPrincipal::openOrganizations()
{
    openChild(new TTelaEmpresas);
}

// "Cadastro do(s) Autonomo(s)"
void TTelaPrincipal::openWorkers()
{
    openChild(new TTelaAutonomos);
}

// "Movimentação de Recibos": the receipt window of the operating mode.
void TTelaPrincipal::openReceipts()
{
    Query *parametros = m_dm->parametros();
    parametros->close();
    if (!parametros->open()) {
        messages().error(parametros->lastError());
        return;
    }
    const ReceiptWindow which = receiptWindowFor(parametros->asString(QStringLiteral("Configuracao")));
    parametros->close();
    switch (which) {
    case ReceiptWindow::Organizacao: openChild(new TTelaMovimentoEmpresa); break;
    case ReceiptWindow::Autonomo: openChild(new TTelaMovimentoAutonomo); break;
    case ReceiptWindow::Multi: openChild(new TTelaMovMulti); break;
    case ReceiptWindow::None: break;
    }
}

// "Relatório de Recibos por Autonomo"
// "eSocial"
void TTelaPrincipal::openESocial()
{
    openChild(new TTelaESocial);
}

void TTelaPrincipal::openReportByWorker()
{
    openChild(new TTelaRelAuto);
}

// "Relatório de Recibos por Projeto"
void TTelaPrincipal::openReportByProject()
{
    openChild(new TTelaRelProj);
}

// "Relatórios de Recibos por Organização/Empresa"
void TTelaPrincipal::openReportByOrganization()
{
    openChild(new TTelaRelOrg);
}

// "Comprovante de Rendimentos"
void TTelaPrincipal::openIncomeStatements()
{
    openChild(new IncomeStatementScreen);
}

// "Parametros e Tabelas"
void TTelaPrincipal::openParameters()
{
    openChild(new TTelaParametros);
}

// "Usuários do Sistema"
void TTelaPrincipal::openUsers()
{
    auto *users = new TTelaUsuarios;
    users->setAccess(Senha);
    QMdiSubWindow *sub = openChild(users);
    // A fixed window: minimise and close, no maximise.
    sub->setWindowFlags(Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                        | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

// "Cadastramento/Alteração de Senha"
void TTelaPrincipal::changePassword()
{
    Senha->changePassword();
}

// "Backup do Banco de Dados"
void TTelaPrincipal::backupDatabase()
{
    m_databaseCommands->backupDatabase();
}

// "Recuperação de Dados"
void TTelaPrincipal::restoreDatabase()
{
    m_databaseCommands->restoreDatabase();
}

// "Manutenção do Banco de Dados"
void TTelaPrincipal::runMaintenance()
{
    m_databaseCommands->runMaintenance();
}

// A click on the database picture.
void TTelaPrincipal::openConnectionDialog()
{
    auto *dialog = new TConectaBanco(m_dm);
    connect(dialog, &TConectaBanco::closed, this, &TTelaPrincipal::setStatusLine);
    connect(dialog, &TConectaBanco::restartRequired, this, &QWidget::close);
    openChild(dialog);
}

bool TTelaPrincipal::eventFilter(QObject *watched, QEvent *event)
{
    // A child that closes itself (Confirma, Cancela) closes only the widget inside
    // its MDI frame; once it has accepted, the frame goes too. Closing from the
    // frame already closed the child first and finds the frame gone or hidden.
    if (event->type() == QEvent::Close && watched->isWidgetType()) {
        QPointer<QWidget> child = static_cast<QWidget *>(watched);
        if (QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(child->parentWidget())) {
            QTimer::singleShot(0, sub, [sub, child] {
                if (sub && sub->isVisible() && (!child || !child->isVisible()))
                    sub->close();
            });
        }
    }
    if (watched == Image6 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openConnectionDialog();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TTelaPrincipal::fitToScreen(bool screenChanged)
{
    const QScreen *s = screen();
    if (!s)
        return;
    QSize frame = frameGeometry().size() - size();
    if (frame.height() <= 0) // not framed yet: room for a title bar and borders
        frame = QSize(8, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8);
    QSize fit = designMinimum.boundedTo(s->availableGeometry().size() - frame);
    // Once framed, the minimum only shrinks when the real frame is larger than the
    // guess: a window that already fits is not told a new minimum at every move.
    if (!screenChanged && !minimumSize().isEmpty())
        fit = fit.boundedTo(minimumSize());
    if (fit != minimumSize())
        setMinimumSize(fit);
}

bool TTelaPrincipal::event(QEvent *event)
{
    const bool done = QMainWindow::event(event);
    // The window manager tells the frame's size once the window is framed.
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        fitToScreen(false);
    else if (event->type() == QEvent::ScreenChangeInternal)
        fitToScreen(true);
    return done;
}

void TTelaPrincipal::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Minimised while another program is in front: leave the taskbar to the tray icon.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && m_tray
        && QApplication::applicationState() != Qt::ApplicationActive)
        QTimer::singleShot(0, this, &QWidget::hide);
}

void TTelaPrincipal::restoreFromTray()
{
    showMaximized();
    raise();
    activateWindow();
}
