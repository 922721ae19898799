#pragma once

#include "core/receipts/receiptmode.h"
#include "core/taxes/taxtable.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

class Query;

// Reads what a receipt's withholdings need (the parameters row, the receipt's own
// worker and organization, the month's other receipts of its party), computes them
// into the receipt being edited, and saves it: one transaction under a lock that
// every receipt save of the database takes, so a save sees the receipts another
// station saved before it and takes a number nobody else holds.
class ReceiptStore
{
public:
    // In modes A and O the receipt's posts set the organization's contribution first.
    ReceiptStore(Query *receipt, ReceiptMode mode);
    ReceiptStore(const ReceiptStore &) = delete;
    ReceiptStore &operator=(const ReceiptStore &) = delete;

    // ISS, Adiantamentos, INSS, IRPF and Liquido of the receipt being edited.
    // While browsing (the panel left open after a declined or failed save)
    // Adiantamentos keeps its value.
    bool calculate(bool browsing, QString *error);
    // What the calculation reads, in one statement: parameters :xautonomo, :xempresa,
    // :xinicio and :xfim (the month, NULL for none), :xnum (the receipt) and :xdia
    // (the day whose tax table applies).
    static QString readsSql(const ReceiptMode &mode);
    // The tax table the last calculation used (for the status line).
    const TaxTableChoice &taxTable() const { return m_taxTable; }

    // The organization's own contribution (modes A and O), before the row is posted.
    bool setInssEmpresa(QString *error);

    enum class Saved {
        Yes,
        No,       // nothing stored; the receipt stays in edit as it was, a new one numbered 0
        Conflict, // another station changed or deleted the receipt: read again, edit dropped
    };
    // Computes again and posts the receipt, a new one with the next number. Every
    // failure comes with its reason in *error.
    Saved save(QString *error);
    // The number of the receipt the last save stored. The list shows it only when
    // the receipt sorts among the rows it has read.
    int savedNumber() const { return m_savedNumber; }
    // After a save: the amounts stored where they differ from those the panel
    // showed (another station saved a receipt of the same month meanwhile), as a
    // message for the user; empty when they are the same, or none was shown.
    QString changedAmounts() const { return m_changed; }

    // Rows of the registers, by code: the receipt's own worker and organization.
    static QVariant workerValue(const QString &connectionName, int codigo, const QString &column,
                                QString *error);
    static QVariant organizationValue(const QString &connectionName, int codigo, const QString &column,
                                      QString *error);

    static const QString lockName;

    // The columns of movimento that the receipt windows and the data module declare.
    static QStringList fields();

private:
    bool nextNumber(Query &row);
    bool restorePending(const QVariantList &values, bool inserting, const QVariant &oldNumero);
    bool isStored(const QVariantList &values);
    QString amountsChange(const QVariantList &shown) const;
    Query *m_receipt;
    ReceiptMode m_mode;
    QString m_readsSql;
    // Read by the calculation of a save and used again by its post, in the same
    // transaction: the organization's exemption, the initial number and the
    // largest number stored.
    struct SaveReads
    {
        QVariant isentaInss;
        int rpaNumero = 0;
        std::optional<int> largest;
    };
    bool m_saving = false;
    int m_savedNumber = 0;
    std::optional<SaveReads> m_saveReads;
    QString m_changed;
    TaxTableChoice m_taxTable;
};
