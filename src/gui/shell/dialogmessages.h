#pragma once

#include "core/messages.h"

// The real boxes: Qt dialogs with the program's Portuguese titles and buttons.
class DialogMessages : public Messages
{
public:
    void error(const QString &text) override;
    void information(const QString &text) override;
    void message(const QString &text) override;
    bool confirm(const QString &text) override;
    bool confirmDefaultNo(const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &value, bool password) override;
    QString openFile(const QString &caption, const QString &filter, const QString &suggested) override;
    QString saveFile(const QString &caption, const QString &filter, const QString &suggested) override;
    QString chooseFolder(const QString &caption, const QString &suggested) override;

    // Where a file dialog opens: a suggested bare name goes into the folder last
    // used, or the user's documents folder, never the folder the program runs in.
    static QString startPath(const QString &suggested);

private:
    static bool ask(const QString &text, bool yesByDefault);
    static QString remember(const QString &chosen);
};
