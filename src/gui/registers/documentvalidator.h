#pragma once

#include <functional>

class QString;
class DBMaskEdit;

// Checks the CPF or CNPJ typed in an edit each time the user leaves it; a number
// that fails calls the window's error handler, which refuses it.
namespace DocumentValidator {

enum class Kind { Cpf, Cnpj };

// Returns the same check for the save: true when the number may be stored,
// otherwise false after calling onError.
std::function<bool()> attach(DBMaskEdit *edit, Kind kind, std::function<void()> onError);
// A number the edit may keep: a valid one, or none at all (the save asks for a
// missing one by its own message).
bool accepts(const DBMaskEdit *edit, Kind kind);
// The refusal: the text as shown, two line breaks and the reason; then the whole
// text selected and the focus back in the edit.
void refuse(DBMaskEdit *edit, const QString &reason);

} // namespace DocumentValidator
