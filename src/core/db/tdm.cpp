#include "core/db/tdm.h"

#include "core/db/connectionmonitor.h"
#include "core/db/schemaupgrade.h"
#include "core/settings/settingsstore.h"

#include <QSqlError>
#include <QSqlQuery>

const QString TDM::myDbName = QStringLiteral("MyDB");
const QString TDM::mySqlName = QStringLiteral("MySQL");

namespace {
TDM *s_instance = nullptr;
const QString kDB = QStringLiteral("DB");

// A whole number of seconds from the settings; anything else gives the default.
int seconds(const QString &name, int defaultValue)
{
    bool ok = false;
    const int v = SettingsStore::read(kDB, name, QString::number(defaultValue)).trimmed().toInt(&ok);
    return ok && v > 0 ? v : defaultValue;
}
} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    s_instance = this;
    Connection::add(myDbName);
    Connection::add(mySqlName);
    m_monitor = new ConnectionMonitor(myDbName + QStringLiteral("-check-%1").arg(quintptr(this), 0, 16), this);
    connect(m_monitor, &ConnectionMonitor::checked, this, &TDM::onChecked);

    Usuarios = usuariosQuery(myDbName, this);

    // Only the first organization is read, by the upgrade.
    Empresas = new Query(myDbName, this);
    Empresas->setObjectName(QStringLiteral("Empresas"));
    Empresas->setSql(QStringLiteral("Select * from empresas LIMIT 1"));

    // The probe needs the columns, not the rows.
    Movimento = new Query(myDbName, this);
    Movimento->setObjectName(QStringLiteral("Movimento"));
    Movimento->setSql(QStringLiteral("Select * from movimento LIMIT 0"));
    Movimento->setFields(movimentoFields());

    Parametros = new Query(myDbName, this);
    Parametros->setObjectName(QStringLiteral("Parametros"));
    Parametros->setSql(QStringLiteral("Select * from parametros"));
}

TDM::~TDM()
{
    DataModuleDestroy();
    Connection::remove(myDbName);
    Connection::remove(mySqlName);
    if (s_instance == this)
        s_instance = nullptr;
}

Query *TDM::usuariosQuery(const QString &connection, QObject *parent)
{
    auto *q = new Query(connection, parent);
    q->setObjectName(QStringLiteral("Usuarios"));
    q->setSql(QStringLiteral("Select * from usuarios\norder by Login"));
    q->setFields({QStringLiteral("Codigo"), QStringLiteral("Login"), QStringLiteral("Senha"),
                         QStringLiteral("Nome"), QStringLiteral("Perfil"), QStringLiteral("Adm")});
    q->setInsertSql(QStringLiteral(
        "INSERT INTO usuarios\n  (Codigo, Login, Senha, Nome, Perfil, Adm)\nVALUES\n"
        "  (:Codigo, :Login, :Senha, :Nome, :Perfil, :Adm)"));
    q->setUpdateSql(QStringLiteral(
        "UPDATE usuarios\nSET\n  Codigo = :Codigo, Login = :Login, Senha = :Senha, Nome = :Nome, "
        "Perfil = :Perfil, Adm = :Adm\nWHERE\n  Codigo = :Old_Codigo"));
    q->setDeleteSql(QStringLiteral("DELETE FROM usuarios\nWHERE\n  Codigo = :Old_Codigo"));
    q->setRefreshSql(QStringLiteral(
        "SELECT usuarios.Codigo, usuarios.Login, usuarios.Senha, usuarios.Nome, usuarios.Perfil, "
        "usuarios.Adm FROM usuarios\nWHERE\n  usuarios.Codigo = :Codigo"));
    q->setKeyFields({QStringLiteral("Codigo")});
    return q;
}

TDM *TDM::instance()
{
    return s_instance;
}

QStringList TDM::movimentoFields()
{
    return {QStringLiteral("Numero"), QStringLiteral("Autonomo"), QStringLiteral("Empresa"),
            QStringLiteral("Data"), QStringLiteral("Servico"), QStringLiteral("Projeto"),
            QStringLiteral("Localidade"), QStringLiteral("Bruto"), QStringLiteral("IRPF"),
            QStringLiteral("ISS"), QStringLiteral("INSS_Rec"), QStringLiteral("INSS"),
            QStringLiteral("PensaoPaga"), QStringLiteral("Descontos"), QStringLiteral("Adiantamentos"),
            QStringLiteral("Liquido"), QStringLiteral("INSSEmpresa")};
}

QSqlDatabase TDM::MyDB() const
{
    return QSqlDatabase::database(myDbName, false);
}

QSqlDatabase TDM::MySQL() const
{
    return QSqlDatabase::database(mySqlName, false);
}

Connection::Target TDM::settingsTarget(QString *error)
{
    Connection::Target t;
    t.host = SettingsStore::read(kDB, QStringLiteral("Host"), QStringLiteral("localhost"));
    const QString port = SettingsStore::read(kDB, QStringLiteral("Port"), QStringLiteral("3306"));
    bool ok = false;
    t.port = port.toInt(&ok, 10);
    if ((!ok || t.port < 1 || t.port > 65535) && error)
        *error = QStringLiteral("A porta do servidor de banco de dados nas configurações não é válida: \"%1\".\r"
                                "Informe um número entre 1 e 65535 (em %2).")
                     .arg(port, SettingsStore::filePath());
    t.database = SettingsStore::read(kDB, QStringLiteral("Database"), QStringLiteral("RPA"));
    t.user = SettingsStore::read(kDB, QStringLiteral("User"), QStringLiteral("root"));
    t.password = SettingsStore::read(kDB, QStringLiteral("Password"), SettingsStore::defaultDatabasePassword());
    t.connectTimeout = seconds(QStringLiteral("ConnectTimeout"), t.connectTimeout);
    t.readTimeout = seconds(QStringLiteral("ReadTimeout"), t.readTimeout);
    t.writeTimeout = seconds(QStringLiteral("WriteTimeout"), t.writeTimeout);
    return t;
}

int TDM::checkTimeout()
{
    return seconds(QStringLiteral("CheckTimeout"), 2);
}

Connection::Target TDM::serverTarget()
{
    Connection::Target t;
    t.host = QStringLiteral("localhost");
    t.port = 3306;
    t.database = QStringLiteral("mysql");
    t.user = QStringLiteral("root");
    t.password = SettingsStore::defaultDatabasePassword();
    return t;
}

QString TDM::DataModuleCreate()
{
    QString error = SettingsStore::readProblem();
    Connection::Target target;
    if (error.isEmpty())
        target = settingsTarget(&error);
    if (error.isEmpty() && connectMyDB(target, &error))
        return {};
    // Any failure above falls back to the server connection without a word. When
    // that fails too, the first failure is the one worth telling: the fallback's
    // is about a server nobody set up.
    QSqlDatabase server = MySQL();
    QString serverError;
    const bool serverOpen = Connection::open(server, serverTarget(), &serverError);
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
    if (!Connection::open(db, target, error))
        return false;
    if (!MyDBAfterConnect(error)) {
        db.close();
        return false;
    }
    m_target = target;
    Connection::Target check = target;
    check.connectTimeout = check.readTimeout = check.writeTimeout = checkTimeout();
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

bool TDM::execCommand(const QString &statement, QString *error)
{
    QSqlQuery q(MyDB());
    if (q.exec(statement))
        return true;
    if (error)
        *error = q.lastError().databaseText().isEmpty() ? q.lastError().text() : q.lastError().databaseText();
    return false;
}

bool TDM::MyDBAfterConnect(QString *error)
{
    // Ordered upgrade steps (the INSSEmpresa column is the first), then the probe.
    if (!SchemaUpgrade::run(MyDB(), error))
        return false;
    Movimento->close();
    const bool current = Movimento->open();
    Movimento->close();
    if (!current) {
        if (error)
            *error = Movimento->lastError();
        return false;
    }
    Usuarios->close();
    Usuarios->open(); // a users table that cannot be read only means no login
    return true;
}

void TDM::DataModuleDestroy()
{
    m_watching = false;
    m_monitor->stop();
    for (Query *q : {Usuarios, Empresas, Movimento, Parametros})
        if (q)
            q->close();
    QSqlDatabase app = MyDB();
    if (app.isOpen())
        app.close();
    setConnected(false);
}

QString TDM::perfilText(const QVariant &perfil)
{
    if (perfil.isNull())
        return QStringLiteral("Administrador");
    bool ok = false;
    const int v = perfil.toInt(&ok);
    if (!ok)
        return {};
    switch (v) {
    case 0: return QStringLiteral("Administrador");
    case 1: return QStringLiteral("Supervisor");
    case 9: return QStringLiteral("Operador");
    default: return {};
    }
}

bool TDM::perfilFromText(const QString &text, QVariant *perfil)
{
    if (text == u"Administrador")
        *perfil = 0;
    else if (text == u"Supervisor")
        *perfil = 1;
    else if (text == u"Operador")
        *perfil = 9;
    else
        return false;
    return true;
}
