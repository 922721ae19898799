#pragma once

#include <functional>

class QString;
class DBMaskEdit;

// Checks the CPF or CNPJ typed in an edit each time the user leaves it; a number
// that fails calls the window's error handler, which refuses it.
namespace DocumentValidator {

enum class Kind { Cpf, Cnpj };

void attach(DBMaskEdit *edit, Kind kind, std::function<void()> onError);
// The refusal: the text as shown, two line breaks and the reason; then the whole
// text selected and the focus back in the edit.
void refuse(DBMaskEdit *edit, const QString &reason);

} // namespace DocumentValidator
