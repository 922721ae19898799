#pragma once

#include "gui/registers/recordscreen.h"

class DBCheckBox;
class DBEdit;
class DBMaskEdit;
class DBNumericEdit;

// The register of organizations that take the services and pay the receipts.
class TTelaEmpresas : public RecordScreen
{
    Q_OBJECT
public:
    explicit TTelaEmpresas(QWidget *parent = nullptr);

    static const QString caption;

    Query *Empresas;
    Query *RelEmp; // the list report's own rows, all organizations by name
    DBMaskEdit *EDTCPF;
    DBEdit *EDTNome, *EDTLocalidade, *EDTServicoFixo;
    DBCheckBox *EDTTransportador;
    DBEdit *EDTLotacao;       // eSocial: the S-1020 workplace
    DBCheckBox *EDTAmbiente; // eSocial production, else the restricted one
    DBEdit *EDTResponsavel;  // signs the income statements
    DBNumericEdit *EDTValorFixo;

    void runListReport() override;

public slots:
    void refuseDocument(); // CheckCPF: the CNPJ typed is not valid
};
