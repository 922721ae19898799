#pragma once

#include "core/messages.h"

// The real boxes: Qt dialogs with the program's Portuguese titles and buttons.
class DialogMessages : public Messages
{
public:
    void error(const QString &text) override;
    void warning(const QString &text) override;
    void information(const QString &text) override;
    void message(const QString &text) override;
    bool confirm(const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &value, bool password) override;
    QString openFile(const QString &caption, const QString &filter, const QString &suggested) override;
    QString saveFile(const QString &caption, const QString &filter, const QString &suggested) override;
};
