#include "core/text/textlimit.h"

namespace TextLimit {

namespace {

// Units of the first `limit` characters.
qsizetype unitsOf(QStringView text, int limit)
{
    qsizetype i = 0;
    for (int n = 0; n < limit && i < text.size(); ++n)
        i += (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return i;
}

} // namespace

int characters(QStringView text)
{
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++n)
        i += unitsOf(text.mid(i), 1);
    return n;
}

QString cut(const QString &text, int limit)
{
    return text.left(unitsOf(text, limit));
}

QString tooLong(const QString &field, int characters, int limit)
{
    return QStringLiteral("O texto de %1 tem %2 caracteres, e cabem %3. Nada foi gravado; encurte o texto.")
        .arg(field)
        .arg(characters)
        .arg(limit);
}

} // namespace TextLimit
