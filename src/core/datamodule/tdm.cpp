#include "core/datamodule/tdm.h"

#include "core/db/connectionmonitor.h"
#include "core/db/connectionsettings.h"
#include "core/db/schemaupgrade.h"
#include "core/db/servererror.h"
#include "core/receipts/receiptstore.h"
#include "core/registers/usuarioscontroller.h"
#include "core/settings/settingsstore.h"

#include <QSqlError>
#include <QSqlQuery>

const QString TDM::myDbName = QStringLiteral("MyDB");
const QString TDM::mySqlName = QStringLiteral("MySQL");

namespace {
TDM *s_instance = nullptr;
} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    s_instance = this;
    Connection::add(myDbName);
    Connection::add(mySqlName);
    m_monitor = new ConnectionMonitor(myDbName + QStringLiteral("-check-%1").arg(quintptr(this), 0, 16), this);
    connect(m_monitor, &ConnectionMonitor::checked, this, &TDM::onChecked);
    Connection::setLostHandler(myDbName, [this] { linkLost(); });

    m_usuarios = UsuariosController::usuariosQuery(myDbName, this);

    // The probe needs the columns, not the rows.
    m_movimento = new Query(myDbName, this);
    m_movimento->setObjectName(QStringLiteral("Movimento"));
    m_movimento->setSql(QStringLiteral("Select * from movimento LIMIT 0"));
    m_movimento->setFields(ReceiptStore::fields());

    m_parametros = new Query(myDbName, this);
    m_parametros->setObjectName(QStringLiteral("Parametros"));
    m_parametros->setSql(QStringLiteral("Select * from parametros"));
}

TDM::~TDM()
{
    Connection::setLostHandler(myDbName, {});
    close();
    Connection::remove(myDbName);
    Connection::remove(mySqlName);
    if (s_instance == this)
        s_instance = nullptr;
}

TDM *TDM::instance()
{
    return s_instance;
}

QSqlDatabase TDM::MyDB() const
{
    return QSqlDatabase::database(myDbName, false);
}

QSqlDatabase TDM::MySQL() const
{
    return QSqlDatabase::database(mySqlName, false);
}

QString TDM::open()
{
    QString error = SettingsStore::readProblem();
    Connection::Target target;
    if (error.isEmpty())
        target = ConnectionSettings::readTarget(&error);
    if (error.isEmpty() && connectMyDB(target, &error))
        return {};
    // Any failure above falls back to the server connection without a word. When
    // that fails too, the first failure is the one worth telling: the fallback's
    // is about a server nobody set up.
    QSqlDatabase server = MySQL();
    QString serverError;
    const bool serverOpen = Connection::open(server, ConnectionSettings::serverTarget(), &serverError);
    // Except a database of a newer program: the user must hear why it was left alone.
    if (SchemaUpgrade::isNewerDatabaseError(error))
        return error;
    return serverOpen ? QString() : error;
}

bool TDM::connectMyDB(const Connection::Target &target, QString *error)
{
    m_watching = false;
    const bool ok = openMyDB(target, error);
    m_watching = ok;
    if (!ok)
        m_monitor->pause();
    return ok;
}

bool TDM::openMyDB(const Connection::Target &target, QString *error)
{
    QSqlDatabase db = MyDB();
    setConnected(false);
    // An upgrade of a large table takes the long time-outs; the windows' statements
    // then run on a session with short ones.
    if (!Connection::open(db, target, error))
        return false;
    if (!SchemaUpgrade::run(db, error)) {
        db.close();
        return false;
    }
    Connection::Target statements = target;
    statements.readTimeout = statements.writeTimeout = ConnectionSettings::statementTimeout();
    if (m_interactive && !Connection::open(db, statements, error))
        return false;
    if (!afterConnect(error)) {
        db.close();
        return false;
    }
    m_target = target;
    Connection::Target check = target;
    check.connectTimeout = check.readTimeout = check.writeTimeout = ConnectionSettings::checkTimeout();
    m_monitor->watch(check, Connection::sessionId(db), ++m_generation);
    setConnected(true);
    return true;
}

void TDM::disconnectMyDB()
{
    m_watching = false;
    ++m_generation; // a look already on its way is about the session closed here
    m_monitor->pause();
    QSqlDatabase db = MyDB();
    if (db.isOpen())
        db.close();
    setConnected(false);
}

void TDM::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    emit connectionChanged(connected);
}

void TDM::linkLost()
{
    // Inside the statement that failed, whose query still holds the session: it is
    // not closed here. The client library has let go of the broken link, so the
    // next statements fail at once; the menus show it now, and the monitor opens
    // MyDB again when the server answers.
    if (m_connected && m_interactive)
        setConnected(false);
}

void TDM::onChecked(const ConnectionCheck::Result &result)
{
    if (result.generation != m_generation)
        return; // about a session already replaced
    m_lastCheck = result;
    if (m_connected && !(result.answers && result.sessionAlive)) {
        // Statements on a server that does not answer would hold the window for
        // their whole time-out: close, so that they fail at once until it is back.
        QSqlDatabase db = MyDB();
        db.close();
        setConnected(false);
    }
    if (!m_connected && m_watching && result.answers) {
        QString error;
        if (!openMyDB(m_target, &error))
            m_lastCheck.error = error;
    }
    emit checked();
}

bool TDM::afterConnect(QString *error)
{
    // After the ordered upgrade steps (the INSSEmpresa column is the first): the probe.
    if (m_interactive) {
        // A row another station holds is waited for less than the statement time-out.
        QSqlQuery q(MyDB());
        if (!q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"))) {
            if (error)
                *error = ServerError::explain(q.lastError());
            return false;
        }
    }
    m_movimento->close();
    const bool current = m_movimento->open();
    m_movimento->close();
    if (!current) {
        if (error)
            *error = m_movimento->lastError();
        return false;
    }
    m_usuarios->close();
    m_usuarios->open(); // a users table that cannot be read only means no login
    return true;
}

void TDM::close()
{
    m_watching = false;
    m_monitor->stop();
    for (Query *q : {m_usuarios, m_movimento, m_parametros})
        q->close();
    QSqlDatabase app = MyDB();
    if (app.isOpen())
        app.close();
    setConnected(false);
}
