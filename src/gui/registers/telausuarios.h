#pragma once

#include "gui/registers/recordscreen.h"

class AccessControl;
class DBComboBox;
class DBEdit;
class QPushButton;
class UsuariosController;

// The users who may log in: a record screen without filter, with the profile shown
// by name and buttons that empty or set a user's password.
class TTelaUsuarios : public RecordScreen
{
    Q_OBJECT
public:
    explicit TTelaUsuarios(QWidget *parent = nullptr);

    static const QString caption;

    Query *Usuarios;
    DBEdit *EDTCodigo, *EDTDescricao;
    DBComboBox *DBComboBox1;
    QToolButton *BTSenha;
    QToolButton *BTDefineSenha;
    QPushButton *TABENTER;

    void runListReport() override;
    // Who is logged in: only an Administrador sets passwords then.
    void setAccess(const AccessControl *access);

public slots:
    void updateButtons() override;
    void erasePassword();  // BTSenha
    void setPassword();    // BTDefineSenha
    void focusNextField(); // TABENTER

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UsuariosController *m_rules;
};
