#include "core/esocial/payitems.h"

using namespace Qt::StringLiterals;

namespace PayItems {

const QList<PayItem> &all()
{
    static const QList<PayItem> items = {
        {PayItem::Service, u"RPA001"_s, u"Remuneração por prestação de serviços (RPA)"_s, u"3501"_s, 1, u"11"_s,
         u"11"_s, u"00"_s},
        {PayItem::Inss, u"RPA002"_s, u"INSS retido do contribuinte individual"_s, u"9201"_s, 2, u"31"_s, u"41"_s,
         u"00"_s},
        {PayItem::Irrf, u"RPA003"_s, u"IRRF retido"_s, u"9203"_s, 2, u"00"_s, u"31"_s, u"00"_s},
        {PayItem::Iss, u"RPA004"_s, u"ISS retido"_s, u"9222"_s, 2, u"00"_s, u"09"_s, u"00"_s},
        {PayItem::Alimony, u"RPA005"_s, u"Pensão alimentícia"_s, u"9213"_s, 2, u"00"_s, u"51"_s, u"00"_s},
    };
    return items;
}

const PayItem &of(PayItem::Use use)
{
    for (const PayItem &item : all()) {
        if (item.use == use)
            return item;
    }
    return all().first();
}

} // namespace PayItems
