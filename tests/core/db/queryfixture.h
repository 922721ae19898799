#pragma once

#include "core/db/connection.h"
#include "core/db/query.h"
#include "testdatabase.h"

#include <QSqlDatabase>
#include <QString>

// The small register of organizations that the cursor and writer tests work on.
inline bool insertOrganizations(TestDatabase &db)
{
    return db.exec(QStringLiteral("INSERT INTO empresas (Codigo, Empresa, CNPJ, Valor, IsentaINSS) VALUES "
                                  "(1, 'BETA LTDA', '11222333000181', 10.5, 'S'),"
                                  "(2, 'ALFA SA', '11444777000161', NULL, 'F'),"
                                  "(3, 'GAMA % _ LTDA', NULL, 3, NULL)"));
}

inline void configureOrganizations(Query &q)
{
    q.setSql(QStringLiteral("Select * from empresas\norder by Empresa"));
    q.setInsertSql(QStringLiteral(
        "INSERT INTO empresas\n  (Codigo, Empresa, CNPJ, Localidade, Servico, Valor, IsentaINSS)\nVALUES\n"
        "  (:Codigo, :Empresa, :CNPJ, :Localidade, :Servico, :Valor, :IsentaINSS)"));
    q.setUpdateSql(QStringLiteral(
        "UPDATE empresas\nSET\n  Codigo = :Codigo, Empresa = :Empresa, CNPJ = :CNPJ, Localidade = :Localidade, "
        "Servico = :Servico, Valor = :Valor, IsentaINSS = :IsentaINSS\nWHERE\n  Codigo = :Old_Codigo"));
    q.setDeleteSql(QStringLiteral("DELETE FROM empresas\nWHERE\n  Codigo = :Old_Codigo"));
    q.setRefreshSql(QStringLiteral(
        "SELECT empresas.Codigo, empresas.Empresa, empresas.CNPJ, empresas.Localidade, empresas.Servico, "
        "empresas.Valor, empresas.IsentaINSS FROM empresas\nWHERE\n  empresas.Codigo = :Codigo\nORDER BY EMPRESA"));
    q.setKeyFields({QStringLiteral("Codigo")});
}

// A second station on the test database. Its connection is closed and removed
// when the test leaves, however it leaves: declare it before whatever uses it.
class SecondStation
{
public:
    explicit SecondStation(const TestDatabase &db)
    {
        QSqlDatabase other = Connection::add(name());
        m_open = Connection::open(other, db.target(), &m_error);
    }
    ~SecondStation() { Connection::remove(name()); }
    SecondStation(const SecondStation &) = delete;
    SecondStation &operator=(const SecondStation &) = delete;

    static QString name() { return QStringLiteral("station2"); }
    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(name(), false); }

private:
    bool m_open = false;
    QString m_error;
};
