#pragma once

#include <QList>
#include <QString>

#include <optional>

class Query;

// What one operating mode makes of the receipt screen: whose receipts share a
// month, the list and its statements, the checks of the save and the texts.
// Mode "A": one self-employed worker (code 1) bills many organizations; "O": one
// organization pays many workers; "M": many of both.
class ReceiptMode
{
public:
    enum class Kind { Autonomo, Empresa, Multi };

    // A field the save refuses to go without, with its message and its edit.
    struct Check
    {
        enum class Rule { Date, Code, Text, Amount };
        Rule rule;
        QString field;
        QString message;
        QString control;
    };

    static ReceiptMode autonomo();
    static ReceiptMode empresa();
    static ReceiptMode multi();
    // parametros.Configuracao, exact and case-sensitive; nothing for another value.
    static std::optional<ReceiptMode> forConfiguracao(const QString &configuracao);

    Kind kind = Kind::Autonomo;
    QString configuracao;
    QString caption;
    QString partyColumnTitle; // third grid column: the other party's name
    QString selectSql;
    QString insertSql;
    QString updateSql;
    QString deleteSql;
    QString refreshSql;
    QString filterColumn;     // the other party's name, for "contains"
    QString confirmDelete;
    QList<Check> checks;      // in the order the save tests them

    // Receipts of the same month count for the calculation when they name the same
    // organization (mode A), the same worker (mode O) or both (mode M).
    bool monthByEmpresa = false;
    bool monthByAutonomo = false;
    bool setsInssEmpresa = false; // the organization's contribution, stored at save
    bool fixedWorker = false;     // mode A: every receipt is the worker of code 1
    bool fixedEmpresa = false;    // mode O: new receipts are the lowest-code organization
    bool choosesEmpresa = false;  // an organization selector in the panel
    bool choosesAutonomo = false; // a worker selector in the panel
    bool locatesSaved = false;    // the list moves to the saved receipt
    bool asksPrint = false;       // "Deseja Imprimir o Recibo ? " after a save
    bool hasClone = false;
    bool hasCurrentFilter = false; // "Filtrar Atual"
    bool hasDirectPrint = false;   // "Imprimir Direto"

    // Gives the receipts' query this mode's statements.
    void configure(Query *movimento) const;

    // The party whose receipts share the month: "Empresa", "Autonomo" or both.
    QStringList monthKeys() const;
};
