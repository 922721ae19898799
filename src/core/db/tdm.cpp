#include "core/db/tdm.h"

#include "core/db/connectionsettings.h"
#include "core/db/schemaupgrade.h"
#include "core/settings/settingsstore.h"

#include <QSqlError>
#include <QSqlQuery>

const QString TDM::myDbName = QStringLiteral("MyDB");
const QString TDM::mySqlName = QStringLiteral("MySQL");

namespace {
TDM *s_instance = nullptr;
const QString kDB = QStringLiteral("DB");
} // namespace

TDM::TDM(QObject *parent) : QObject(parent)
{
    s_instance = this;
    Connection::add(myDbName);
    Connection::add(mySqlName);

    Usuarios = new Query(myDbName, this);
    Usuarios->setObjectName(QStringLiteral("Usuarios"));
    Usuarios->setSql(QStringLiteral("Select * from usuarios\norder by Login"));
    Usuarios->setFields({QStringLiteral("Codigo"), QStringLiteral("Login"), QStringLiteral("Senha"),
                         QStringLiteral("Nome"), QStringLiteral("Perfil"), QStringLiteral("Adm")});
    Usuarios->setInsertSql(QStringLiteral(
        "INSERT INTO usuarios\n  (Codigo, Login, Senha, Nome, Perfil, Adm)\nVALUES\n"
        "  (:Codigo, :Login, :Senha, :Nome, :Perfil, :Adm)"));
    Usuarios->setUpdateSql(QStringLiteral(
        "UPDATE usuarios\nSET\n  Codigo = :Codigo, Login = :Login, Senha = :Senha, Nome = :Nome, "
        "Perfil = :Perfil, Adm = :Adm\nWHERE\n  Codigo = :Old_Codigo"));
    Usuarios->setDeleteSql(QStringLiteral("DELETE FROM usuarios\nWHERE\n  Codigo = :Old_Codigo"));
    Usuarios->setRefreshSql(QStringLiteral(
        "SELECT usuarios.Codigo, usuarios.Login, usuarios.Senha, usuarios.Nome, usuarios.Perfil, "
        "usuarios.Adm FROM usuarios\nWHERE\n  usuarios.Codigo = :Codigo"));
    Usuarios->setKeyFields({QStringLiteral("Codigo")});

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
    const ConnectionSettings settings = ConnectionSettings::read();
    if (const std::optional<Connection::Target> t = settings.target())
        return *t;
    if (error)
        *error = ConnectionSettings::portError(settings.port);
    return {};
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
    QString error;
    const Connection::Target target = settingsTarget(&error);
    if (error.isEmpty() && connectMyDB(target, &error))
        return {};
    // Any failure above falls back to the server connection without a word.
    QSqlDatabase server = MySQL();
    QString serverError;
    const bool serverOpen = Connection::open(server, serverTarget(), &serverError);
    // Except a database of a newer program: the user must hear why it was left alone.
    if (SchemaUpgrade::isNewerDatabaseError(error))
        return error;
    return serverOpen ? QString() : serverError;
}

bool TDM::connectMyDB(const Connection::Target &target, QString *error)
{
    QSqlDatabase db = MyDB();
    if (!Connection::open(db, target, error))
        return false;
    if (!MyDBAfterConnect(error)) {
        db.close();
        return false;
    }
    return true;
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

bool TDM::isConnected() const
{
    return Connection::isAlive(MyDB());
}

void TDM::disconnectMyDB()
{
    for (Query *q : {Usuarios, Empresas, Movimento, Parametros})
        if (q)
            q->close();
    QSqlDatabase app = MyDB();
    if (app.isOpen())
        app.close();
}

void TDM::DataModuleDestroy()
{
    QSqlDatabase server = MySQL();
    if (server.isOpen())
        server.close();
    disconnectMyDB();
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
