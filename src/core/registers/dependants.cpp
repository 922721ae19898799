#include "core/registers/dependants.h"

#include "core/db/transaction.h"
#include "core/text/documentcheck.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

const QList<Dependants::Type> &Dependants::types()
{
    static const QList<Type> list = {
        {u"01"_s, u"Cônjuge"_s},
        {u"02"_s, u"Companheiro(a) com o(a) qual tenha filho(s) ou viva há mais de 5 anos ou possua declaração de "
                  "união estável"_s},
        {u"03"_s, u"Filho(a) ou enteado(a)"_s},
        {u"04"_s, u"Filho(a) ou enteado(a), universitário(a) ou cursando escola técnica de 2º grau"_s},
        {u"06"_s, u"Irmão(ã), neto(a) ou bisneto(a) sem arrimo dos pais, do(a) qual detenha a guarda judicial"_s},
        {u"07"_s, u"Irmão(ã), neto(a) ou bisneto(a) sem arrimo dos pais, universitário(a) ou cursando escola técnica "
                  "de 2º grau, do(a) qual detenha a guarda judicial"_s},
        {u"09"_s, u"Pais, avós e bisavós"_s},
        {u"10"_s, u"Menor pobre do qual detenha a guarda judicial"_s},
        {u"11"_s, u"A pessoa absolutamente incapaz, da qual seja tutor ou curador"_s},
        {u"12"_s, u"Ex-cônjuge"_s},
        {u"99"_s, u"Agregado/Outros"_s},
    };
    return list;
}

namespace {

bool readRows(QSqlQuery &q, QList<Dependant> *out)
{
    out->clear();
    while (q.next()) {
        Dependant d;
        d.cpf = q.value(0).toString().trimmed();
        d.nome = q.value(1).toString().trimmed();
        d.nascimento = q.value(2).toDate();
        d.tipo = q.value(3).toString().trimmed();
        d.descricao = q.value(4).toString().trimmed();
        d.impostoRenda = q.value(5).toString() == u"S";
        d.pensao = q.value(6).toString() == u"S";
        out->append(d);
    }
    return true;
}

const QString selectList = u"SELECT CPF, Nome, DataNascimento, TipoDependente, Descricao, DependenteIR, Pensao "
                           "FROM dependentes WHERE Autonomo = ? ORDER BY CPF"_s;

} // namespace

bool Dependants::read(const QSqlDatabase &db, int autonomo, QList<Dependant> *out, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(selectList);
    q.addBindValue(autonomo);
    if (!q.exec()) {
        *error = Transaction::textOf(q.lastError());
        return false;
    }
    return readRows(q, out);
}

QString Dependants::problem(const QList<Dependant> &list, const QString &workerCpf)
{
    QSet<QString> seen;
    for (const Dependant &d : list) {
        const QString who = d.nome.isEmpty() ? u"Dependente"_s : d.nome;
        if (d.nome.trimmed().size() < 2)
            return u"Informe o nome do dependente."_s;
        if (!DocumentCheck::isValidCpf(d.cpf))
            return who + u": CPF inválido."_s;
        if (d.cpf == workerCpf)
            return who + u": o CPF é o do próprio autônomo."_s;
        if (seen.contains(d.cpf))
            return who + u": CPF repetido na lista."_s;
        seen.insert(d.cpf);
        if (d.nascimento.isValid() && (d.nascimento < QDate(1890, 1, 1) || d.nascimento > QDate::currentDate()))
            return who + u": data de nascimento inválida."_s;
        if (!d.impostoRenda && !d.pensao)
            return who + u": marque Dependente IR, Pensão ou ambos."_s;
        if (d.impostoRenda && d.tipo.isEmpty())
            return who + u": informe o tipo de dependente (Tabela 07 do eSocial)."_s;
        if (d.tipo == u"99" && d.descricao.trimmed().isEmpty())
            return who + u": descreva a dependência (tipo 99)."_s;
    }
    return {};
}

bool Dependants::save(const QSqlDatabase &db, int autonomo, const QList<Dependant> &before,
                      const QList<Dependant> &after, QString *error, bool *conflict)
{
    *conflict = false;
    const Transaction::Result r = Transaction::run(db, [&](Transaction &t) {
        QSqlQuery q(db);
        // The worker's row is locked so two stations saving the list take turns.
        q.prepare(u"SELECT Codigo FROM autonomos WHERE Codigo = ? FOR UPDATE"_s);
        q.addBindValue(autonomo);
        if (!q.exec())
            return t.fail(q.lastError());
        QList<Dependant> now;
        q.prepare(selectList);
        q.addBindValue(autonomo);
        if (!q.exec())
            return t.fail(q.lastError());
        readRows(q, &now);
        if (now != before) {
            *conflict = true;
            return t.fail(u"Os dependentes deste autônomo foram alterados por outra estação. Feche e abra a "
                          "lista de novo."_s);
        }
        q.prepare(u"DELETE FROM dependentes WHERE Autonomo = ?"_s);
        q.addBindValue(autonomo);
        if (!q.exec())
            return t.fail(q.lastError());
        q.prepare(u"INSERT INTO dependentes (Autonomo, CPF, Nome, DataNascimento, TipoDependente, Descricao, "
                  "DependenteIR, Pensao) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s);
        for (const Dependant &d : after) {
            q.addBindValue(autonomo);
            q.addBindValue(d.cpf);
            q.addBindValue(d.nome.trimmed());
            q.addBindValue(d.nascimento.isValid() ? QVariant(d.nascimento) : QVariant(QMetaType::fromType<QDate>()));
            q.addBindValue(d.tipo.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(d.tipo));
            q.addBindValue(d.descricao.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>())
                                                           : QVariant(d.descricao.trimmed()));
            q.addBindValue(d.impostoRenda ? u"S"_s : u"N"_s);
            q.addBindValue(d.pensao ? u"S"_s : u"N"_s);
            if (!q.exec())
                return t.fail(q.lastError());
        }
        return true;
    });
    if (!r.ok())
        *error = r.error;
    return r.ok();
}
