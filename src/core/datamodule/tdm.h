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
    QString open();
    // Stops the watch of the server, closes the queries and MyDB.
    void close();

    // Opens MyDB on another target and runs the after-connect steps (the
    // connection dialog's "Conectar"). False with *error on failure.
    bool connectMyDB(const Connection::Target &target, QString *error);
    // Closes MyDB for good: it is not opened again by itself (the connection
    // dialog, while it is shown).
    void disconnectMyDB();
    // The windows' connection: statements wait a short time-out for the server
    // (ConnectionSettings::statementTimeout), and a statement that finds the link
    // broken makes MyDB count as lost at once, until the monitor sees the server
    // answer again and opens it anew.
    // On by default; the command line, which has no window to keep free, turns it
    // off before connecting and keeps the long time-outs.
    void setInteractive(bool interactive) { m_interactive = interactive; }

    QSqlDatabase MyDB() const;
    QSqlDatabase MySQL() const;
    // MyDB is open and, as last seen from the monitor's thread, its session is
    // alive. Never waits for the server.
    bool isConnected() const { return m_connected; }
    // MyDB was lost and is being opened again as soon as the server answers.
    bool isReconnecting() const { return m_watching && !m_connected; }
    // The last look at the server (operating mode included), taken off this thread.
    const ConnectionCheck::Result &lastCheck() const { return m_lastCheck; }
    ConnectionMonitor *monitor() const { return m_monitor; }

    // The shared queries: the users of the login, the parameters row.
    Query *usuarios() const { return m_usuarios; }
    Query *parametros() const { return m_parametros; }

signals:
    // MyDB came up or went down; isConnected() tells which.
    void connectionChanged(bool connected);
    // A new lastCheck(), once a second while MyDB is watched.
    void checked();

private:
    bool openMyDB(const Connection::Target &target, QString *error);
    // The schema upgrade, the probe of movimento's columns, the users read again.
    bool afterConnect(QString *error);
    void setConnected(bool connected);
    void onChecked(const ConnectionCheck::Result &result);
    void linkLost();

    Query *m_usuarios;
    Query *m_movimento; // the probe: its columns, no rows
    Query *m_parametros;
    ConnectionMonitor *m_monitor = nullptr;
    Connection::Target m_target; // what MyDB was last opened on
    bool m_connected = false;
    bool m_watching = false;     // open MyDB again on m_target whenever it is lost
    bool m_interactive = true;
    int m_generation = 0;        // of MyDB's session: a look at an older one is stale
    ConnectionCheck::Result m_lastCheck;
};
