// Paints the program's pictures with large type, each into a file of raw
// pixels of its own (RawPictureFile.h) named after it, for the program's
// resources: render_pictures <folder>. Each file is written whole or not at
// all, so that a broken build never leaves half of one.

#include "PictureDrawing.h"
#include "RawPictureFile.h"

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
    for (const TPrerenderedPicture &picture : prerenderedPictures()) {
        const QString name = QLatin1String(picture.name);
        QSaveFile file(folder.filePath(name + QStringLiteral(".bin")));
        if (!file.open(QIODevice::WriteOnly) || file.write(rawPicturesFile({{name, picture.draw()}})) < 0
            || !file.commit()) {
            std::fprintf(stderr, "render_pictures: cannot write %s: %s\n", qPrintable(file.fileName()),
                         qPrintable(file.errorString()));
            return 1;
        }
    }
    return 0;
}
