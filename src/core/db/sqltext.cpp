#include "core/db/sqltext.h"

#include <QRegularExpression>

namespace SqlText {
namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Length of the quoted text or comment that starts at i, or 0 when none starts there.
qsizetype skippable(const QString &s, qsizetype i)
{
    const QChar c = s.at(i);
    const qsizetype n = s.size();
    if (c == u'\'' || c == u'"' || c == u'`') {
        qsizetype j = i + 1;
        while (j < n) {
            if (s.at(j) == u'\\' && c != u'`') {
                j += 2;
                continue;
            }
            if (s.at(j) == c) {
                if (j + 1 < n && s.at(j + 1) == c) { // doubled quote
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        return n - i;
    }
    if (c == u'#' || (c == u'-' && i + 2 < n && s.at(i + 1) == u'-' && s.at(i + 2).isSpace())
        || (c == u'-' && i + 2 == n && s.at(i + 1) == u'-')) {
        qsizetype j = s.indexOf(u'\n', i);
        return (j < 0 ? n : j) - i;
    }
    if (c == u'/' && i + 1 < n && s.at(i + 1) == u'*') {
        qsizetype j = s.indexOf(QStringLiteral("*/"), i + 2);
        return (j < 0 ? n : j + 2) - i;
    }
    return 0;
}

// Only meaningful where skippable() found something.
bool isComment(const QString &s, qsizetype i)
{
    const QChar c = s.at(i);
    return c == u'#' || c == u'-' || c == u'/';
}

} // namespace

namespace {

// Takes the text apart at every :name outside quotes and comments. Comments go: the
// driver would take a :word in them for a placeholder.
Prepared split(const QString &sql)
{
    Prepared out;
    QString part;
    const qsizetype n = sql.size();
    part.reserve(n);
    qsizetype plain = 0; // where the text not yet copied begins
    const auto copyPlain = [&](qsizetype upTo) {
        part += QStringView(sql).mid(plain, upTo - plain);
    };
    for (qsizetype i = 0; i < n;) {
        const QChar c = sql.at(i);
        // Only these can start a quote, a comment or a placeholder.
        if (c != u'\'' && c != u'"' && c != u'`' && c != u'#' && c != u'-' && c != u'/' && c != u':') {
            ++i;
            continue;
        }
        if (qsizetype len = skippable(sql, i)) {
            if (isComment(sql, i) && !QStringView(sql).mid(i).startsWith(u"/*!")) {
                copyPlain(i);
                part += u' ';
                plain = i + len;
            }
            i += len;
            continue;
        }
        if (c == u':' && i + 1 < n && isNameStart(sql.at(i + 1)) && (i == 0 || !isNameChar(sql.at(i - 1)))) {
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)))
                ++j;
            copyPlain(i);
            out.parts << part;
            part.clear();
            out.parameters << sql.mid(i + 1, j - i - 1);
            plain = i = j;
            continue;
        }
        ++i;
    }
    copyPlain(n);
    out.parts << part;
    out.sql = out.parts.join(u'?');
    return out;
}

// The parts put together again, each name replaced by what replace(name) gives.
template <typename Replace>
QString joined(const Prepared &p, Replace replace)
{
    QString out = p.parts.first();
    for (qsizetype i = 0; i < p.parameters.size(); ++i)
        out += replace(p.parameters.at(i)) + p.parts.at(i + 1);
    return out;
}

} // namespace

Prepared prepare(const QString &sql)
{
    // Worker threads (reports, eSocial) prepare too: a cache of their own. A long
    // text (a script's statement) is read each time rather than kept.
    if (sql.size() > 16384)
        return split(sql);
    thread_local QHash<QString, Prepared> kept;
    const auto it = kept.constFind(sql);
    if (it != kept.constEnd())
        return it.value();
    if (kept.size() >= 200)
        kept.clear();
    return kept.insert(sql, split(sql)).value();
}

QString withLiterals(const QString &sql, const QHash<QString, QString> &literals, QString *missing)
{
    return joined(prepare(sql), [&](const QString &name) {
        const auto it = literals.constFind(name.toLower());
        if (it != literals.constEnd())
            return it.value();
        if (missing && missing->isEmpty())
            *missing = name;
        return QStringLiteral("NULL");
    });
}

namespace {

// Where the top-level clauses of a select begin (outside quotes, comments and
// parentheses); -1 for a clause that is not there.
struct Clauses
{
    qsizetype where = -1;
    qsizetype tail = -1; // the first of GROUP BY, HAVING, ORDER BY, LIMIT
    qsizetype orderBy = -1;
    qsizetype orderTerms = -1; // just after "ORDER BY"
    qsizetype orderEnd = -1;   // where the ORDER BY terms end
    bool grouped = false;      // GROUP BY or HAVING
    bool limited = false;      // LIMIT
    bool other = false;        // UNION, FOR UPDATE, INTO, PROCEDURE...
};

Clauses clausesOf(const QString &select)
{
    Clauses c;
    int depth = 0;
    const qsizetype n = select.size();
    for (qsizetype i = 0; i < n;) {
        if (qsizetype len = skippable(select, i)) {
            i += len;
            continue;
        }
        const QChar ch = select.at(i);
        if (ch == u'(') { ++depth; ++i; continue; }
        if (ch == u')') { --depth; ++i; continue; }
        if (isNameStart(ch) && (i == 0 || !isNameChar(select.at(i - 1)))) {
            qsizetype j = i;
            while (j < n && isNameChar(select.at(j)))
                ++j;
            if (depth == 0) {
                const QString w = select.mid(i, j - i).toUpper();
                qsizetype k = j;
                while (k < n && select.at(k).isSpace())
                    ++k;
                const bool byFollows = select.mid(k, 2).toUpper() == u"BY"
                                       && (k + 2 >= n || !isNameChar(select.at(k + 2)));
                const bool tailWord = ((w == u"ORDER" || w == u"GROUP") && byFollows) || w == u"HAVING"
                                      || w == u"LIMIT";
                if (w == u"WHERE" && c.where < 0 && c.tail < 0)
                    c.where = i;
                if (tailWord && c.tail < 0)
                    c.tail = i;
                if (c.orderBy >= 0 && c.orderEnd < 0 && (tailWord || w == u"FOR" || w == u"INTO"
                                                        || w == u"UNION" || w == u"PROCEDURE"))
                    c.orderEnd = i;
                if (w == u"ORDER" && byFollows && c.orderBy < 0) {
                    c.orderBy = i;
                    c.orderTerms = k + 2;
                    j = k + 2;
                }
                if ((w == u"GROUP" && byFollows) || w == u"HAVING")
                    c.grouped = true;
                if (w == u"LIMIT")
                    c.limited = true;
                if (w == u"UNION" || w == u"FOR" || w == u"INTO" || w == u"PROCEDURE" || w == u"LOCK")
                    c.other = true;
            }
            i = j;
            continue;
        }
        ++i;
    }
    if (c.orderBy >= 0 && c.orderEnd < 0)
        c.orderEnd = n;
    return c;
}

} // namespace

QString withCondition(const QString &select, const QString &condition)
{
    if (condition.trimmed().isEmpty())
        return select;
    const Clauses c = clausesOf(select);
    QString head = c.tail < 0 ? select : select.left(c.tail);
    const QString tail = c.tail < 0 ? QString() : select.mid(c.tail);
    while (!head.isEmpty() && head.back().isSpace())
        head.chop(1);
    if (c.where >= 0) {
        // Keep the existing condition whole: "WHERE a OR b" must not become "a OR b AND c".
        const qsizetype condStart = c.where + 5;
        head = head.left(condStart) + QStringLiteral(" (") + head.mid(condStart).trimmed()
               + QStringLiteral(") AND (") + condition + u')';
    } else {
        head += QStringLiteral(" WHERE ") + condition;
    }
    return tail.isEmpty() ? head : head + u'\n' + tail;
}

bool splitOrderBy(const QString &select, QString *head, QList<OrderTerm> *terms)
{
    const Clauses c = clausesOf(select);
    if (c.orderBy < 0 || c.grouped || c.limited || c.other || c.orderEnd != select.size())
        return false;
    static const QRegularExpression term(QStringLiteral(
        "^\\s*((?:`[^`]+`|[A-Za-z_][A-Za-z0-9_$]*)(?:\\.(?:`[^`]+`|[A-Za-z_][A-Za-z0-9_$]*))?)"
        "(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QList<OrderTerm> out;
    for (const QString &part : select.mid(c.orderTerms).split(u',')) {
        const auto m = term.match(part);
        if (!m.hasMatch())
            return false;
        out.append({m.captured(1), m.captured(2).compare(u"DESC", Qt::CaseInsensitive) == 0});
    }
    QString h = select.left(c.orderBy);
    while (!h.isEmpty() && h.back().isSpace())
        h.chop(1);
    *head = h;
    *terms = out;
    return true;
}

QStringList splitScript(const QString &script)
{
    QStringList out;
    QString delimiter = QStringLiteral(";");
    QString current;
    const qsizetype n = script.size();
    auto flush = [&] {
        const QString s = current.trimmed();
        if (!s.isEmpty())
            out << s;
        current.clear();
    };
    static const QRegularExpression delimiterLine(
        QStringLiteral("^\\s*DELIMITER\\s+(\\S+)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    for (qsizetype i = 0; i < n;) {
        // A DELIMITER command stands on a line of its own.
        if ((i == 0 || script.at(i - 1) == u'\n') && current.trimmed().isEmpty()) {
            qsizetype eol = script.indexOf(u'\n', i);
            if (eol < 0)
                eol = n;
            const auto m = delimiterLine.match(script.mid(i, eol - i));
            if (m.hasMatch()) {
                flush();
                delimiter = m.captured(1);
                i = eol + 1;
                continue;
            }
        }
        if (qsizetype len = skippable(script, i)) {
            if (isComment(script, i) && !QStringView(script).mid(i).startsWith(u"/*!"))
                current += u' ';
            else
                current += QStringView(script).mid(i, len);
            i += len;
            continue;
        }
        if (QStringView(script).mid(i).startsWith(delimiter)) {
            flush();
            i += delimiter.size();
            continue;
        }
        current += script.at(i);
        ++i;
    }
    flush();
    return out;
}

QString targetTable(const QString &statement)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*(?:INSERT\\s+(?:IGNORE\\s+)?INTO|UPDATE|DELETE\\s+FROM|REPLACE\\s+INTO)\\s+`?([A-Za-z0-9_$]+)`?"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(statement);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString quoteName(const QString &name)
{
    return u'`' + QString(name).replace(u'`', QStringLiteral("``")) + u'`';
}

QString unquoteName(QString name)
{
    if (name.size() >= 2 && name.startsWith(u'`') && name.endsWith(u'`'))
        name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return name;
}

} // namespace SqlText
