// The receipt window of mode A at an office's size: 1,000,000 receipts over 200
// organizations and 2,000 workers, made on the server. Prints how long the window
// takes to open (and the memory it takes), a field exit's calculation, a save
// through the window (transaction, calculation, number, insert, re-read, list on
// the saved receipt), and two stations saving 500 receipts each at the same time
// against the same and different organizations, with the checks that the numbers
// are unique and gap-free and that each receipt saw the ones numbered before it.
// Needs a server, as the tests do (TOLVERA_TEST_* variables); run it by hand.
#include "core/db/connection.h"
#include "core/db/query.h"
#include "core/db/sqltext.h"
#include "core/db/statementrunner.h"
#include "core/datamodule/tdm.h"
#include "core/receipts/receiptcalculation.h"
#include "core/receipts/receiptstore.h"
#include "gui/controls/dbnumericedit.h"
#include "gui/receipts/telamovimentoautonomo.h"
#include "samplereceipts.h"
#include "scriptedmessages.h"
#include "testdatabase.h"

#include "bestof.h"

#include <QApplication>
#include <QDate>
#include <QToolButton>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <latch>
#include <thread>

#include <mysql.h>
#include <time.h>

using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);

void figure(const QString &what, double ms, const QString &target)
{
    out << qSetFieldWidth(58) << Qt::left << what << qSetFieldWidth(0) << QString::number(ms, 'f', 2) << " ms  (target "
        << target << ")" << Qt::endl;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v.at(v.size() / 2);
}

// One station: its own connection, saving `count` receipts through the store.
QStringList station(const Connection::Target &target, int index, int count, std::latch &start)
{
    QStringList failures;
    const QString name = u"estacao_%1"_s.arg(index);
    {
        QSqlDatabase db = Connection::add(name);
        QString error;
        if (!Connection::open(db, target, &error)) {
            start.count_down();
            return {error};
        }
        const ReceiptMode mode = ReceiptMode::autonomo();
        Query q(name);
        mode.configure(&q);
        q.setCondition(u"A.Numero = -1"_s);
        ReceiptStore store(&q, mode);
        if (!q.open())
            failures << q.lastError();
        start.arrive_and_wait();
        for (int i = 0; i < count && failures.isEmpty(); ++i) {
            // Every other receipt goes to organization 1, the rest spread over all.
            const int empresa = i % 2 == 0 ? 1 : 2 + (i * 7 + index) % 199;
            const bool ok = q.append() && q.setValue(u"Empresa"_s, empresa) && q.setValue(u"Autonomo"_s, 1)
                            && q.setValue(u"Data"_s, QDate(2030, 1, 1 + i % 28))
                            && q.setValue(u"Servico"_s, u"CONSULTORIA"_s) && q.setValue(u"Localidade"_s, u"RECIFE"_s)
                            && q.setValue(u"Bruto"_s, index == 0 ? u"700.00"_s : u"450.00"_s)
                            && q.setValue(u"INSS_Rec"_s, u"0.00"_s) && q.setValue(u"PensaoPaga"_s, u"0.00"_s);
            if (!ok || store.save(&error) != ReceiptStore::Saved::Yes)
                failures << error + q.lastError();
        }
    }
    Connection::remove(name);
    return failures;
}

bool makeData(TestDatabase &db, int receipts)
{
    QElapsedTimer t;
    t.start();
    bool made =
        db.exec(SampleReceipts::workedExampleSql(u"A"_s).replace(u"(2, 'BETA"_s, u"(9999, 'BETA"_s)
                    .replace(u"(2, 'MARIA"_s, u"(9999, 'MARIA"_s))
        && db.exec(u"INSERT INTO empresas (Codigo, Empresa, CNPJ, Localidade, IsentaINSS) "
                   u"SELECT seq, CONCAT('ORGANIZACAO ', LPAD(seq, 4, '0'), ' LTDA'), LPAD(seq, 14, '0'), 'RECIFE', "
                   u"IF(MOD(seq, 5) = 0, 'S', 'F') FROM seq_2_to_200;"
                   u"INSERT INTO autonomos (Codigo, Nome, CPF, Localidade, DESCDependentes) "
                   u"SELECT seq, CONCAT('AUTONOMO ', LPAD(seq, 6, '0')), LPAD(seq, 11, '0'), 'RECIFE - PE', 0 "
                   u"FROM seq_2_to_2000"_s);
    // A hundred thousand at a time: one statement for a million outlasts the
    // connection's read time-out.
    bool filled = made;
    for (int first = 1; filled && first <= receipts; first += 100000)
        filled = db.exec(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, "
                         u"IRPF, ISS, INSS_Rec, INSS, PensaoPaga, Descontos, Adiantamentos, Liquido, INSSEmpresa) "
                         u"SELECT seq, 1 + MOD(seq, 2000), 1 + MOD(seq, 200), DATE '2010-01-01' + INTERVAL (seq DIV 200) DAY, "
                         u"'SERVICO PRESTADO', CONCAT('P', MOD(seq, 50)), 'RECIFE', 1000 + MOD(seq, 1000), 0, 50, 0, 110, "
                         u"0, 0, 0, 840, 200 FROM seq_%1_to_%2"_s.arg(first).arg(qMin(receipts, first + 99999)));
    made = filled && db.exec(u"ANALYZE TABLE movimento, empresas, autonomos"_s);
    if (!made) {
        out << "data: " << db.error() << Qt::endl;
        return false;
    }
    out << receipts << " receipts made on the server in " << t.elapsed() << " ms" << Qt::endl;
    return true;
}

// A million rows just written leave the server flushing them to disk for a while,
// and a commit waits on that disk too. An office saves on a server at rest: wait
// (at most a minute) until a tenth at most of its buffer pool is left unwritten.
void waitForServerAtRest(TestDatabase &db)
{
    const QString dirty = u"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                          u"WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_DIRTY'"_s;
    const qint64 total = db.scalar(u"SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                   u"WHERE VARIABLE_NAME = 'INNODB_BUFFER_POOL_PAGES_TOTAL'"_s)
                             .toLongLong();
    const qint64 atRest = total / 10;
    const qint64 before = db.scalar(dirty).toLongLong();
    QElapsedTimer t;
    t.start();
    qint64 now = before;
    while (now > atRest && t.elapsed() < 60000) {
        QThread::msleep(250);
        now = db.scalar(dirty).toLongLong();
    }
    out << "server at rest after " << t.elapsed() << " ms (" << before << " unwritten pages, now " << now
        << ")" << Qt::endl;
}

TTelaMovimentoAutonomo *openWindow(QApplication &app)
{
    const double before = residentMb();
    QList<double> opens;
    TTelaMovimentoAutonomo *w = nullptr;
    QElapsedTimer t;
    for (int run = 0; run < 3; ++run) {
        delete w;
        t.restart();
        w = new TTelaMovimentoAutonomo;
        w->show();
        app.processEvents();
        opens << t.nsecsElapsed() / 1e6;
    }
    figure(u"open the window (best of 3, first %1 ms)"_s.arg(opens.first(), 0, 'f', 1),
           *std::min_element(opens.begin(), opens.end()), u"< 300 ms"_s);
    out << "    resident memory " << residentMb() << " MB (" << residentMb() - before
        << " MB more than before the window; target < 150 MB)" << Qt::endl;
    return w;
}

// A receipt of organization 1 in a month it already has receipts in.
void measureCalculation(TTelaMovimentoAutonomo *w)
{
    w->BTInclui->click();
    Query *m = w->Movimento;
    m->setValue(u"Empresa"_s, 1);
    m->setValue(u"Data"_s, QDate(2020, 6, 15));
    m->setValue(u"Servico"_s, u"CONSULTORIA"_s);
    m->setValue(u"Localidade"_s, u"RECIFE"_s);
    m->setValue(u"Bruto"_s, u"2800.00"_s);
    ReceiptController *c = w->receipts();
    QList<double> calcs;
    QElapsedTimer t;
    for (int i = 0; i < 200; ++i) {
        t.restart();
        c->grossEntered();
        calcs << t.nsecsElapsed() / 1e6;
    }
    figure(u"a field exit's calculation (median of 200)"_s, median(calcs), u"< 10 ms"_s);
    out << "    best " << *std::min_element(calcs.begin(), calcs.end()) << " ms, worst "
        << *std::max_element(calcs.begin(), calcs.end()) << " ms; month total "
        << m->asString(u"Adiantamentos"_s) << Qt::endl;
    w->BTDesiste->click();
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Requests the window's session has sent the server so far: statements, and the
// prepares and resets of prepared ones, each a round trip of its own.
qint64 requestsSent()
{
    QSqlQuery q(QSqlDatabase::database(TDM::myDbName, false));
    qint64 sum = 0;
    if (q.exec(u"SHOW SESSION STATUS WHERE Variable_name IN ('Questions', 'Com_stmt_prepare', 'Com_stmt_reset')"_s))
        while (q.next())
            sum += q.value(1).toLongLong();
    return sum;
}

// The anchor: a bare client (libmariadb, text statements) sending what a save must
// send, in the same order, for receipts like the window's: the lock, the
// transaction, the one read of the calculation, the insert, the commit, the lock's
// release, and the saved row read through the list's select.
class Anchor
{
public:
    explicit Anchor(const Connection::Target &target) : m_mysql(mysql_init(nullptr))
    {
        const QByteArray host = target.host.toUtf8(), user = target.user.toUtf8(),
                         password = target.password.toUtf8(), database = target.database.toUtf8();
        m_open = mysql_real_connect(m_mysql, host.constData(), user.constData(), password.constData(),
                                    database.constData(), unsigned(target.port), nullptr, 0)
                 && mysql_set_character_set(m_mysql, "utf8mb4") == 0;
    }
    ~Anchor() { mysql_close(m_mysql); }
    Anchor(const Anchor &) = delete;
    Anchor &operator=(const Anchor &) = delete;
    QString error() const { return QString::fromUtf8(mysql_error(m_mysql)); }

    // One save of receipt `i` of the series, numbered after the largest number read.
    bool save(int i, double *ms, int *numero)
    {
        if (!m_open)
            return false;
        const int empresa = 1 + i % 200;
        const QDate date(2020, 6, 1 + i % 28);
        const QDate month(2020, 6, 1);
        QHash<QString, QString> literals;
        QString refused;
        StatementRunner::literals({{u"xautonomo"_s, 1}, {u"xempresa"_s, empresa}, {u"xdia"_s, date},
                                   {u"xinicio"_s, month}, {u"xfim"_s, month.addMonths(1)}, {u"xnum"_s, 0}},
                                  &literals, &refused);
        const QString reads = SqlText::withLiterals(ReceiptStore::readsSql(ReceiptMode::autonomo()), literals, nullptr);
        const QString lock = u"LEFT(CONCAT(DATABASE(), '.', 'movimento.gravacao'), 64)"_s;
        QElapsedTimer t;
        t.start();
        QByteArray largest;
        bool ok = run(u"SELECT GET_LOCK(%1, 1)"_s.arg(lock)) && run(u"BEGIN WORK"_s)
                  && run(reads, u"ULTIMO", &largest);
        const int next = largest.toInt() + 1;
        ok = ok
             && run(u"INSERT INTO movimento (Numero, Autonomo, Empresa, Data, Servico, Projeto, Localidade, Bruto, "
                    u"IRPF, ISS, INSS_Rec, INSS, PensaoPaga, Descontos, Adiantamentos, Liquido, INSSEmpresa) VALUES "
                    u"(%1, 1, %2, DATE'%3', 'CONSULTORIA', NULL, 'RECIFE', '1500.00', '0.00', '75.00', '0.00', "
                    u"'165.00', NULL, NULL, '0.00', '1260.00', '300.00')"_s.arg(next)
                        .arg(empresa)
                        .arg(date.toString(Qt::ISODate)))
             && run(u"COMMIT"_s) && run(u"SELECT RELEASE_LOCK(%1)"_s.arg(lock))
             && run(u"Select A.*, B.Empresa as Nome from movimento as A, empresas as B where (B.Codigo=A.Empresa) "
                    u"AND (`A`.`Numero` <=> %1) ORDER BY `A`.`Data` DESC, `A`.`Numero` DESC LIMIT 1"_s.arg(next));
        *ms = t.nsecsElapsed() / 1e6;
        *numero = next;
        return ok;
    }

private:
    // Runs sql and reads its rows; a `column` named is kept from the first row.
    bool run(const QString &sql, QStringView column = {}, QByteArray *value = nullptr)
    {
        const QByteArray text = sql.toUtf8();
        if (mysql_real_query(m_mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0)
            return false;
        if (MYSQL_RES *res = mysql_store_result(m_mysql)) {
            const unsigned columns = mysql_num_fields(res);
            const MYSQL_FIELD *fields = mysql_fetch_fields(res);
            if (MYSQL_ROW row = mysql_fetch_row(res)) {
                for (unsigned c = 0; value && c < columns; ++c)
                    if (column == QLatin1StringView(fields[c].name) && row[c])
                        *value = row[c];
                while (mysql_fetch_row(res)) {
                }
            }
            mysql_free_result(res);
        }
        return mysql_errno(m_mysql) == 0;
    }

    MYSQL *m_mysql;
    bool m_open = false;
};

// Saves through the window and by the anchor in turn, so that both meet the server
// in the same state.
bool measureSaves(TTelaMovimentoAutonomo *w, ScriptedMessages &boxes, Anchor &anchor)
{
    Query *m = w->Movimento;
    QList<double> saves, cpu, settled, settledCpu, trips, anchored;
    QElapsedTimer t;
    // What reading the counters adds by itself.
    const qint64 first = requestsSent();
    const qint64 reading = requestsSent() - first;
    QSqlQuery largestRead(u"select max(Numero) from movimento"_s, QSqlDatabase::database(TDM::myDbName, false));
    int largest = largestRead.next() ? largestRead.value(0).toInt() : 0;
    for (int i = 0; i < 30; ++i) {
        w->BTInclui->click();
        m->setValue(u"Empresa"_s, 1 + i % 200);
        m->setValue(u"Data"_s, QDate(2020, 6, 1 + i % 28));
        m->setValue(u"Servico"_s, u"CONSULTORIA"_s);
        m->setValue(u"Localidade"_s, u"RECIFE"_s);
        m->setValue(u"Bruto"_s, u"1500.00"_s);
        boxes.answerYes(); // "Confirma a Inclusão/Alteração do Recibo ? "
        boxes.answerNo();  // "Deseja Imprimir o Recibo ? "
        const qint64 sentBefore = requestsSent();
        t.restart();
        const double cpu0 = threadCpuMs();
        w->save();
        saves << t.nsecsElapsed() / 1e6;
        cpu << threadCpuMs() - cpu0;
        trips << double(requestsSent() - sentBefore - reading);
        t.restart();
        const double settleCpu0 = threadCpuMs();
        // What follows the answer: the list reads the saved receipt's neighbours and repaints.
        QApplication::processEvents();
        settled << saves.last() + t.nsecsElapsed() / 1e6;
        settledCpu << cpu.last() + threadCpuMs() - settleCpu0;
        if (m->asInt(u"Numero"_s) != largest + 1) {
            out << "save " << i << " did not land on its receipt: " << boxes.texts().join(u" | "_s) << Qt::endl;
            return false;
        }
        double ms = 0;
        if (!anchor.save(i, &ms, &largest)) {
            out << "anchor: " << anchor.error() << Qt::endl;
            return false;
        }
        anchored << ms;
    }
    figure(u"a save through the window (median of 30)"_s, median(saves), u"<= 4 ms"_s);
    out << "    best " << *std::min_element(saves.begin(), saves.end()) << " ms, worst "
        << *std::max_element(saves.begin(), saves.end()) << " ms; the list stands on receipt "
        << m->asInt(u"Numero"_s) << Qt::endl;
    // The program's own processor time, which other work on the machine does not stretch.
    out << "    processor time of the window's thread: median " << median(cpu) << " ms; requests to the server: "
        << median(trips) << Qt::endl;
    out << "    until the list has its rows around the receipt: median " << median(settled) << " ms ("
        << median(settledCpu) << " ms of processor)" << Qt::endl;
    figure(u"the same statements from a bare client, after each"_s, median(anchored), u"anchor"_s);
    out << "    the window's save is " << QString::number(median(saves) / median(anchored), 'f', 2)
        << " times the anchor" << Qt::endl;
    return true;
}

bool measureStations(TestDatabase &db, int perStation, int first)
{
    std::latch start(2);
    QStringList failures[2];
    QElapsedTimer t;
    t.start();
    std::thread a([&] { failures[0] = station(db.target(), 0, perStation, start); });
    std::thread b([&] { failures[1] = station(db.target(), 1, perStation, start); });
    a.join();
    b.join();
    const double elapsed = t.nsecsElapsed() / 1e6;
    if (!failures[0].isEmpty() || !failures[1].isEmpty()) {
        out << "stations failed: " << (failures[0] + failures[1]).join(u"; "_s) << Qt::endl;
        return false;
    }
    figure(u"2 stations x %1 saves at once, wall time"_s.arg(perStation), elapsed, u"-"_s);
    out << "    " << QString::number(2 * perStation / (elapsed / 1000), 'f', 0) << " saves a second; "
        << elapsed / (2 * perStation) << " ms a save" << Qt::endl;
    const QString numbers = db.scalar(u"select concat(count(*), ' receipts, ', count(distinct Numero), "
                                      u"' numbers, from ', min(Numero), ' to ', max(Numero)) from movimento "
                                      u"where Numero >= %1"_s.arg(first))
                                .toString();
    out << "    " << numbers << Qt::endl;
    return true;
}

// Replays the saves in number order: every receipt's amounts must be those of a
// save that saw all receipts of its organization and month numbered before it.
bool replayMatches(TestDatabase &db, int first)
{
    Query params(db.connectionName());
    params.setSql(u"Select * from parametros"_s);
    params.open();
    ReceiptCalculation::Input in;
    in.parameters = ReceiptCalculation::Parameters::fromValues([&](const QString &col) { return params.value(col); });
    in.DESCDependentes = Decimal::fromInt(1);
    QHash<QString, ReceiptCalculation::Input> month;
    Query stored(db.connectionName());
    stored.setSql(u"Select * from movimento where Numero >= :xfirst order by Numero"_s);
    stored.setParam(u"xfirst"_s, first);
    stored.setPageSize(0);
    stored.open();
    int wrong = 0, checked = 0, withOthers = 0;
    for (int row = 0; row < stored.recordCount(); ++row) {
        const auto money = [&](const char *f) { return Money::fromVariant(stored.value(row, QString::fromLatin1(f))); };
        const QString key = stored.value(row, u"Empresa"_s).toString() + u'/'
                            + stored.value(row, u"Data"_s).toDate().toString(u"yyyyMM"_s);
        ReceiptCalculation::Input &t2 = month[key];
        in.Bruto = money("Bruto");
        in.IsentaINSS = stored.value(row, u"Empresa"_s).toInt() % 5 == 0 ? u"S"_s : u"F"_s;
        in.TBruto = t2.TBruto;
        in.TIRPF = t2.TIRPF;
        in.TINSS = t2.TINSS;
        const ReceiptCalculation::Result expected = ReceiptCalculation::calculate(in);
        const ReceiptCalculation::Result got{money("ISS"), money("Adiantamentos"), money("INSS"), money("IRPF"),
                                             money("Liquido")};
        ++checked;
        if (!(got == expected))
            ++wrong;
        if (!t2.TBruto.isZero())
            ++withOthers;
        t2.TBruto += in.Bruto;
        t2.TIRPF += expected.IRPF;
        t2.TINSS += expected.INSS;
    }
    out << "    month totals as if saved one after the other: " << checked - wrong << " of " << checked
        << " receipts (" << withOthers << " over earlier receipts of their month)" << Qt::endl;
    return wrong == 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int receipts = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 1000000;
    const int perStation = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 500;

    TestDatabase db(TDM::myDbName);
    if (!db.isReady()) {
        out << "database: " << db.error() << Qt::endl;
        return 1;
    }
    if (!makeData(db, receipts))
        return 1;
    waitForServerAtRest(db);
    ScriptedMessages boxes;
    TTelaMovimentoAutonomo *w = openWindow(app);
    measureCalculation(w);
    Anchor anchor(db.target());
    const bool saved = measureSaves(w, boxes, anchor);
    delete w;
    if (!saved)
        return 1;
    const int first = db.scalar(u"select max(Numero) from movimento"_s).toInt() + 1;
    if (!measureStations(db, perStation, first))
        return 1;
    return replayMatches(db, first) ? 0 : 1;
}
