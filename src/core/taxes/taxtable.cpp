#include "core/taxes/taxtable.h"

#include "core/money/money.h"

using namespace Qt::StringLiterals;

QString TaxTable::problem(const QList<QDate> &existing) const
{
    if (!vigencia.isValid())
        return u"Informe a data de vigência da tabela (DD/MM/AAAA)."_s;
    if (vigencia.day() != 1)
        return u"A vigência de uma tabela começa no primeiro dia de um mês: %1 não é."_s.arg(
            vigencia.toString(u"dd/MM/yyyy"_s));
    if (existing.contains(vigencia))
        return u"Já existe uma tabela com vigência em %1."_s.arg(vigencia.toString(u"dd/MM/yyyy"_s));
    // The brackets' limits go up; an empty one (a table with fewer brackets) ends them.
    Money previous;
    for (int i = 1; i <= 5; ++i) {
        const QVariant v = value(u"IR%1Valor"_s.arg(i));
        if (v.isNull())
            break;
        const Money limit = Money::fromVariant(v);
        if (i > 1 && limit < previous)
            return u"A tabela do IRPF está fora de ordem: o valor base %1 (%2) é menor que o %3 (%4)."_s.arg(i)
                .arg(limit.toString())
                .arg(i - 1)
                .arg(previous.toString());
        previous = limit;
    }
    return {};
}

QString TaxTableChoice::statusText() const
{
    if (!table.vigencia.isValid())
        return u"Impostos calculados com a tabela dos parâmetros."_s;
    const QString from = table.vigencia.toString(u"dd/MM/yyyy"_s);
    if (beforeOldest)
        return u"Data anterior à tabela de impostos mais antiga: calculado com a tabela de %1."_s.arg(from);
    return u"Impostos calculados com a tabela de %1."_s.arg(from);
}
