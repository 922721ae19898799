#pragma once

#include <QString>

#include <optional>

// Every modal box, input box and file dialog of the program goes through here, so
// that tests can read the texts and answer from a script.
class Messages
{
public:
    virtual ~Messages() = default;

    virtual void error(const QString &text) = 0;        // "Erro", OK
    virtual void information(const QString &text) = 0; // "Informação", OK
    virtual void message(const QString &text) = 0;      // the application's title, OK
    virtual bool confirm(const QString &text) = 0;      // "Confirmação", &Sim / &Não
    // The same question with "Não" as the default answer, for what destroys or
    // throws away data: Enter alone does not do it.
    virtual bool confirmDefaultNo(const QString &text) { return confirm(text); }
    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(const QString &caption, const QString &prompt,
                                         const QString &value, bool password = false) = 0;
    // File dialogs; an empty text when cancelled. filter as Qt writes it: "PDF (*.pdf)".
    virtual QString openFile(const QString &caption, const QString &filter,
                             const QString &suggested = {}) = 0;
    virtual QString saveFile(const QString &caption, const QString &filter,
                             const QString &suggested = {}) = 0;
    // A folder to write files into; an empty text when cancelled.
    virtual QString chooseFolder(const QString &caption, const QString &suggested = {}) = 0;

    // The one in use; the program installs the dialog one, tests a scripted one.
    static Messages &current();
    static void install(Messages *messages); // not owned; nullptr puts back the default
};

// Shorthand for the windows.
inline Messages &messages() { return Messages::current(); }
