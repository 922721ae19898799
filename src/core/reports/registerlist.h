#pragma once

#include "core/report/report.h"

#include <QSqlDatabase>

#include <memory>

class ReportPages;

// The printed lists of the registers: A4 portrait, the shared page header, a line per row.
namespace RegisterList {

Report autonomos(); // "Relação de Autonomos" over Codigo, Nome, CPF, INSS, ISSNumero
Report empresas();  // "Relação de Empresas" over Codigo, Empresa, CNPJ, IsentaINSS
Report usuarios();  // "Relação de Usuários" over Login, Nome, Perfil (by its name)

// A list over a select: the rows read as the server sends them into a temporary
// file, each page laid out when it is shown, so a register of any length prints in
// the memory of a few pages. Nothing, with *error, when the rows could not be read.
std::shared_ptr<ReportPages> pages(const Report &list, const QSqlDatabase &db, const QString &select, QString *error);

} // namespace RegisterList
