// Writes the program's icon as PNG files for the desktop's icon theme:
//   tolvera_icons FOLDER  ->  FOLDER/NxN/apps/tolvera.png for every size desktops use
#include "core/report/artwork.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Painting needs fonts, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        fprintf(stderr, "uso: tolvera_icons PASTA\n");
        return 2;
    }
    const QString top = QString::fromLocal8Bit(argv[1]);
    for (int size : Artwork::iconSizes()) {
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(top).arg(size);
        const QString file = folder + QStringLiteral("/tolvera.png");
        if (!QDir().mkpath(folder) || !Artwork::icon(size).save(file, "PNG")) {
            fprintf(stderr, "não foi possível gravar %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
