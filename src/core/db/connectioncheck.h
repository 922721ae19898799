#pragma once

#include "core/db/connection.h"

#include <QMetaType>
#include <QString>

// One look at the server from a connection of its own, with short time-outs: does
// the server answer, is the application's session still there, which operating
// mode is stored. Lives and runs on one thread (the monitor's).
class ConnectionCheck
{
public:
    struct Result
    {
        int generation = 0;        // of the session watched when the look was taken
        bool answers = false;      // the server answered within the time-out
        bool sessionAlive = false; // the watched session is still open on the server
        bool modeRead = false;     // configuracao holds parametros.Configuracao
        QString configuracao;
        QString error;             // why the server did not answer, or the mode could not be read
    };

    explicit ConnectionCheck(const QString &connectionName);
    ~ConnectionCheck();
    ConnectionCheck(const ConnectionCheck &) = delete;
    ConnectionCheck &operator=(const ConnectionCheck &) = delete;

    // The server and login to look at; its time-outs bound every look.
    void setTarget(const Connection::Target &target);
    // The session to look for (CONNECTION_ID() of the application connection).
    void watch(qint64 sessionId, int generation);

    Result run();

private:
    enum class Probe { Ok, Lost, Failed };
    Probe probe(Result &r);

    QString m_name;
    Connection::Target m_target;
    qint64 m_session = -1;
    int m_generation = 0;
    // Set when this connection broke after the session was given: the server went
    // away, so the session went with it, even if a new one now has its number.
    bool m_sessionGone = false;
};

Q_DECLARE_METATYPE(ConnectionCheck::Result)
