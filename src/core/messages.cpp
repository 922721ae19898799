#include "core/messages.h"

#include <QDebug>

namespace {

// Used only when nothing was installed: a program without a screen says what it
// would have asked and answers no.
class NullMessages : public Messages
{
public:
    void error(const QString &text) override { qWarning().noquote() << "Erro:" << text; }
    void information(const QString &text) override { qInfo().noquote() << text; }
    void message(const QString &text) override { qInfo().noquote() << text; }
    bool confirm(const QString &text) override
    {
        qWarning().noquote() << "Confirmação (respondida Não):" << text;
        return false;
    }
    std::optional<QString> input(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

NullMessages nullMessages;
Messages *installed = nullptr;

} // namespace

Messages &Messages::current()
{
    return installed ? *installed : nullMessages;
}

void Messages::install(Messages *messages)
{
    installed = messages;
}
