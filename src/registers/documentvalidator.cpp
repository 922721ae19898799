#include "registers/documentvalidator.h"

#include "ui/dbmaskedit.h"
#include "ui/documentcheck.h"
#include "ui/exitwatcher.h"
#include "ui/messages.h"

namespace DocumentValidator {

void attach(DBMaskEdit *edit, Kind kind, std::function<void()> onError)
{
    ExitWatcher::watch(edit, [edit, kind, onError] {
        const QString shown = edit->shownText();
        const bool valid = kind == Kind::Cpf ? DocumentCheck::isValidCpf(shown) : DocumentCheck::isValidCnpj(shown);
        if (!valid)
            onError();
    });
}

void refuse(DBMaskEdit *edit, const QString &reason)
{
    messages().error(edit->shownText() + QStringLiteral("\r\r") + reason);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

} // namespace DocumentValidator
