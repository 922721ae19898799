#pragma once

#include "core/db/connectionsettings.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QStatusBar;
class TDM;

// Points the program at a server and database, and creates a database from a
// script. A successful connection writes the settings and asks for the program to
// start again; giving up changes nothing.
class TConectaBanco : public QWidget
{
    Q_OBJECT
public:
    explicit TConectaBanco(TDM *dm, QWidget *parent = nullptr);

    static const QString caption;
    // Where the shipped SQL scripts are: beside the program, or in the source tree.
    static QString scriptFolder();

    QLineEdit *EDTServidor, *EDTPorta, *EDTBancodeDados, *EDTUsuario, *EDTSenha;
    // The office server's authority certificate (a file): empty for a link in clear.
    QLineEdit *EDTCertificado;
    QPushButton *BTCertificado; // "..." picks the certificate file
    QPushButton *SpeedButton2; // Conectar
    QPushButton *SpeedButton1; // Desistir
    QPushButton *SpeedButton3; // Criar Banco
    QStatusBar *StatusBar1;

    ConnectionSettings fields() const;

public slots:
    // The settings into the fields; the program keeps its database meanwhile.
    void loadSettings();
    void connectDatabase(); // SpeedButton2, "Conectar"
    void giveUp();          // SpeedButton1, "Desistir"
    void createDatabase();  // SpeedButton3, "Criar Banco"
    void chooseCertificate(); // BTCertificado

signals:
    void restartRequired(); // connected: the program must end and start again
    void closed();          // the status line may have changed

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void setStatus(const QString &text);
    void runScript(); // "Criar Banco"'s steps

    TDM *m_dm;
    bool m_shown = false;
};
