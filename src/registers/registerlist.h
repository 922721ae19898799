#pragma once

#include "ui/report.h"

// The printed lists of the registers: A4 portrait, a header with the product line,
// the title, logo, printing date, page count and column titles, and a line per row.
namespace RegisterList {

Report autonomos(); // "Relação de Autonomos" over Codigo, Nome, CPF, INSS, ISSNumero
Report empresas();  // "Relação de Empresas" over Codigo, Empresa, CNPJ, IsentaINSS

struct Column
{
    QString title;
    double left; // mm
};
// The header band the lists share.
void header(Report &report, const QString &title, const QList<Column> &columns);

} // namespace RegisterList
