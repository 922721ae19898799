#include "core/receipts/receiptstore.h"

#include "core/db/namedlock.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/statementrunner.h"
#include "core/db/transaction.h"
#include "core/receipts/monthtotals.h"
#include "core/receipts/receiptcalculation.h"
#include "core/receipts/receiptnumbering.h"
#include "core/text/format.h"
#include "core/taxes/taxtables.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

const QString ReceiptStore::lockName = u"movimento.gravacao"_s;

QStringList ReceiptStore::fields()
{
    return {u"Numero"_s,     u"Autonomo"_s,  u"Empresa"_s,       u"Data"_s,    u"Servico"_s,    u"Projeto"_s,
            u"Localidade"_s, u"Bruto"_s,     u"IRPF"_s,          u"ISS"_s,     u"INSS_Rec"_s,   u"INSS"_s,
            u"PensaoPaga"_s, u"Descontos"_s, u"Adiantamentos"_s, u"Liquido"_s, u"INSSEmpresa"_s};
}

namespace {

QVariant registerValue(const QString &connectionName, const QString &sql, int codigo, QString *error)
{
    Query row(connectionName);
    row.setSql(sql);
    row.setParam(u"xcodigo"_s, codigo);
    if (!row.open()) {
        *error = row.lastError();
        return {};
    }
    return row.isEmpty() ? QVariant() : row.value(0, 0);
}

} // namespace

ReceiptStore::ReceiptStore(Query *receipt, ReceiptMode mode)
    : m_receipt(receipt), m_mode(std::move(mode)), m_readsSql(readsSql(m_mode))
{
    // The number is read inside the insert's transaction, under the save's lock.
    m_receipt->setKeyAssigner([this](Query &row) { return nextNumber(row); });
    if (m_mode.setsInssEmpresa) {
        m_receipt->setBeforePost([this](Query &row) {
            QString error;
            if (setInssEmpresa(&error))
                return true;
            row.setError(error);
            return false;
        });
    }
}

QVariant ReceiptStore::workerValue(const QString &connectionName, int codigo, const QString &column, QString *error)
{
    return registerValue(connectionName, u"Select "_s + column + u" from autonomos where Codigo = :xcodigo"_s,
                         codigo, error);
}

QVariant ReceiptStore::organizationValue(const QString &connectionName, int codigo, const QString &column,
                                         QString *error)
{
    return registerValue(connectionName, u"Select "_s + column + u" from empresas where Codigo = :xcodigo"_s,
                         codigo, error);
}

QString ReceiptStore::readsSql(const ReceiptMode &mode)
{
    const TaxTables::ChoiceSql table = TaxTables::choiceSql(u":xdia"_s);
    // Each register row by its key: no sort and no temporary table for the server.
    return u"Select P.ISS, P.RPANumero, A.ISSNumero, A.DESCDependentes, E.IsentaINSS, "
           u"M.TBruto, M.TIRPF, M.TPensao, M.TINSS, (Select Max(Numero) from movimento) as ULTIMO, %1 "
           u"from (Select 1 as Um) as U "
           u"left join autonomos as A on A.Codigo = :xautonomo "
           u"left join empresas as E on E.Codigo = :xempresa "
           u"cross join (%2) as M %3"_s.arg(table.columns, MonthTotals::sql(mode.monthKeys()), table.joins);
}

bool ReceiptStore::calculate(bool browsing, QString *error)
{
    Query &r = *m_receipt;
    error->clear();

    const QDate date = r.value(u"Data"_s).toDate();
    // Everything the calculation reads, in one round trip (a save reads it under its
    // lock): the settings of the parameters row (the ISS rate, the initial number),
    // the worker's and the organization's registers, the month's receipts so far, the
    // largest number, then the law's values of the table in force on the date. A
    // missing register row reads as NULL. Only numbers and dates go in: all in the text.
    // Without a date no receipt is of its month, and today's table applies.
    const QDate first = date.isValid() ? QDate(date.year(), date.month(), 1) : QDate();
    const QVariantHash values{{u"xautonomo"_s, r.asInt(u"Autonomo"_s)},
                             {u"xempresa"_s, r.asInt(u"Empresa"_s)},
                             {u"xnum"_s, r.asInt(u"Numero"_s)},
                             {u"xinicio"_s, first.isValid() ? QVariant(first) : QVariant()},
                             {u"xfim"_s, first.isValid() ? QVariant(first.addMonths(1)) : QVariant()},
                             {u"xdia"_s, date.isValid() ? date : QDate::currentDate()}};
    QHash<QString, QString> literals;
    QString refused;
    if (!StatementRunner::literals(values, &literals, &refused)) {
        *error = u"Parâmetro '%1' de tipo que a leitura do cálculo não aceita."_s.arg(refused);
        return false;
    }
    QSqlQuery reads(r.database());
    if (!StatementRunner::runText(r.database(), SqlText::withLiterals(m_readsSql, literals, nullptr), &reads, error))
        return false;
    if (!reads.next()) {
        *error = Transaction::textOf(reads.lastError());
        if (error->isEmpty())
            *error = u"O servidor não devolveu os valores do cálculo."_s;
        return false;
    }
    // By position, in readsSql()'s order: the table's columns follow the ten above.
    enum Read { ISS, RPANumero, ISSNumero, DESCDependentes, IsentaINSS, TBruto, TIRPF, TPensao, TINSS, ULTIMO, Table };
    TaxTables::readChoice([&](int i) { return reads.value(Table + i); }, &m_taxTable);
    ReceiptCalculation::Input in;
    const QVariant iss = reads.value(ISS);
    in.parameters = ReceiptCalculation::Parameters::fromValues([&](const QString &column) {
        return column == u"ISS" ? iss : m_taxTable.table.value(column);
    });
    in.ISSNumero = reads.value(ISSNumero).toString();
    in.DESCDependentes = Decimal::fromVariant(reads.value(DESCDependentes)).value_or(Decimal());
    const QVariant isenta = reads.value(IsentaINSS);
    in.IsentaINSS = isenta.toString();
    if (m_saving)
        m_saveReads = SaveReads{isenta, reads.value(RPANumero).toInt(), reads.value(ULTIMO).toInt()};
    in.TBruto = Money::fromVariant(reads.value(TBruto));
    in.TIRPF = Money::fromVariant(reads.value(TIRPF));
    in.TPensao = Money::fromVariant(reads.value(TPensao));
    in.TINSS = Money::fromVariant(reads.value(TINSS));
    reads.finish();

    in.Bruto = Money::fromVariant(r.value(u"Bruto"_s));
    in.INSS_Rec = Money::fromVariant(r.value(u"INSS_Rec"_s));
    in.PensaoPaga = Money::fromVariant(r.value(u"PensaoPaga"_s));
    in.Adiantamentos = Money::fromVariant(r.value(u"Adiantamentos"_s));
    in.browsing = browsing;

    const ReceiptCalculation::Result out = ReceiptCalculation::calculate(in);
    const bool ok = r.setValue(u"ISS"_s, out.ISS.toDecimalText())
                    && r.setValue(u"Adiantamentos"_s, out.Adiantamentos.toDecimalText())
                    && r.setValue(u"INSS"_s, out.INSS.toDecimalText())
                    && r.setValue(u"IRPF"_s, out.IRPF.toDecimalText())
                    && r.setValue(u"Liquido"_s, out.Liquido.toDecimalText());
    if (!ok)
        *error = r.lastError();
    return ok;
}

bool ReceiptStore::setInssEmpresa(QString *error)
{
    Query &r = *m_receipt;
    error->clear();
    const QVariant isenta = m_saveReads ? m_saveReads->isentaInss
                                        : organizationValue(r.database().connectionName(), r.asInt(u"Empresa"_s),
                                                            u"IsentaINSS"_s, error);
    if (!error->isEmpty())
        return false;
    const Money value = ReceiptCalculation::inssEmpresa(Money::fromVariant(r.value(u"Bruto"_s)), isenta.toString());
    if (!r.setValue(u"INSSEmpresa"_s, value.toDecimalText())) {
        *error = r.lastError();
        return false;
    }
    return true;
}

bool ReceiptStore::nextNumber(Query &row)
{
    if (row.asInt(u"Numero"_s) != 0)
        return true;
    QString error;
    const QString conn = row.database().connectionName();
    std::optional<int> next;
    if (m_saveReads && m_saveReads->largest) {
        // Read with the calculation, under the lock; a second try reads it again.
        next = ReceiptNumbering::after(*m_saveReads->largest, m_saveReads->rpaNumero);
        m_saveReads->largest.reset();
    } else {
        next = m_saveReads ? ReceiptNumbering::next(conn, m_saveReads->rpaNumero, &error)
                           : ReceiptNumbering::next(conn, &error);
    }
    if (!next) {
        row.setError(error);
        return false;
    }
    return row.setValue(u"Numero"_s, *next);
}

namespace {

// The computed amounts, with the captions of the receipt panel.
const QList<std::pair<QString, QString>> &computedAmounts()
{
    static const QList<std::pair<QString, QString>> amounts{
        {u"Adiantamentos"_s, u"Outros Vlr. no Mês"_s}, {u"ISS"_s, u"I.S.S."_s}, {u"INSS"_s, u"I.N.S.S."_s},
        {u"IRPF"_s, u"I.R.R.F."_s}, {u"Liquido"_s, u"Valor Líquido"_s}};
    return amounts;
}

} // namespace

QString ReceiptStore::amountsChange(const QVariantList &shown) const
{
    const Query &r = *m_receipt;
    const auto valueOf = [&](const QString &field) {
        const int i = r.fieldIndex(field);
        return i >= 0 && i < shown.size() ? shown.at(i) : QVariant();
    };
    if (valueOf(u"Liquido"_s).isNull())
        return {}; // nothing was computed on screen
    QStringList lines;
    for (const auto &[field, caption] : computedAmounts()) {
        const Money before = Money::fromVariant(valueOf(field));
        const Money now = Money::fromVariant(r.heldValue(field));
        if (before != now)
            lines << u"%1: %2 (a tela mostrava %3)"_s.arg(caption, Format::money(now), Format::money(before));
    }
    if (lines.isEmpty())
        return {};
    return u"O recibo %1 foi gravado com valores calculados de novo na gravação, sobre os recibos do mês gravados "
           u"até agora (outra estação pode ter gravado um recibo do mesmo mês):\r\r"_s.arg(m_savedNumber)
           + lines.join(u'\r') + u"\r\rConfira os valores antes de imprimir."_s;
}

ReceiptStore::Saved ReceiptStore::save(QString *error)
{
    Query &r = *m_receipt;
    m_changed.clear();
    if (!r.isEditing()) {
        *error = u"Não há recibo em inclusão ou alteração."_s;
        return Saved::No;
    }
    const bool inserting = r.state() == Query::State::Insert;
    const QVariant oldNumero = r.value(u"Numero"_s);
    m_savedNumber = 0;
    QVariantList pending;
    for (const QString &field : r.fieldNames())
        pending << r.value(field);

    const QSqlDatabase db = r.database();
    // Taken before the transaction begins, so what it reads is what the saves before
    // it committed; let go after the commit.
    std::optional<NamedLock> lock;
    lock.emplace(db, lockName);
    if (!lock->isHeld()) {
        *error = lock->error();
        return Saved::No;
    }
    bool conflict = false;
    const Transaction::Result result = Transaction::run(db, [&](Transaction &t) {
        // A retry after a deadlock starts from the receipt as the user left it.
        if (!r.isEditing() && !restorePending(pending, inserting, oldNumero))
            return t.fail(r.lastError());
        QString failure;
        m_saving = true;
        m_saveReads.reset();
        const bool calculated = calculate(false, &failure);
        m_saving = false;
        if (!calculated)
            return t.fail(failure);
        // The list learns of the row after the commit: nothing else is read under the lock.
        const bool posted = r.postHeld();
        m_saveReads.reset();
        if (!posted) {
            conflict = r.lastWriteConflicted();
            return t.fail(r.lastError(), r.lastErrorCode());
        }
        m_savedNumber = r.heldValue(u"Numero"_s).toInt();
        return true;
    });
    if (result.ok()) {
        // Compared with what was written, before the row joins the list.
        m_changed = amountsChange(pending);
        lock.reset();
        r.placeHeld(m_mode.locatesSaved ? Query::Place::Stand : Query::Place::InOrder);
        return Saved::Yes;
    }
    *error = result.error;
    if (conflict)
        return Saved::Conflict;
    if (result.outcome == Transaction::Outcome::ConnectionLost && !r.isEditing()) {
        // The link broke around the commit: look before calling it failed.
        QString lost;
        if (Transaction::reconnect(db, 3000, &lost) && isStored(pending)) {
            m_changed = amountsChange(pending);
            r.placeHeld(m_mode.locatesSaved ? Query::Place::Stand : Query::Place::InOrder);
            return Saved::Yes;
        }
    }
    restorePending(pending, inserting, oldNumero);
    if (error->trimmed().isEmpty()) // every path says why; this is the last guard
        *error = r.lastError().isEmpty() ? u"O recibo não foi gravado."_s : r.lastError();
    return Saved::No;
}

bool ReceiptStore::isStored(const QVariantList &values)
{
    // The row the post wrote: its number and what identifies the receipt.
    Query &r = *m_receipt;
    const auto valueOf = [&](const QString &f) {
        const int i = r.fieldIndex(f);
        return i >= 0 && i < values.size() ? values.at(i) : QVariant();
    };
    Query check(r.database().connectionName());
    check.setSql(u"Select Numero from movimento where Numero = :xnum and Autonomo <=> :xauto and "
                 u"Empresa <=> :xemp and Data <=> :xdata and Bruto <=> :xbruto"_s);
    check.setParam(u"xnum"_s, m_savedNumber);
    check.setParam(u"xauto"_s, valueOf(u"Autonomo"_s));
    check.setParam(u"xemp"_s, valueOf(u"Empresa"_s));
    check.setParam(u"xdata"_s, valueOf(u"Data"_s));
    check.setParam(u"xbruto"_s, valueOf(u"Bruto"_s));
    return check.open() && !check.isEmpty();
}

bool ReceiptStore::restorePending(const QVariantList &values, bool inserting, const QVariant &oldNumero)
{
    Query &r = *m_receipt;
    if (!r.isEditing()) {
        // Written but not committed: the list holds a row the server does not.
        r.refresh();
        if (inserting ? !r.append() : !(r.locate(u"Numero"_s, oldNumero) && r.edit()))
            return false;
        const QStringList fields = r.fieldNames();
        for (int i = 0; i < fields.size() && i < values.size(); ++i)
            r.setValue(fields.at(i), values.at(i));
    }
    return r.setValue(u"Numero"_s, oldNumero);
}
