#pragma once

#include "core/db/connection.h"

#include <QByteArray>
#include <QString>

#include <optional>

// What the office's server writes for one station (NOME.tolvera-estacao): the
// server's address, the station's own account and the certificate of the office's
// authority (CA). Joining makes it the program's connection settings, once the
// server has proved with that certificate who it is and the account has reached
// its database; nothing is written before that.
class StationFile
{
public:
    QString name;
    QString host;
    int port = 0;
    QString database;
    QString user;
    QString password;
    QString cipherKey;        // the office's own key of the users' passwords, when it has one
    QByteArray caCertificate; // PEM

    static std::optional<StationFile> read(const QString &path, QString *error);

    // Where a station keeps the office's CA: beside its settings file.
    static QString caPath();
    Connection::Target target(const QString &caFile) const;

    // Connects once over TLS (certificate, host and account checked), then writes
    // the CA to caPath() and the settings (section DB, and Defaults/CipherKey when
    // the file has one). False with *error, and nothing written, when it could not.
    bool join(QString *error) const;

private:
    static bool writeCa(const QString &path, const QByteArray &pem, QString *error);
};
