#include "core/reports/registerlist.h"

#include "core/access/profile.h"
#include "core/db/rowstream.h"
#include "core/report/reportpages.h"
#include "core/report/spooledrows.h"
#include "core/report/reportcontext.h"
#include "core/reports/pageheader.h"
#include "core/text/format.h"

namespace RegisterList {

namespace {

Report portraitList(const QString &title)
{
    Report r;
    r.setDocName(title);
    r.setOrientation(QPageLayout::Portrait);
    r.setMargins(QMarginsF(6.35, 6.35, 6.35, 6.35));
    r.setTextSearch(true);
    return r;
}

} // namespace

Report autonomos()
{
    Report r = portraitList(QStringLiteral("Relação de Autonomos"));
    PageHeader::portrait(r, QStringLiteral("Relação de Autonomos"),
           {{QStringLiteral("Código"), 2.6}, {QStringLiteral("Nome"), 16.1}, {QStringLiteral("CPF"), 107.7},
            {QStringLiteral("INSS"), 136.3}, {QStringLiteral("ISS"), 164.6}});
    ReportBand &d = r.detail();
    d.setHeight(5);
    d.add(ReportItem::field({2.6, 0.5, 12.5, 4}, QStringLiteral("Codigo")).size(9));
    d.add(ReportItem::field({15.6, 0.5, 89.4, 4}, QStringLiteral("Nome")).size(9));
    d.add(ReportItem::masked({107.7, 0.5, 27.5, 4}, QStringLiteral("CPF"), Format::cpfMask).size(9));
    d.add(ReportItem::field({136.3, 0.5, 27.5, 4}, QStringLiteral("INSS")).size(9));
    d.add(ReportItem::field({164.8, 0.5, 20.2, 4}, QStringLiteral("ISSNumero")).size(9));
    return r;
}

Report empresas()
{
    Report r = portraitList(QStringLiteral("Relação de Empresas"));
    PageHeader::portrait(r, QStringLiteral("Relação de Empresas"),
           {{QStringLiteral("Código"), 2.6}, {QStringLiteral("Nome"), 16.1}, {QStringLiteral("CNPJ"), 131.2},
            {QStringLiteral("Isenta INSS"), 168.8}});
    ReportBand &d = r.detail();
    d.setHeight(5);
    d.add(ReportItem::field({2.6, 0.5, 12.5, 4}, QStringLiteral("Codigo")).size(9));
    d.add(ReportItem::field({15.6, 0.5, 111.1, 4}, QStringLiteral("Empresa")).size(9));
    d.add(ReportItem::masked({131.2, 0.5, 33.6, 4}, QStringLiteral("CNPJ"), Format::cnpjMask).size(9));
    // Ticked only for "S": every other value, "s" included, means not exempt.
    d.add(ReportItem::checkBox({175.7, 0.4, 4.2, 4.2}, QStringLiteral("IsentaINSS"), QStringLiteral("S")));
    return r;
}

Report usuarios()
{
    Report r = portraitList(QStringLiteral("Relação de Usuários"));
    PageHeader::portrait(r, QStringLiteral("Relação de Usuários"),
           {{QStringLiteral("Login"), 2.6}, {QStringLiteral("Nome"), 30.4}, {QStringLiteral("Perfil de Acesso"), 116.9}});
    ReportBand &d = r.detail();
    d.setHeight(5.8);
    d.add(ReportItem::field({2.6, 0.5, 17.2, 4.5}, QStringLiteral("Login")).size(10));
    d.add(ReportItem::field({30.4, 0.5, 71.7, 4.5}, QStringLiteral("Nome")).size(10));
    // ppDBText3GetText: the profile by name, as the grid shows it.
    d.add(ReportItem::computed({116.9, 0.5, 41.0, 4.5}, [](const ReportContext &c) {
              return Profile::text(c.value(QStringLiteral("Perfil")));
          }).size(10));
    return r;
}

std::shared_ptr<ReportPages> pages(const Report &list, const QSqlDatabase &db, const QString &select, QString *error)
{
    const QString unread = QStringLiteral("Não foi possível ler o cadastro: %1");
    RowStream stream(db);
    if (!stream.open(select)) {
        *error = unread.arg(stream.error());
        return nullptr;
    }
    // The first pass reads the stream to its end: the connection is free again after it.
    return LaidOutPages::paginated(list, std::make_unique<SpooledRows>(stream), unread, error);
}

} // namespace RegisterList
