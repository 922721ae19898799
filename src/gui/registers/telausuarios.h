#pragma once

#include "gui/registers/recordscreen.h"

class DBComboBox;
class DBEdit;
class QPushButton;
class UsuariosController;

// The users who may log in: a record screen without filter, with the profile shown
// by name and a button that empties a user's password.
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
    QPushButton *TABENTER;

    void runListReport() override;

public slots:
    void updateButtons() override;
    void erasePassword();  // BTSenha
    void focusNextField(); // TABENTER

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    UsuariosController *m_rules;
};
