#include "scriptedmessages.h"

#include <QTest>

ScriptedMessages::ScriptedMessages()
{
    Messages::install(this);
}

ScriptedMessages::~ScriptedMessages()
{
    Messages::install(nullptr);
    // However the test ends, a question nobody scripted fails it.
    QVERIFY2(m_unexpected.isEmpty(), qPrintable(m_unexpected.join(QStringLiteral(" | "))));
}

QStringList ScriptedMessages::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out << s.text;
    return out;
}

void ScriptedMessages::ok(const QString &kind, const QString &text)
{
    m_shown.append({kind, text, {}});
    if (!m_okHooks.isEmpty()) {
        Hook h = m_okHooks.dequeue();
        if (h)
            h();
    }
}

std::optional<ScriptedMessages::Answer> ScriptedMessages::next(const QString &kind, const QString &text)
{
    m_shown.append({kind, text, {}});
    if (m_answers.isEmpty()) {
        m_unexpected << kind + QStringLiteral(": ") + text;
        return std::nullopt;
    }
    Answer a = m_answers.dequeue();
    if (a.hook)
        a.hook();
    return a;
}

bool ScriptedMessages::confirm(const QString &text)
{
    const auto a = next(QStringLiteral("confirm"), text);
    return a && a->yes;
}

bool ScriptedMessages::confirmDefaultNo(const QString &text)
{
    const auto a = next(QStringLiteral("confirm"), text);
    m_shown.last().defaultNo = true;
    return a && a->yes;
}

std::optional<QString> ScriptedMessages::input(const QString &caption, const QString &prompt,
                                               const QString & /*value*/, bool password)
{
    const auto a = next(QStringLiteral("input"), prompt);
    m_shown.last().caption = caption;
    m_shown.last().password = password;
    if (!a || !a->yes)
        return std::nullopt;
    return a->text;
}

QString ScriptedMessages::openFile(const QString &caption, const QString &, const QString &)
{
    const auto a = next(QStringLiteral("openFile"), caption);
    return a && a->yes ? a->text : QString();
}

QString ScriptedMessages::saveFile(const QString &caption, const QString &, const QString &suggested)
{
    const auto a = next(QStringLiteral("saveFile"), caption);
    m_shown.last().suggested = suggested;
    return a && a->yes ? a->text : QString();
}

QString ScriptedMessages::chooseFolder(const QString &caption, const QString &suggested)
{
    const auto a = next(QStringLiteral("chooseFolder"), caption);
    m_shown.last().suggested = suggested;
    return a && a->yes ? a->text : QString();
}
