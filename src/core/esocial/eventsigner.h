#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

using xmlDoc = struct _xmlDoc;
struct _xmlSecKey;

// The organization's A1 certificate (a PKCS#12 file) and the XML-DSig signature the
// layout asks for: enveloped, over the whole event (Reference URI=""), inclusive
// C14N, SHA-256 digest, RSA-SHA256, the certificate in KeyInfo. All of it is done by
// xmlsec1 over OpenSSL; nothing of it is computed here.
class EventSigner
{
public:
    EventSigner();
    ~EventSigner();
    EventSigner(const EventSigner &) = delete;
    EventSigner &operator=(const EventSigner &) = delete;

    // Reads the file with its password (never kept) and checks it is in force on
    // `now`. False with a Portuguese message: a wrong password, an expired certificate...
    bool load(const QString &path, const QByteArray &password, QString *error,
              const QDateTime &now = QDateTime::currentDateTimeUtc());
    bool isLoaded() const { return m_key != nullptr; }
    QString subject() const { return m_subject; }
    QDateTime validUntil() const { return m_notAfter; }

    // Adds the signature as the last child of the document's root; empty when done.
    QString sign(xmlDoc *document) const;

private:
    _xmlSecKey *m_key = nullptr;
    QString m_subject;
    QDateTime m_notAfter;
};
