#pragma once

#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptstore.h"
#include "core/registers/recordcontroller.h"

#include <QVariantMap>

#include <optional>

// What a receipt window does for its controller, besides the record screen's part
// (RecordView).
class ReceiptView
{
public:
    virtual ~ReceiptView() = default;
    virtual void setCaption(const QString &caption) = 0;
    // The selectors' lists are read while a receipt is in the panel.
    virtual void openLists(bool open) = 0;
    virtual void printReceipt(int numero, bool toPrinter) = 0;
};

// The receipt screen of one operating mode, without widgets: the record screen's
// states and toolbar with the receipt's entry flow (place default, the worker's
// INSS base, the calculation on leaving the amounts, leaving the alimony saves),
// the save through ReceiptStore, the clone, the two filters and the print command.
class ReceiptController : public RecordController
{
    Q_OBJECT
public:
    ReceiptController(Query *movimento, const ReceiptMode &mode, RecordView *view, ReceiptView *receiptView,
                      QObject *parent = nullptr);

    const ReceiptMode &mode() const { return m_mode; }
    ReceiptStore &store() { return m_store; }

    // The toolbar's check boxes.
    void setKeepLast(bool keep) { m_keepLast = keep; }  // "Manter Dados do Último"
    void setPrintDirect(bool direct) { m_printDirect = direct; } // "Imprimir Direto"
    void setFilterCurrent(bool checked);                         // EDTAtual, "Filtrar Atual"
    bool filtersCurrent() const { return m_currentEmpresa.has_value(); }

    // The number of the receipt under the list's cursor, 0 when there is none.
    int currentNumber() const;

    bool show() override;
    bool close() override;
    void include() override;
    void alter() override;
    void abandon() override;
    void save() override;
    void remove() override;
    void applyFilter(const QString &text) override;
    void print() override;
    void cloneReceipt(); // ClonarRecibo1

    // Leaving the fields of the edit panel.
    void organizationChosen(); // EDTEmpresa
    void workerChosen();       // EDTAutonomo
    void dateEntered();
    void projectEntered();     // EDTProjeto
    void grossEntered();       // EDTBruto
    void inssPaidEntered();    // EDTINSSRecolhido
    void alimonyEntered();     // EDTPensao
    // The withholdings of the receipt in the panel.
    bool calculate();

    static const QStringList rememberedFields; // of "Manter Dados do Último", mode A

private:
    bool failsCheck();
    QVariant currentValue(const QString &field) const;
    // Starts a new receipt with the given values over the mode's defaults.
    void startReceipt(const QVariantMap &values, const QDate &date);
    bool readWorker(int *codigo, QVariant *descInss, QString *nome);
    int lowestEmpresa();
    void reopen(int keepNumero);

    ReceiptMode m_mode;
    ReceiptStore m_store;
    ReceiptView *m_receiptView;
    bool m_keepLast = false;
    bool m_printDirect = false;
    QString m_filterText;
    std::optional<int> m_currentEmpresa;
};
