// Opens the organizations register on a server that has just stopped answering
// (SIGSTOP), before the connection monitor has noticed, and prints the longest
// time the event loop stood still: how long the window froze for the user.
// Needs the server programs the tests use; run it by hand:
//   build/bench/bench_frozenwindow
#include "core/datamodule/tdm.h"
#include "core/settings/settingsstore.h"
#include "gui/shell/backgroundmdiarea.h"
#include "gui/shell/telaprincipal.h"
#include "eventloopgap.h"
#include "scriptedmessages.h"
#include "throwawayserver.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

bool waitFor(QApplication &app, const std::function<bool()> &done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        app.processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("TOLVERA_SETTINGS", dir.filePath(u"settings.ini"_s).toUtf8());
    ThrowawayServer server;
    if (!server.isReady() || !server.writeSettings()
        || !SettingsStore::write(u"DB"_s, u"CheckTimeout"_s, u"1"_s)) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    ScriptedMessages boxes;
    TDM dm;
    if (const QString e = dm.open(); !e.isEmpty()) {
        std::fprintf(stderr, "open: %s\n", qPrintable(e));
        return 1;
    }
    TTelaPrincipal main(&dm);
    main.resize(1024, 768);
    main.show();
    const auto menus = [&] { return main.MenuPrincipal->menuAction()->isEnabled(); };
    if (!waitFor(app, menus, 5000)) {
        std::fprintf(stderr, "the menus never came on\n");
        return 1;
    }

    EventLoopGap gap;
    server.freeze();
    QTimer::singleShot(0, main.NovoInventrio1, &QAction::trigger);
    const bool opened = waitFor(app, [&] { return main.mdiArea()->activeSubWindow() && !menus(); }, 90000);
    const qint64 at = gap.elapsed();
    waitFor(app, [&] { return gap.lastBeat() > at; }, 5000);
    std::printf("window %s after %lld ms; longest event-loop gap: %lld ms; boxes: %d\n",
                opened ? "opened, menus off," : "not settled", at, gap.longest(), int(boxes.texts().size()));
    for (const QString &b : boxes.texts())
        std::printf("  box: %s\n", qPrintable(QString(b).replace(u'\r', u' ')));
    server.thaw();
    return 0;
}
