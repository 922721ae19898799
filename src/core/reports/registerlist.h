#pragma once

#include "core/report/report.h"

// The printed lists of the registers: A4 portrait, the shared page header, a line per row.
namespace RegisterList {

Report autonomos(); // "Relação de Autonomos" over Codigo, Nome, CPF, INSS, ISSNumero
Report empresas();  // "Relação de Empresas" over Codigo, Empresa, CNPJ, IsentaINSS
Report usuarios();  // "Relação de Usuários" over Login, Nome, Perfil (by its name)

} // namespace RegisterList
