#include "core/receipts/monthtotals.h"

#include "core/db/query.h"

using namespace Qt::StringLiterals;

QString MonthTotals::sql(const QStringList &keys)
{
    QString where;
    for (const QString &key : keys)
        where += key + u" = :x"_s + key.toLower() + u" AND "_s;
    return u"Select Sum(Bruto) as TBruto, Sum(IRPF) as TIRPF, Max(PensaoPaga) as TPensao, Sum(INSS) as TINSS\n"
           u"from movimento\nwhere "_s
           + where + u"Data >= :xinicio AND Data < :xfim AND Numero <> :xnum"_s;
}

bool MonthTotals::read(const QString &connectionName, const QStringList &keys, const QList<int> &values,
                       const QDate &date, int numero, MonthTotals *totals, QString *error)
{
    *totals = MonthTotals();
    if (!date.isValid())
        return true; // no month: nothing else counts
    Query noMes(connectionName);
    noMes.setSql(sql(keys));
    for (int i = 0; i < keys.size(); ++i)
        noMes.setParam(u"x"_s + keys.at(i).toLower(), values.value(i));
    const QDate first(date.year(), date.month(), 1);
    noMes.setParam(u"xinicio"_s, first);
    noMes.setParam(u"xfim"_s, first.addMonths(1));
    noMes.setParam(u"xnum"_s, numero);
    if (!noMes.open()) {
        *error = noMes.lastError();
        return false;
    }
    totals->TBruto = Money::fromVariant(noMes.value(u"TBruto"_s));
    totals->TIRPF = Money::fromVariant(noMes.value(u"TIRPF"_s));
    totals->TPensao = Money::fromVariant(noMes.value(u"TPensao"_s));
    totals->TINSS = Money::fromVariant(noMes.value(u"TINSS"_s));
    return true;
}
