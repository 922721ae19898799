#pragma once

#include "core/settings/cripto.h"

#include <QMainWindow>
#include <QString>

class AccessControl;
class BackgroundMdiArea;
class DatabaseCommands;
class IdleWatcher;
class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class TDM;

// The main window: an MDI frame whose menu opens every other window, keeps the
// menus off while the database is away and says which database is connected.
class TTelaPrincipal : public QMainWindow
{
    Q_OBJECT
public:
    explicit TTelaPrincipal(TDM *dm, QWidget *parent = nullptr);
    ~TTelaPrincipal() override;

    static const QString caption;
    // The layout's minimum size; on a smaller screen the window keeps to the
    // screen's free area (frame included) instead.
    static const QSize designMinimum;
    void fitToScreen(bool screenChanged); // false: only a new frame size

    enum class ReceiptWindow { None, Organizacao, Autonomo, Multi };
    // The receipt window an operating mode opens; exact and case-sensitive.
    static ReceiptWindow receiptWindowFor(const QString &configuracao);
    // A link over TLS says so after the server's name.
    static QString statusText(bool connected, const QString &database, const QString &server, bool tls = false);
    // While the application connection is lost and being opened again.
    static QString lostStatusText(const QString &database, const QString &server);

    void setStatusLine();              // from the connection's state
    QMdiSubWindow *openChild(QWidget *window); // a new child window, freed when closed
    BackgroundMdiArea *mdiArea() const { return m_mdi; }

    // Menus and items keep the system's names (also their objectName()).
    QMenu *MenuPrincipal, *Relatrios1, *Utilitarios, *Janelas;
    QAction *NovoInventrio1, *DadosdoCliente1, *ImportarCadastrodeProdutos1, *RelAuto, *RelProj,
        *RelOrg, *Comprovante1, *ExportarDadosdoInventrio1, *UsuriosdoSistema1, *AlteraodeSenha1, *SairdoSistema1,
        *BackupdoBancodeDados1, *RecuperaodeDados1, *ManutenodoBancodeDados1, *HistricodeAtualizaes1, *ESocial1,
        *OrganizaremCascata1, *OrganizarnaVertical1, *OrganizarnaHorizontal1, *AtalhosdoTeclado1;
    QTimer *Timer1;
    QLabel *lbBanco; // status line
    QLabel *lbtext;  // progress line of backup and restore
    QLabel *Image6;  // the database picture
    // The one password cipher of the program, keyed from the settings.
    Cripto &cripto() { return m_cripto; }
    // The login, the idle confirmation and the password change.
    AccessControl *Senha;
    // The login was refused: the program ends without showing this window.
    bool accessDenied() const;

public slots:
    // Menus and report items from the data module's last look at the server
    // (Timer1, each second, and every look and change of the connection).
    void updateMenus();
    void openOrganizations();        // NovoInventrio1
    void openWorkers();              // DadosdoCliente1
    void openReceipts();             // ImportarCadastrodeProdutos1
    void openESocial();              // ESocial1
    void openReportByWorker();       // RelAuto
    void openReportByProject();      // RelProj
    void openReportByOrganization(); // RelOrg
    void openIncomeStatements();     // Comprovante1
    void openParameters();           // ExportarDadosdoInventrio1
    void openUsers();                // UsuriosdoSistema1
    void changePassword();           // AlteraodeSenha1
    void backupDatabase();           // BackupdoBancodeDados1
    void restoreDatabase();          // RecuperaodeDados1
    void runMaintenance();           // ManutenodoBancodeDados1
    void openConnectionDialog();     // Image6
    void showShortcuts();            // AtalhosdoTeclado1

public:
    // The program's keys, one a line, as "Atalhos do Teclado" lists them.
    static QString shortcutList();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void windowsConnectionBack();
    // The skin, then the login when there is somebody to log in.
    void startUp();
    void runLogin();
    void runConfirmation();
    void buildMenus();
    void addWindowKeys();
    void buildPanels();
    void fillWindowList();
    void restoreFromTray();
    // Errors of the timer are shown once per cause, not on every tick.
    void timerError(const QString &text);

    TDM *m_dm;
    BackgroundMdiArea *m_mdi;
    QSystemTrayIcon *m_tray = nullptr;
    bool m_shown = false;
    bool m_inTick = false;
    QString m_lastTimerError;
    Cripto m_cripto;
    DatabaseCommands *m_databaseCommands;
    IdleWatcher *m_idleWatcher = nullptr;
};
