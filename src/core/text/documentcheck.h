#pragma once

#include <QString>

// The federal revenue's check of CPF and CNPJ numbers, on the text as the edit
// shows it: digits with optional punctuation or mask filler, the right count of
// digits, not all alike, and both modulo-11 check digits right.
namespace DocumentCheck {

bool isValidCpf(const QString &shownText);
bool isValidCnpj(const QString &shownText);

} // namespace DocumentCheck
