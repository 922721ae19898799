#pragma once

#include <QList>
#include <QString>

// The program's own pay items (rubricas), declared once per organization in S-1010.
// Each code and incidence is cited with its source in the README, section "eSocial".
struct PayItem
{
    enum Use { Service, Inss, Irrf, Iss, Alimony };
    Use use;
    QString code;        // codRubr
    QString description; // dscRubr
    QString nature;      // natRubr, Tabela 03
    int type;            // tpRubr: 1 pay, 2 discount
    QString cp;          // codIncCP
    QString irrf;        // codIncIRRF, Tabela 21
    QString fgts;        // codIncFGTS
};

namespace PayItems {

inline const QString table = QStringLiteral("TOLVERA"); // ideTabRubr
const QList<PayItem> &all();
const PayItem &of(PayItem::Use use);

} // namespace PayItems
