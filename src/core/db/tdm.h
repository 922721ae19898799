#pragma once

#include "core/db/connection.h"
#include "core/db/connectioncheck.h"
#include "core/db/query.h"

#include <QObject>
#include <QSqlDatabase>

class ConnectionMonitor;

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
    // server connection instead, silently. When both fail, returns why MyDB failed
    // (the cause the user can mend) for the caller's error box; else empty.
    QString DataModuleCreate();
    void DataModuleDestroy();

    // Opens MyDB on another target and runs the after-connect steps (the
    // connection dialog's "Conectar"). False with *error on failure.
    bool connectMyDB(const Connection::Target &target, QString *error);
    bool MyDBAfterConnect(QString *error);
    // Closes MyDB for good: it is not opened again by itself (the connection
    // dialog, while it is shown).
    void disconnectMyDB();

    QSqlDatabase MyDB() const;
    QSqlDatabase MySQL() const;
    // MyDB is open and, as last seen from the monitor's thread, its session is
    // alive. Never waits for the server.
    bool isConnected() const { return m_connected; }
    // MyDB was lost and is being opened again as soon as the server answers.
    bool isReconnecting() const { return m_watching && !m_connected; }
    // The last look at the server (operating mode included), taken off this thread.
    const ConnectionCheck::Result &lastCheck() const { return m_lastCheck; }

    // The connection settings as read (section DB) and the design values of MySQL.
    static Connection::Target settingsTarget(QString *error);
    static Connection::Target serverTarget();
    // Seconds the check of the server may wait for an answer (DB/CheckTimeout).
    static int checkTimeout();

    Query *Usuarios = nullptr;
    Query *Empresas = nullptr;
    Query *Movimento = nullptr;
    Query *Parametros = nullptr;

    // Display text of usuarios.Perfil and back.
    static QString perfilText(const QVariant &perfil);
    static bool perfilFromText(const QString &text, QVariant *perfil); // false: leave unchanged

    static QStringList movimentoFields();
    // The users query with its statements, as the data module and the users
    // register both keep it.
    static Query *usuariosQuery(const QString &connection, QObject *parent);

signals:
    // MyDB came up or went down; isConnected() tells which.
    void connectionChanged(bool connected);
    // A new lastCheck(), once a second while MyDB is watched.
    void checked();

private:
    bool execCommand(const QString &statement, QString *error);
    bool openMyDB(const Connection::Target &target, QString *error);
    void setConnected(bool connected);
    void onChecked(const ConnectionCheck::Result &result);

    ConnectionMonitor *m_monitor = nullptr;
    Connection::Target m_target; // what MyDB was last opened on
    bool m_connected = false;
    bool m_watching = false;     // open MyDB again on m_target whenever it is lost
    int m_generation = 0;        // of MyDB's session: a look at an older one is stale
    ConnectionCheck::Result m_lastCheck;
};
