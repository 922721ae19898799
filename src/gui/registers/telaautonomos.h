#pragma once

#include "gui/registers/recordscreen.h"

class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBMaskEdit;
class DBNumericEdit;
class QPushButton;

// The register of self-employed workers.
class TTelaAutonomos : public RecordScreen
{
    Q_OBJECT
public:
    explicit TTelaAutonomos(QWidget *parent = nullptr);

    static const QString caption;

    Query *Autonomos;
    Query *RelAuto; // the list report's own rows, all workers by name
    DBMaskEdit *EDTCPF;
    DBEdit *EDTNome, *EDTINSS, *EDTRG, *EDTEmissor, *EDTISS, *DBEdit2, *DBEdit3, *EDTServicoFixo;
    DBCheckBox *EDTTransportador, *EDTAPosentado;
    DBDateEdit *EDTNascimento;
    DBEdit *EDTCBO, *EDTOutraFonte, *EDTOutraCategoria; // eSocial
    QPushButton *BTDependentes; // the worker's dependants and alimony beneficiaries
    DBNumericEdit *EDTINSSValor, *EDTDependentes, *EDTValorFixo;

    void runListReport() override;

public slots:
    void refuseDocument(); // CheckCPF: the CPF typed is not valid
    void openDependants(); // BTDependentes

protected:
    void closeEvent(QCloseEvent *event) override;
};
