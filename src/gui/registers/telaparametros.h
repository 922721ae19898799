#pragma once

#include <QWidget>

class DBEdit;
class DBNumericEdit;
class DBRadioGroup;
class QComboBox;
class QGroupBox;
class QPushButton;
class QStatusBar;
class Query;
class TaxTableEditor;

// The single row of tax tables and settings, edited in place with Confirma and
// Cancela; an empty table gets its first row here.
class TTelaParametros : public QWidget
{
    Q_OBJECT
public:
    explicit TTelaParametros(QWidget *parent = nullptr);

    static const QString caption;

    Query *Parametros;
    DBNumericEdit *EDTINSSMin, *EDTINSSMax, *EDTINSSAliquota1, *EDTINSSAliquota2, *EDTINSSTranportador;
    DBNumericEdit *EDTISS;
    DBNumericEdit *EDTIRValor[5], *EDTIRAliquota[5], *EDTIRDeducao[5];
    DBNumericEdit *EDTIRDependente, *EDTIRAposentadoria;
    DBNumericEdit *EDTIRDescontoSimplificado, *EDTIRReducaoAte, *EDTIRReducaoMaxima, *EDTIRReducaoParcialAte,
        *EDTIRReducaoConstante, *EDTIRReducaoCoeficiente;
    DBRadioGroup *RGConfiguracao, *RGImpressao;
    DBEdit *EDTRPANumero, *EDTLocalidade;
    QGroupBox *GBLocalidade;
    QPushButton *SpeedButton4, *SpeedButton5;
    QComboBox *CBVigencia; // the date of the table shown, newest first
    QPushButton *BTNovaVigencia, *BTExcluiVigencia, *BTTabelasOficiais;
    TaxTableEditor *taxTables() const { return m_taxes; }
    QStatusBar *StatusBar1;

public slots:
    // The row in edit; an empty table gets its first row.
    void startEditing();
    void confirm(); // SpeedButton4, "Confirma"
    void cancel();  // SpeedButton5, "Cancela"
    void addTable();              // BTNovaVigencia, "Nova Vigência"
    void removeTable();           // BTExcluiVigencia, "Excluir Vigência"
    void installOfficialTables(); // BTTabelasOficiais

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildTableChoice();
    void showSelection();
    DBNumericEdit *number(QWidget *parent, const char *name, const QString &field, const QString &caption,
                          int x, int y, int w, int decimals, bool percent = false);
    TaxTableEditor *m_taxes = nullptr;
    bool m_shown = false;
};
