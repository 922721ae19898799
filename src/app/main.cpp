#include "gui/shell/telaprincipal.h"
#include "core/db/tdm.h"
#include "gui/shell/dialogmessages.h"
#include "core/messages.h"

#include <QApplication>
#include <QScreen>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TOLVERA"));
    DialogMessages dialogs;
    Messages::install(&dialogs);

    TDM dm;
    const QString error = dm.DataModuleCreate();
    if (!error.isEmpty())
        messages().error(error);

    TTelaPrincipal main(&dm);
    // Without a window manager "maximised" means nothing; fill the screen anyway.
    if (const QScreen *screen = main.screen())
        main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    const int rc = app.exec();
    Messages::install(nullptr);
    return rc;
}
