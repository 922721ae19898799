#include "gui/registers/documentvalidator.h"

#include "gui/controls/dbmaskedit.h"
#include "core/text/documentcheck.h"
#include "gui/controls/exitwatcher.h"
#include "core/messages.h"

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
