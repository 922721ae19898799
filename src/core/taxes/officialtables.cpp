#include "core/taxes/officialtables.h"

#include "core/db/taxtablesupgrade.h"
#include "core/db/transaction.h"
#include "core/taxes/taxtables.h"

using namespace Qt::StringLiterals;

namespace {

struct Brackets
{
    const char *limit[5];
    const char *rate[5];
    const char *deduction[5];
};

// Monthly income-tax table from February 2024 (MP 1.206/2024, Lei 14.848/2024).
const Brackets ir2024 = {{"2259.20", "2826.65", "3751.05", "4664.68", "4664.68"},
                         {"0.00", "7.50", "15.00", "22.50", "27.50"},
                         {"0.00", "169.44", "381.44", "662.77", "896.00"}};
// From May 2025 (MP 1.294/2025, Lei 15.191/2025).
const Brackets ir2025 = {{"2428.80", "2826.65", "3751.05", "4664.68", "4664.68"},
                         {"0.00", "7.50", "15.00", "22.50", "27.50"},
                         {"0.00", "182.16", "394.16", "675.49", "908.73"}};

TaxTable make(const QDate &vigencia, const Brackets &ir, const char *inssMax, const char *simplified,
              bool reduction2026)
{
    TaxTable t;
    t.vigencia = vigencia;
    for (const QString &c : TaxTablesUpgrade::columns())
        t.values.insert(c, QVariant());
    for (int i = 0; i < 5; ++i) {
        t.values[u"IR%1Valor"_s.arg(i + 1)] = QString::fromLatin1(ir.limit[i]);
        t.values[u"IR%1Aliquota"_s.arg(i + 1)] = QString::fromLatin1(ir.rate[i]);
        t.values[u"IR%1Deducao"_s.arg(i + 1)] = QString::fromLatin1(ir.deduction[i]);
    }
    t.values[u"IRDependente"_s] = u"189.59"_s; // Lei 13.149/2015
    // The self-employed worker's 11 % withheld; 20 % when the organization is exempt.
    t.values[u"INSSMax"_s] = QString::fromLatin1(inssMax);
    t.values[u"INSSAliquota1"_s] = u"11.00"_s;
    t.values[u"INSSAliquota2"_s] = u"20.00"_s;
    t.values[u"IRDescontoSimplificado"_s] = QString::fromLatin1(simplified);
    if (reduction2026) { // Lei 15.270/2025
        t.values[u"IRReducaoAte"_s] = u"5000.00"_s;
        t.values[u"IRReducaoMaxima"_s] = u"312.89"_s;
        t.values[u"IRReducaoParcialAte"_s] = u"7350.00"_s;
        t.values[u"IRReducaoConstante"_s] = u"978.62"_s;
        t.values[u"IRReducaoCoeficiente"_s] = u"0.133145"_s;
    }
    return t;
}

} // namespace

const QList<TaxTable> &OfficialTables::all()
{
    static const QList<TaxTable> list = {
        // INSS ceiling of 2024: Portaria Interministerial MPS/MF nº 2, de 11/01/2024.
        make(QDate(2024, 2, 1), ir2024, "7786.02", "564.80", false),
        // 2025: Portaria Interministerial MPS/MF nº 6, de 10/01/2025.
        make(QDate(2025, 1, 1), ir2024, "8157.41", "564.80", false),
        make(QDate(2025, 5, 1), ir2025, "8157.41", "607.20", false),
        // 2026: the interministerial MPS/MF ordinance of January 2026; the reduction of Lei 15.270/2025.
        make(QDate(2026, 1, 1), ir2025, "8475.55", "607.20", true),
    };
    return list;
}

bool OfficialTables::install(const QSqlDatabase &db, int *added, QString *error)
{
    *added = 0;
    TaxTables tables(db);
    QList<QDate> present;
    if (!tables.dates(&present)) {
        *error = tables.error();
        return false;
    }
    int count = 0;
    const Transaction::Result r = Transaction::run(db, [&](Transaction &t) {
        count = 0;
        for (const TaxTable &official : all()) {
            if (present.contains(official.vigencia))
                continue;
            if (!tables.insert(official))
                return t.fail(tables.error());
            ++count;
        }
        return true;
    });
    if (!r.ok()) {
        *error = r.error;
        return false;
    }
    *added = count;
    return true;
}
