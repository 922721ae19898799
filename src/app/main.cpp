#include "app/telaprincipal.h"
#include "data/tdm.h"
#include "ui/dialogmessages.h"
#include "ui/messages.h"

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
