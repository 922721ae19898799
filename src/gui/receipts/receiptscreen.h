#pragma once

#include "core/receipts/receiptcontroller.h"
#include "gui/registers/recordscreen.h"

class DBDateEdit;
class DBEdit;
class DBLookupCombo;
class DBNumericEdit;
class QAction;
class QCheckBox;
class QMenu;

// The receipt window: the record screen with a receipt's edit panel, the toolbar
// check boxes and the list of receipts of one operating mode. The three windows of
// the modes are this screen with the mode's configuration.
class ReceiptScreen : public RecordScreen, public ReceiptView
{
    Q_OBJECT
public:
    ReceiptScreen(const ReceiptMode &mode, QWidget *parent = nullptr);

    ReceiptController *receipts() const { return m_receipts; }
    const ReceiptMode &mode() const { return m_receipts->mode(); }

    Query *Movimento;
    Query *Empresas = nullptr;  // the organization selector's list (modes A and M)
    Query *Autonomos = nullptr; // the worker selector's list (modes O and M)

    QCheckBox *EDTAtual = nullptr;  // "Filtrar Atual"
    QCheckBox *EDTManter = nullptr; // "Manter Dados do Último"
    QCheckBox *EDTDireto = nullptr; // "Imprimir Direto"
    QMenu *PopupMenu1 = nullptr;
    QAction *ClonarRecibo1 = nullptr;

    DBDateEdit *EDTData;
    DBLookupCombo *EDTEmpresa = nullptr;
    DBLookupCombo *EDTAutonomo = nullptr;
    DBEdit *EDTServico, *EDTLocalidade, *EDTProjeto;
    DBNumericEdit *EDTBruto, *EDTINSSRecolhido, *EDTPensao, *EDTAdiantamentos;
    DBNumericEdit *EDTISS, *EDTINSS, *EDTIRPF, *EDTLiquido;

    // RecordView
    void showPanel(bool visible) override;
    bool acceptTyping() override;
    // ReceiptView
    void setCaption(const QString &caption) override;
    void openLists(bool open) override;
    void printReceipt(int numero, bool toPrinter) override;

private:
    void buildToolbar(const ReceiptMode &mode);
    void buildPanel(const ReceiptMode &mode);
    void buildGrid(const ReceiptMode &mode);
    DBNumericEdit *amount(const char *name, QWidget *parent, const QString &caption, int x, int y,
                          const QColor &captionColor = {});
    ReceiptController *m_receipts;
};
