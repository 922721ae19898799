#pragma once

#include "core/db/connection.h"
#include "core/db/query.h"

#include <QObject>
#include <QSqlDatabase>

// The data module: owns the two connections, reads the connection settings, brings
// an older receipts table up to date and keeps the shared queries. One instance
// lives from start to end of the program.
class TDM : public QObject
{
    Q_OBJECT
public:
    explicit TDM(QObject *parent = nullptr);
    ~TDM() override;

    static TDM *instance(); // the one alive, or nullptr

    static const QString myDbName;  // "MyDB": the application connection
    static const QString mySqlName; // "MySQL": the server connection

    // Reads the settings and opens MyDB; when that fails for any reason, opens the
    // server connection instead, silently. Returns the error of that second failure
    // (empty when one of the two opened) for the caller's error box.
    QString DataModuleCreate();
    void DataModuleDestroy();

    // Opens MyDB on another target and runs the after-connect steps (the
    // connection dialog's "Conectar"). False with *error on failure.
    bool connectMyDB(const Connection::Target &target, QString *error);
    bool MyDBAfterConnect(QString *error);
    // Closes the application connection and the queries over it.
    void disconnectMyDB();

    QSqlDatabase MyDB() const;
    QSqlDatabase MySQL() const;
    // MyDB is open and its server still answers.
    bool isConnected() const;

    // The connection settings as read (section DB) and the design values of MySQL.
    static Connection::Target settingsTarget(QString *error);
    static Connection::Target serverTarget();

    Query *Usuarios = nullptr;
    Query *Empresas = nullptr;
    Query *Movimento = nullptr;
    Query *Parametros = nullptr;

    // Display text of usuarios.Perfil and back.
    static QString perfilText(const QVariant &perfil);
    static bool perfilFromText(const QString &text, QVariant *perfil); // false: leave unchanged

    static QStringList movimentoFields();

private:
    bool execCommand(const QString &statement, QString *error);
};
