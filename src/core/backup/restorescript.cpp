#include "core/backup/restorescript.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

const QByteArray RestoreScript::copyPrefix = "tolvera_rec_";
const QByteArray RestoreScript::parkedPrefix = "tolvera_ant_";
const QByteArray RestoreScript::strictModes = "STRICT_ALL_TABLES,NO_ZERO_DATE,NO_ZERO_IN_DATE";

namespace {

constexpr qsizetype longestName = 64;

bool isWordChar(char c)
{
    return isalnum(uchar(c)) || c == '_' || c == '$' || uchar(c) >= 0x80;
}

struct Token
{
    qsizetype start = 0;
    qsizetype end = 0;
    QByteArray text; // a name unquoted; a word as written; else the one character
    bool quoted = false;
    bool isWord(const char *w) const { return !quoted && text.toUpper() == w; }
};

// The words, back-quoted names and punctuation of one statement, past the frame of
// an executable comment (/*!40101 ... */).
class Tokens
{
public:
    explicit Tokens(const QByteArray &s) : m_s(s), m_end(s.size())
    {
        skipBlanks();
        if (m_s.mid(m_at, 3) == "/*!" || m_s.mid(m_at, 4) == "/*M!") {
            m_at += m_s.at(m_at + 2) == '!' ? 3 : 4;
            while (m_at < m_end && isdigit(uchar(m_s.at(m_at))))
                ++m_at;
            const qsizetype close = m_s.lastIndexOf("*/");
            if (close >= m_at)
                m_end = close;
        }
    }

    bool next(Token *t)
    {
        skipBlanks();
        if (m_at >= m_end)
            return false;
        t->start = m_at;
        t->quoted = false;
        const char c = m_s.at(m_at);
        if (c == '`') {
            t->quoted = true;
            t->text.clear();
            ++m_at;
            while (m_at < m_end) {
                if (m_s.at(m_at) == '`') {
                    if (m_at + 1 < m_end && m_s.at(m_at + 1) == '`') {
                        t->text += '`';
                        m_at += 2;
                        continue;
                    }
                    ++m_at;
                    break;
                }
                t->text += m_s.at(m_at++);
            }
        } else if (isWordChar(c)) {
            const qsizetype from = m_at;
            while (m_at < m_end && isWordChar(m_s.at(m_at)))
                ++m_at;
            t->text = m_s.mid(from, m_at - from);
        } else {
            t->text = QByteArray(1, c);
            ++m_at;
        }
        t->end = m_at;
        return true;
    }
    bool peek(Token *t)
    {
        const qsizetype at = m_at;
        const bool ok = next(t);
        m_at = at;
        return ok;
    }
    // Whether any unquoted word of the rest is `word` (strings are skipped).
    bool restHasWord(const char *word)
    {
        Token t;
        while (nextOutsideStrings(&t))
            if (t.isWord(word))
                return true;
        return false;
    }

private:
    bool nextOutsideStrings(Token *t)
    {
        skipBlanks();
        while (m_at < m_end && (m_s.at(m_at) == '\'' || m_s.at(m_at) == '"')) {
            const char quote = m_s.at(m_at++);
            while (m_at < m_end && m_s.at(m_at) != quote)
                m_at += m_s.at(m_at) == '\\' ? 2 : 1;
            ++m_at;
            skipBlanks();
        }
        return next(t);
    }
    void skipBlanks()
    {
        while (m_at < m_end && isspace(uchar(m_s.at(m_at))))
            ++m_at;
    }

    const QByteArray &m_s;
    qsizetype m_at = 0;
    qsizetype m_end;
};

// Builds the rewritten statement: each table name replaced in place.
class Rewrite
{
public:
    explicit Rewrite(const QByteArray &statement) : m_statement(statement), m_tokens(statement) {}

    Tokens &tokens() { return m_tokens; }

    // The next token as a table name of this database, given its copy's name.
    bool table(QByteArray *name = nullptr)
    {
        Token t;
        if (!m_tokens.next(&t) || (!t.quoted && !isWordChar(t.text.at(0))))
            return refuse(u"falta o nome da tabela."_s);
        Token dot;
        if (m_tokens.peek(&dot) && !dot.quoted && dot.text == ".")
            return refuse(u"a instrução nomeia uma tabela de outro banco de dados."_s);
        const QByteArray lower = t.text.toLower();
        if (lower.startsWith(RestoreScript::copyPrefix) || lower.startsWith(RestoreScript::parkedPrefix))
            return refuse(u"o nome da tabela %1 é reservado à recuperação."_s.arg(QString::fromUtf8(t.text)));
        if (t.text.size() + RestoreScript::copyPrefix.size() > longestName)
            return refuse(u"o nome da tabela %1 é longo demais."_s.arg(QString::fromUtf8(t.text)));
        QByteArray copy = RestoreScript::copyPrefix + t.text;
        copy.replace("`", "``");
        m_changes.append({t.start, t.end, '`' + copy + '`'});
        if (name)
            *name = t.text;
        return true;
    }
    // Skips the words given, in this order, where they stand.
    void skipWords(std::initializer_list<const char *> words)
    {
        for (const char *w : words) {
            Token t;
            if (m_tokens.peek(&t) && t.isWord(w))
                m_tokens.next(&t);
        }
    }
    bool refuse(const QString &why)
    {
        m_refusal = why;
        return false;
    }
    QString refusal() const { return m_refusal; }

    QByteArray result() const
    {
        QByteArray out = m_statement;
        for (auto it = m_changes.crbegin(); it != m_changes.crend(); ++it)
            out.replace(it->start, it->end - it->start, it->text);
        return out;
    }

private:
    struct Change
    {
        qsizetype start, end;
        QByteArray text;
    };
    const QByteArray &m_statement;
    Tokens m_tokens;
    QList<Change> m_changes;
    QString m_refusal;
};

// Each assignment of the SQL mode keeps the strict modes on top of its value.
bool keepStrict(QByteArray *statement, QString *refusal)
{
    static const QRegularExpression assignment(
        u"(?<![\\w@.$])((?:@@(?:session\\.|local\\.)?)?sql_mode)\\s*:?=\\s*('(?:[^'\\\\]|\\\\.|'')*'|@[\\w.$]+)?"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString text = QString::fromUtf8(*statement);
    QString out;
    qsizetype from = 0;
    auto it = assignment.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(2).isEmpty()) {
            *refusal = u"o modo SQL só pode receber um texto ou uma variável."_s;
            return false;
        }
        out += text.mid(from, m.capturedStart(0) - from) + m.captured(1) + u"=TRIM(BOTH ',' FROM CONCAT("_s
               + m.captured(2) + u", ',"_s + QString::fromLatin1(RestoreScript::strictModes) + u"'))"_s;
        from = m.capturedEnd(0);
    }
    if (from == 0)
        return true;
    *statement = (out + text.mid(from)).toUtf8();
    return true;
}

bool tableList(Rewrite &r, bool skipLockWords)
{
    for (;;) {
        if (!r.table())
            return false;
        Token t;
        // LOCK TABLES x [AS a] WRITE: what follows a name up to the comma.
        while (r.tokens().peek(&t) && !(t.text == "," && !t.quoted) && skipLockWords)
            r.tokens().next(&t);
        if (!r.tokens().next(&t))
            return true;
        if (t.text != "," || t.quoted)
            return r.refuse(u"a lista de tabelas não foi entendida."_s);
    }
}

} // namespace

RestoreScript::Result RestoreScript::rewrite(const QByteArray &statement)
{
    Result result;
    Rewrite r(statement);
    Token first, second;
    if (!r.tokens().next(&first))
        return result; // nothing to run
    r.tokens().peek(&second);
    const QByteArray verb = first.quoted ? QByteArray() : first.text.toUpper();
    const QByteArray object = second.quoted ? QByteArray() : second.text.toUpper();
    const bool aboutDatabase = object == "DATABASE" || object == "SCHEMA";
    bool ok = true;

    if (verb == "USE" || ((verb == "CREATE" || verb == "DROP" || verb == "ALTER") && aboutDatabase)) {
        return result; // the restore decides which database
    } else if (verb == "SET") {
        if (object == "PASSWORD" || object == "GLOBAL" || object == "STATEMENT" || object == "ROLE"
            || object == "DEFAULT" || statement.toUpper().contains("@@GLOBAL")) {
            ok = r.refuse(u"a recuperação não muda senhas nem o servidor."_s);
        } else {
            QString why;
            result.sql = statement;
            ok = keepStrict(&result.sql, &why) || r.refuse(why);
        }
    } else if (verb == "INSERT" || verb == "REPLACE") {
        r.skipWords({"LOW_PRIORITY", "DELAYED", "HIGH_PRIORITY", "IGNORE", "INTO"});
        ok = r.table();
    } else if (verb == "CREATE") {
        r.skipWords({"OR", "REPLACE"});
        Token table;
        ok = r.tokens().next(&table) && table.isWord("TABLE");
        r.skipWords({"IF", "NOT", "EXISTS"});
        ok = ok ? r.table(&result.createdTable) : r.refuse(u"a recuperação só cria tabelas."_s);
        if (ok && r.tokens().restHasWord("REFERENCES"))
            ok = r.refuse(u"a recuperação não aceita chaves estrangeiras."_s);
    } else if (verb == "DROP") {
        r.skipWords({"TABLE", "IF", "EXISTS"});
        ok = object == "TABLE" ? tableList(r, false) : r.refuse(u"a recuperação só exclui tabelas."_s);
    } else if (verb == "ALTER") {
        r.skipWords({"TABLE"});
        Token what, keys;
        ok = object == "TABLE" && r.table() && r.tokens().next(&what) && (what.isWord("DISABLE") || what.isWord("ENABLE"))
             && r.tokens().next(&keys) && keys.isWord("KEYS") && !r.tokens().next(&keys);
        if (!ok && r.refusal().isEmpty())
            r.refuse(u"a recuperação só liga e desliga os índices de uma tabela."_s);
    } else if (verb == "LOCK") {
        r.skipWords({"TABLES", "TABLE"});
        ok = tableList(r, true);
    } else if (verb == "UNLOCK" || verb == "COMMIT" || verb == "ROLLBACK" || verb == "START"
               || (verb == "BEGIN" && (object.isEmpty() || object == "WORK"))) {
        return {statement, {}, {}};
    } else {
        ok = r.refuse(u"a recuperação não aceita esta instrução."_s);
    }
    if (!ok) {
        result.refusal = r.refusal();
        result.sql.clear();
        result.createdTable.clear();
        return result;
    }
    if (result.sql.isEmpty())
        result.sql = r.result();
    return result;
}
