#pragma once

#include "core/report/report.h"

#include <QString>
#include <QVariant>

// The three A4 layouts of a printed receipt (RPA). They run over one row holding
// the receipt's columns under their own names, and the party columns:
//   organization  Empresa_1 (its name), CNPJ
//   worker        Nome, CPF, INSS_1 (enrolment number), Identidade, OrgaoEmissor,
//                 ISSNumero, DESCDependentes, Endereco, Localidade_1
// Everything stands in the page header, so every print is exactly one page.
namespace ReceiptLayout {

enum class Kind { None, OneCopy, TwoCopies, Declaration };

// parametros.ImpressaoRPA compared exactly: "1", "2", "D"; anything else prints nothing.
Kind fromSetting(const QString &impressaoRPA);

Report rbRec1Via();  // one receipt on the sheet
Report rbRec2Vias(); // the same receipt twice, the lower copy 139.4 mm lower
Report rbRecDec();   // the receipt and the INSS withholding declaration
Report build(Kind kind); // an empty report for Kind::None

// The derived texts.
QString serviceLine(const QString &servico, int line); // line 1: characters 1-80, line 2: 81-120
QString placeAndDate(const QString &place, const QVariant &date);
// The net amount in words; empty for 0 and for amounts without words.
QString amountInWords(const QVariant &liquido);

inline const QString jobTitle = QStringLiteral("Cadastro das Contas Bancárias");

} // namespace ReceiptLayout
