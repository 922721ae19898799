#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "eSocial" in Utilitários: the organization, the month, the A1 certificate and the
// folder; Gerar writes the month's events (the certificate's password asked each
// time, never kept), Conferir only lists what the registers lack. What happened
// shows in the box below, the same lines the command line prints.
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

public slots:
    void check();    // BTConferir
    void generate(); // BTGerar
    void chooseCertificate();
    void chooseFolder();

private:
    bool readInputs(int *empresa, QDate *month);
    void fillOrganizations();
    void show(const QStringList &lines);
};
