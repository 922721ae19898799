#pragma once

#include <QDialog>

class AccessControl;
class QLabel;
class QLineEdit;
class QPushButton;

// "Controle de Acesso": the login before the main window, and the same dialog as
// the idle confirmation, with the logged-in name fixed. What an attempt means is
// the access control's; the dialog shows it.
class LoginDialog : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Login, Confirmation };
    LoginDialog(AccessControl *access, Mode mode, QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }

    QLineEdit *EDTNome, *EDTSenha;
    QPushButton *BTEntrar, *BTDesistir;

signals:
    void wrongPassword(); // the confirmation's beep

protected:
    void showEvent(QShowEvent *event) override;

private:
    void attempt(); // BTEntrar
    void focusFirst();
    AccessControl *m_access;
    Mode m_mode;
};
