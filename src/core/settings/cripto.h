#pragma once

#include <QByteArray>
#include <QString>

// The keyed, reversible byte scramble of the users' passwords: the text reversed,
// each byte XORed with a key character and its position. It hides a password
// from a casual look at the table; it is no protection against anyone who has
// this program, and must not be what stored passwords rely on.
//
// Text and key are Windows-1252 bytes, as the stored passwords were made; a
// character that code page lacks is taken as "?".
class Cripto
{
public:
    Cripto(); // starts with defaultKey()

    // The six-digit key every installation sharing a database must use.
    static QString defaultKey();

    QString key() const;
    // A different key empties the other three; an empty key is refused.
    void setKey(const QString &key);

    QString text() const;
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
