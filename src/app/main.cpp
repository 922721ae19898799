#include "gui/shell/telaprincipal.h"
#include "core/commands/commandline.h"
#include "core/access/accesscontrol.h"
#include "core/datamodule/tdm.h"
#include "gui/shell/dialogmessages.h"
#include "core/messages.h"
#include "core/report/artwork.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

namespace {

// A command shows no window, so it needs no display: the offscreen platform
// gives it fonts for the PDFs on a machine without one.
int runCommand(int argc, char **argv)
{
    // Standard error carries the command's one line; Qt's own notes (a missing
    // runtime folder and the like) would only bury it.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtFatalMsg)
            fprintf(stderr, "%s\n", qPrintable(text));
    });
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("TOLVERA"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return CommandLine(out, err).run(QGuiApplication::arguments());
}

// The launcher could not get the database ready; from a desktop menu nobody reads
// its error stream, so the reason gets a window of its own.
int showStartFailure(int argc, char **argv, const QString &text)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TOLVERA"));
    QApplication::setWindowIcon(Artwork::trayIcon());
    DialogMessages dialogs;
    Messages::install(&dialogs);
    messages().error(text);
    Messages::install(nullptr);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Dates, numbers and Qt's own texts in Portuguese also where the system's
    // locale is C or another language.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.size() == 3 && arguments.at(1) == QStringLiteral("--erro-de-inicio"))
        return showStartFailure(argc, argv, arguments.at(2));
    if (CommandLine::wantsCommand(arguments))
        return runCommand(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TOLVERA"));
    QApplication::setWindowIcon(Artwork::trayIcon());
    // Ties the windows to the desktop entry (its name and icon in the task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvera"));
    // Qt's own dialogs (files, printing, the edit menus) speak Portuguese too.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    DialogMessages dialogs;
    Messages::install(&dialogs);

    TDM dm;
    const QString error = dm.open();
    if (!error.isEmpty())
        messages().error(error);

    // A refused login or confirmation ends the program: no window stays up.
    AccessControl::setEndProgram([] {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->hide();
        QCoreApplication::exit(1);
    });

    TTelaPrincipal main(&dm);
    if (main.accessDenied())
        return 1;
    // Without a window manager "maximised" means nothing; fill the screen anyway.
    if (const QScreen *screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    const int rc = app.exec();
    Messages::install(nullptr);
    return rc;
}
