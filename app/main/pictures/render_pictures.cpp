// Paints the program's pictures with large type into PNG files of a folder,
// for the program's resources: render_pictures <folder>. A file is written
// whole or not at all, so that a broken build never leaves half a picture.

#include "PictureDrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_pictures <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "render_pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    for (const TPrerenderedPicture &picture : prerenderedPictures()) {
        QSaveFile file(folder.filePath(QLatin1String(picture.fileName)));
        if (!file.open(QIODevice::WriteOnly) || !picture.draw().save(&file, "PNG") || !file.commit()) {
            std::fprintf(stderr, "render_pictures: cannot write %s: %s\n", picture.fileName,
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
