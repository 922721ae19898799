#pragma once

#include "core/messages.h"

#include <QQueue>
#include <QStringList>
#include <QVariant>

#include <functional>

// Records every box the program shows and answers from a script. While it lives
// it replaces the real boxes. A question nobody scripted is answered No, and the
// test fails when the boxes are deleted (unexpected() names it).
class ScriptedMessages : public Messages
{
public:
    struct Shown
    {
        QString kind; // error, information, message, confirm, input, openFile, saveFile, chooseFolder
        QString text;  // an input box's prompt
        QString caption = {};  // input boxes
        bool password = false; // an input box that hides what is typed
        QString suggested = {}; // file dialogs: the path offered
        bool defaultNo = false; // a question whose default answer is "Não"
    };
    // An answer may run code first, to look at the program while the box is "open".
    using Hook = std::function<void()>;

    ScriptedMessages();
    ~ScriptedMessages() override;

    void answerYes(Hook whileOpen = {}) { m_answers.enqueue({true, {}, whileOpen}); }
    void answerNo(Hook whileOpen = {}) { m_answers.enqueue({false, {}, whileOpen}); }
    void answerText(const QString &text) { m_answers.enqueue({true, text, {}}); }
    void answerCancel() { m_answers.enqueue({false, {}, {}}); }
    // OK boxes need no answer; this runs code while the next one is "open".
    void whileNextBoxOpen(Hook hook) { m_okHooks.enqueue(hook); }

    QList<Shown> shown() const { return m_shown; }
    QStringList texts() const;
    QString last() const { return m_shown.isEmpty() ? QString() : m_shown.last().text; }
    QString lastKind() const { return m_shown.isEmpty() ? QString() : m_shown.last().kind; }
    int count() const { return int(m_shown.size()); }
    void clear() { m_shown.clear(); }
    int pendingAnswers() const { return int(m_answers.size()); }
    QStringList unexpected() const { return m_unexpected; }

    void error(const QString &text) override { ok(QStringLiteral("error"), text); }
    void information(const QString &text) override { ok(QStringLiteral("information"), text); }
    void message(const QString &text) override { ok(QStringLiteral("message"), text); }
    bool confirm(const QString &text) override;
    bool confirmDefaultNo(const QString &text) override;
    std::optional<QString> input(const QString &caption, const QString &prompt,
                                 const QString &value, bool password) override;
    QString openFile(const QString &caption, const QString &filter, const QString &suggested) override;
    QString saveFile(const QString &caption, const QString &filter, const QString &suggested) override;
    QString chooseFolder(const QString &caption, const QString &suggested) override;

private:
    struct Answer
    {
        bool yes;
        QString text;
        Hook hook;
    };
    void ok(const QString &kind, const QString &text);
    std::optional<Answer> next(const QString &kind, const QString &text);

    QQueue<Answer> m_answers;
    QQueue<Hook> m_okHooks;
    QList<Shown> m_shown;
    QStringList m_unexpected;
};
