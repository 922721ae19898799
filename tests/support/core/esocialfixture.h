#pragma once

#include <QByteArray>
#include <QString>

// The month the eSocial tests generate, and a certificate made for them.
namespace ESocialFixture {

// June 2025 of ALFA (1): ANA with INSS collected elsewhere, BRUNO with dependants,
// alimony and income tax, CARLOS a cargo carrier, DORA without CBO; a July receipt
// of ANA and a receipt of BETA (2, no Lotacao) that June must not take.
QString sql();

inline const QByteArray password = "segredo de teste";
// A self-signed certificate of 30 days and its PKCS#12 under `password`, made by
// the openssl command in `dir`.
bool makeCertificate(const QString &dir, QString *p12, QString *pem, QString *error);

} // namespace ESocialFixture
