#pragma once

#include "core/reports/incomestatement.h"

#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStatusBar;

// "Comprovante de Rendimentos": an organization, a calendar year, one worker or
// every worker the organization paid that year, and the responsible's name (the
// organization's, or one typed here). "Visualizar" opens the preview, one page per
// worker, which prints and saves the PDF and the year's CSV; "Salvar PDFs
// separados" writes one file per worker into a folder.
class IncomeStatementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit IncomeStatementScreen(QWidget *parent = nullptr);
    static const QString caption;
    static const QString allWorkers; // the first item of the worker selector

    QGroupBox *GroupBox1;
    QComboBox *CBEmpresa, *CBAutonomo;
    QSpinBox *EDTAno;
    QLineEdit *EDTResponsavel;
    QPushButton *BTVisualizar, *BTSalvarPdfs, *BTFechar;
    QStatusBar *StatusBar1;

public slots:
    void preview();       // BTVisualizar
    void saveSeparate();  // BTSalvarPdfs, "Salvar PDFs separados"
    void fillWorkers();   // the organization or the year changed

protected:
    void setVisible(bool visible) override;

private:
    void fillOrganizations();
    // Reads the chosen statements; false after saying why. The missing documents
    // are listed once, before anything prints.
    bool read();

    IncomeStatement m_statement;
    QList<IncomeStatement::Choice> m_organizations;
};
