#pragma once

#include "core/esocial/esocialgeneration.h"

#include <QWidget>

class DatabaseJob;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

// "eSocial" in Utilitários: the organization, the month, the A1 certificate and the
// folder; Gerar writes the month's events (the certificate's password asked each
// time, never kept), Conferir only lists what the registers lack. What happened
// shows in the box below, the same lines the command line prints. The events are
// made on a thread and a connection of their own; the window waits with its
// controls off and a progress bar.
class TTelaESocial : public QWidget
{
    Q_OBJECT
public:
    explicit TTelaESocial(QWidget *parent = nullptr);

    QComboBox *CBOrganizacao;
    QLineEdit *EDTMes, *EDTCertificado, *EDTPasta;
    QCheckBox *CKFechar;
    QPushButton *BTCertificado, *BTPasta, *BTConferir, *BTGerar, *BTSair;
    QPlainTextEdit *MMResultado;
    QProgressBar *PBProgresso;

    bool isGenerating() const { return m_job != nullptr; }

signals:
    void generationFinished();

public slots:
    void check();    // BTConferir
    void generate(); // BTGerar
    void chooseCertificate();
    void chooseFolder();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool readInputs(int *empresa, QDate *month);
    void setRunning(bool running);
    void showOutcome(bool ok, const QString &error, const ESocialGeneration::Result &result);
    void fillOrganizations();
    void show(const QStringList &lines);

    DatabaseJob *m_job = nullptr;
};
