#pragma once

#include <QByteArray>
#include <QString>

// The keyed, reversible byte scramble of the users' passwords: the text reversed,
// each byte XORed with a key character and its position. It hides a password
// from a casual look at the table; it is no protection against anyone who has
// this program, and must not be what stored passwords rely on.
//
// Text and key are 8-bit Latin-1 characters; a character outside Latin-1 is
// taken as "?", so two texts that differ only in such characters scramble alike.
class Cripto
{
public:
    Cripto(); // starts with defaultKey()

    // The six-digit key every installation sharing a database must use.
    static QString defaultKey();

    QString key() const { return QString::fromLatin1(m_key); }
    // A different key empties the other three; an empty key is refused.
    void setKey(const QString &key);

    QString text() const { return QString::fromLatin1(m_text); }
    void setText(const QString &text);

    QByteArray criptoBin() const { return m_bin; }
    void setCriptoBin(const QByteArray &bin);

    // Two upper-case hex digits per byte. Read back case-insensitively; a last
    // odd digit is ignored and a non-hex digit counts as one below "0".
    QString criptoHex() const { return m_hex; }
    void setCriptoHex(const QString &hex);

private:
    QByteArray forward(const QByteArray &text) const;
    QByteArray backward(const QByteArray &bin) const;
    quint8 mix(qsizetype position) const;

    QByteArray m_key;
    QByteArray m_text;
    QByteArray m_bin;
    QString m_hex;
};
