#include "gui/registers/documentvalidator.h"

#include "gui/controls/dbmaskedit.h"
#include "core/text/documentcheck.h"
#include "gui/controls/exitwatcher.h"
#include "core/messages.h"

#include <algorithm>

namespace DocumentValidator {

bool accepts(const DBMaskEdit *edit, Kind kind)
{
    const QString shown = edit->shownText();
    if (!std::any_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isDigit(); }))
        return true;
    return kind == Kind::Cpf ? DocumentCheck::isValidCpf(shown) : DocumentCheck::isValidCnpj(shown);
}

std::function<bool()> attach(DBMaskEdit *edit, Kind kind, std::function<void()> onError)
{
    auto check = [edit, kind, onError] {
        if (accepts(edit, kind))
            return true;
        onError();
        return false;
    };
    ExitWatcher::watch(edit, check);
    return check;
}

void refuse(DBMaskEdit *edit, const QString &reason)
{
    messages().error(edit->shownText() + QStringLiteral("\r\r") + reason);
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

} // namespace DocumentValidator
