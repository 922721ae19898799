// Saves organizations through the register window and receipts through the
// receipt store while a server of its own is killed and started again, about 60
// times, and prints what the user would have met: saves acknowledged with another
// record left current, boxes whose first words are the driver's English, lists left
// closed after the link came back, and failed receipt saves without a reason.
// Needs the server programs the tests use; run it by hand:
//   build/bench/bench_serverkills [kills]
#include "core/datamodule/tdm.h"
#include "core/db/connectionmonitor.h"
#include "core/db/query.h"
#include "core/messages.h"
#include "core/receipts/receiptmode.h"
#include "core/receipts/receiptstore.h"
#include "gui/registers/telaempresas.h"
#include "throwawayserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

// Every question answered Yes; every box kept.
class Boxes : public Messages
{
public:
    QStringList errors;
    void error(const QString &text) override { errors << text; }
    void information(const QString &) override {}
    void message(const QString &) override {}
    bool confirm(const QString &) override { return true; }
    std::optional<QString> input(const QString &, const QString &, const QString &value, bool) override { return value; }
    QString openFile(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString chooseFolder(const QString &, const QString &) override { return {}; }
};

bool driverEnglish(const QString &box)
{
    static const QRegularExpression english(
        u"^(MySQL|Lost connection|Can't|Server|QMYSQL|Unable|Table|Deadlock|Lock wait|Commands|Unknown|Got)"_s);
    return english.match(box).hasMatch();
}

void waitFor(QApplication &app, const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        app.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

struct Figures
{
    int saves = 0, acknowledged = 0, receiptSaves = 0, receiptFailures = 0, receiptsWithoutReason = 0;
    int englishBoxes = 0, boxes = 0, listsLeftClosed = 0;
    QHash<QString, QVariant> shown; // organization name -> code current after its acknowledged save
};

void saveOrganization(TTelaEmpresas &w, Boxes &boxes, int n, Figures &f)
{
    if (w.Empresas->isEditing())
        w.abandon();
    if (!w.Empresas->isOpen())
        return;
    const QString name = u"ORGANIZACAO %1"_s.arg(n, 6, 10, QChar(u'0'));
    boxes.errors.clear();
    w.include();
    w.Empresas->setValue(u"CNPJ"_s, u"11222333000181"_s);
    w.Empresas->setValue(u"Empresa"_s, name);
    w.save();
    ++f.saves;
    f.boxes += int(boxes.errors.size());
    for (const QString &b : std::as_const(boxes.errors))
        f.englishBoxes += driverEnglish(b) ? 1 : 0;
    if (boxes.errors.isEmpty() && !w.Empresas->isEditing()) {
        ++f.acknowledged;
        f.shown.insert(name, w.Empresas->value(u"Codigo"_s));
    }
}

void saveReceipt(Query &receipt, ReceiptStore &store, Figures &f)
{
    if (!receipt.isOpen() && !receipt.open())
        return;
    if (!receipt.isEditing() && !receipt.append())
        return;
    receipt.setValue(u"Data"_s, QDate(2026, 3, 10));
    receipt.setValue(u"Empresa"_s, 1);
    receipt.setValue(u"Autonomo"_s, 1);
    receipt.setValue(u"Bruto"_s, u"1000.00"_s);
    QString error;
    ++f.receiptSaves;
    if (store.save(&error) == ReceiptStore::Saved::Yes)
        return;
    ++f.receiptFailures;
    if (error.trimmed().isEmpty())
        ++f.receiptsWithoutReason;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int wanted = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 60;
    QTemporaryDir dir;
    qputenv("TOLVERA_SETTINGS", dir.filePath(u"settings.ini"_s).toUtf8());
    ThrowawayServer server;
    if (!server.isReady() || !server.writeSettings()
        || !server.admin(u"INSERT INTO RPA.empresas (Codigo, Empresa) VALUES (1, 'PAGADORA');"
                         "INSERT INTO RPA.autonomos (Codigo, Nome) VALUES (1, 'TRABALHADOR');"_s)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    Boxes boxes;
    Messages::install(&boxes);
    TDM dm;
    if (const QString e = dm.open(); !e.isEmpty()) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e));
        return 1;
    }
    dm.monitor()->setPeriod(std::chrono::milliseconds(250));
    TTelaEmpresas w;
    w.show();
    app.processEvents();
    Query receipt(TDM::myDbName);
    const ReceiptMode mode = ReceiptMode::multi();
    mode.configure(&receipt);
    ReceiptStore store(&receipt, mode);

    std::atomic_int kills = 0;
    std::atomic_bool stop = false;
    std::thread killer([&] {
        while (!stop && kills < wanted) {
            QThread::msleep(300 + QRandomGenerator::global()->bounded(900));
            if (!server.kill())
                continue;
            QThread::msleep(100);
            server.start();
            ++kills;
        }
    });

    Figures f;
    int n = 0;
    int seenKills = 0;
    while (kills < wanted) {
        if (!dm.isConnected()) {
            waitFor(app, [&] { return dm.isConnected(); }, 10000);
            continue;
        }
        if (kills != seenKills) {
            // The link is back after a kill: a list it closed must open by itself.
            seenKills = kills;
            waitFor(app, [&] { return w.Empresas->isOpen(); }, 3000);
            if (!w.Empresas->isOpen()) {
                ++f.listsLeftClosed;
                w.Empresas->open();
            }
        }
        saveOrganization(w, boxes, ++n, f);
        saveReceipt(receipt, store, f);
        app.processEvents();
    }
    stop = true;
    killer.join();
    waitFor(app, [&] { return dm.isConnected(); }, 15000);

    int wrong = 0;
    QSqlQuery q(dm.MyDB());
    QHash<QString, QVariant> stored;
    if (q.exec(u"SELECT Empresa, Codigo FROM empresas"_s))
        while (q.next())
            stored.insert(q.value(0).toString(), q.value(1));
    for (auto it = f.shown.cbegin(); it != f.shown.cend(); ++it)
        if (!stored.contains(it.key()) || it.value().toInt() != stored.value(it.key()).toInt())
            ++wrong;
    std::printf("kills: %d\n", int(kills));
    std::printf("organization saves: %d, acknowledged: %d, another record current after the save: %d\n", f.saves,
                f.acknowledged, wrong);
    std::printf("boxes: %d, of them opening with the driver's English: %d\n", f.boxes, f.englishBoxes);
    std::printf("lists still closed 3 s after the link came back: %d\n", f.listsLeftClosed);
    std::printf("receipt saves: %d, failed: %d, failed without a reason: %d\n", f.receiptSaves, f.receiptFailures,
                f.receiptsWithoutReason);
    Messages::install(nullptr);
    return 0;
}
