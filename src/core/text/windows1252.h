#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// The 8-bit code page the stored data was made with. It is Latin-1 except for
// 0x80..0x9F, which hold € ‚ ƒ „ … † ‡ ˆ ‰ Š ‹ Œ Ž ‘ ’ “ ” • – — ˜ ™ š › œ ž Ÿ;
// the five bytes Windows leaves undefined there stand for the control characters
// of the same number, so every byte reads back to itself.
namespace Windows1252 {

// A character the code page lacks becomes "?" (one per character, also outside
// the basic plane).
QByteArray fromUnicode(QStringView text);
QString toUnicode(const QByteArray &bytes);

} // namespace Windows1252
