#pragma once

#include <QString>

// Text limits as the database counts them: in characters (code points), so that
// an emoji, two UTF-16 units, is one, and a cut never splits one in half.
namespace TextLimit {

int characters(QStringView text);
// The first `limit` characters of the text.
QString cut(const QString &text, int limit);
// Why a text of `characters` does not fit a field of `limit`.
QString tooLong(const QString &field, int characters, int limit);

} // namespace TextLimit
