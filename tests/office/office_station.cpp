// One station of the office test, on the settings that `tolvera --estacao` wrote
// (TOLVERA_SETTINGS) and through the program's own classes:
//   office_station salvar N BRUTO SINAL
//       opens the connection as the program does, reads the worker's register,
//       waits until the FIFO SINAL is opened for writing (both stations start
//       together), then saves N receipts of worker 1 and organization 1 in March
//       2031 (mode M: the month of that worker and that organization).
//   office_station conferir TOTAL
//       the month's receipts: TOTAL of them, numbered 1..TOTAL without a gap, each
//       with the amounts of a save that saw every receipt numbered before it.
// Prints key=value lines; exits non-zero with the reason on the error stream.
#include "core/db/connection.h"
#include "core/db/connectionsettings.h"
#include "core/db/query.h"
#include "core/money/decimal.h"
#include "core/money/money.h"
#include "core/receipts/receiptcalculation.h"
#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptstore.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

using namespace Qt::StringLiterals;

namespace {

const QString kConnection = u"estacao"_s;
const QDate kMonth(2031, 3, 1);

QTextStream out(stdout);
QTextStream err(stderr);

int failed(const QString &why)
{
    err << why << Qt::endl;
    return 1;
}

bool connect(QString *error)
{
    QString settingsError;
    const Connection::Target target = ConnectionSettings::readTarget(&settingsError);
    if (!settingsError.isEmpty()) {
        *error = settingsError;
        return false;
    }
    QSqlDatabase db = Connection::add(kConnection);
    if (!Connection::open(db, target, error))
        return false;
    QSqlQuery q(db);
    if (!q.exec(u"SHOW SESSION STATUS LIKE 'Ssl_cipher'"_s) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    out << "tls=" << q.value(1).toString() << Qt::endl;
    return true;
}

int save(int count, const QString &bruto, const QString &signal)
{
    QString error;
    if (!connect(&error))
        return failed(error);
    // What a receipt window reads of its worker: the CPF travels too.
    const QVariant cpf = ReceiptStore::workerValue(kConnection, 1, u"CPF"_s, &error);
    if (!error.isEmpty())
        return failed(error);
    out << "cpf=" << cpf.toString() << Qt::endl;

    const ReceiptMode mode = ReceiptMode::multi();
    Query q(kConnection);
    mode.configure(&q);
    q.setCondition(u"A.Numero = -1"_s);
    ReceiptStore store(&q, mode);
    if (!q.open())
        return failed(q.lastError());
    {
        QFile start(signal); // opening blocks until the test opens it for writing
        if (!start.open(QIODevice::ReadOnly))
            return failed(u"sinal %1: %2"_s.arg(signal, start.errorString()));
    }
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < count; ++i) {
        const bool filled = q.append() && q.setValue(u"Empresa"_s, 1) && q.setValue(u"Autonomo"_s, 1)
                            && q.setValue(u"Data"_s, kMonth.addDays(i % 28))
                            && q.setValue(u"Servico"_s, u"AULAS DE VIOLAO"_s)
                            && q.setValue(u"Localidade"_s, u"SAO PAULO"_s) && q.setValue(u"Bruto"_s, bruto)
                            && q.setValue(u"INSS_Rec"_s, u"0.00"_s) && q.setValue(u"PensaoPaga"_s, u"0.00"_s);
        if (!filled)
            return failed(q.lastError());
        if (store.save(&error) != ReceiptStore::Saved::Yes)
            return failed(u"recibo %1: %2 %3"_s.arg(i + 1).arg(error, q.lastError()));
    }
    out << "recibos=" << count << Qt::endl << "ms=" << clock.elapsed() << Qt::endl;
    return 0;
}

// The calculation's fixed inputs, as a save reads them.
bool fixedInputs(ReceiptCalculation::Input *in, QString *error)
{
    Query parametros(kConnection);
    parametros.setSql(u"Select * from parametros order by Registro limit 1"_s);
    if (!parametros.open()) {
        *error = parametros.lastError();
        return false;
    }
    in->parameters =
        ReceiptCalculation::Parameters::fromValues([&](const QString &column) { return parametros.value(column); });
    in->ISSNumero = ReceiptStore::workerValue(kConnection, 1, u"ISSNumero"_s, error).toString();
    in->DESCDependentes =
        Decimal::fromVariant(ReceiptStore::workerValue(kConnection, 1, u"DESCDependentes"_s, error)).value_or(Decimal());
    in->IsentaINSS = ReceiptStore::organizationValue(kConnection, 1, u"IsentaINSS"_s, error).toString();
    return error->isEmpty();
}

int check(int total)
{
    QString error;
    if (!connect(&error))
        return failed(error);
    ReceiptCalculation::Input in;
    if (!fixedInputs(&in, &error))
        return failed(error);
    QSqlQuery q(QSqlDatabase::database(kConnection, false));
    q.prepare(u"SELECT Numero, Bruto, INSS_Rec, PensaoPaga, ISS, Adiantamentos, INSS, IRPF, Liquido "
              u"FROM movimento WHERE Data >= :inicio AND Data < :fim ORDER BY Numero"_s);
    q.bindValue(u":inicio"_s, kMonth);
    q.bindValue(u":fim"_s, kMonth.addMonths(1));
    if (!q.exec())
        return failed(q.lastError().text());

    int count = 0, wrong = 0, switches = 0;
    QString lastBruto;
    ReceiptCalculation::Result sums;
    for (; q.next(); ++count) {
        if (q.value(0).toInt() != count + 1)
            return failed(u"o recibo %1 veio no lugar do número %2"_s.arg(q.value(0).toInt()).arg(count + 1));
        const auto money = [&](int column) { return Money::fromVariant(q.value(column)); };
        in.Bruto = money(1);
        in.INSS_Rec = money(2);
        in.PensaoPaga = money(3);
        const ReceiptCalculation::Result expected = ReceiptCalculation::calculate(in);
        const ReceiptCalculation::Result got{money(4), money(5), money(6), money(7), money(8)};
        if (!(got == expected)) {
            ++wrong;
            err << "recibo " << count + 1 << ": gravado " << got.Liquido.toDecimalText() << ", repetido "
                << expected.Liquido.toDecimalText() << Qt::endl;
        }
        if (!lastBruto.isEmpty() && lastBruto != in.Bruto.toDecimalText())
            ++switches;
        lastBruto = in.Bruto.toDecimalText();
        in.TBruto += in.Bruto;
        in.TIRPF += expected.IRPF;
        in.TINSS += expected.INSS;
        in.TPensao = qMax(in.TPensao, in.PensaoPaga);
        sums.INSS += got.INSS;
        sums.IRPF += got.IRPF;
        sums.Liquido += got.Liquido;
    }
    out << "recibos=" << count << Qt::endl
        << "alternancias=" << switches << Qt::endl
        << "totais=bruto " << in.TBruto.toDecimalText() << ", INSS " << sums.INSS.toDecimalText() << ", IRRF "
        << sums.IRPF.toDecimalText() << ", liquido " << sums.Liquido.toDecimalText() << Qt::endl;
    if (count != total)
        return failed(u"%1 recibos no mês, esperados %2"_s.arg(count).arg(total));
    if (wrong > 0)
        return failed(u"%1 recibos com valores diferentes dos gravados um depois do outro"_s.arg(wrong));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int status = 2;
    if (args.size() == 5 && args.at(1) == u"salvar")
        status = save(args.at(2).toInt(), args.at(3), args.at(4));
    else if (args.size() == 3 && args.at(1) == u"conferir")
        status = check(args.at(2).toInt());
    else
        err << "uso: office_station salvar N BRUTO SINAL | conferir TOTAL" << Qt::endl;
    Connection::remove(kConnection);
    return status;
}
