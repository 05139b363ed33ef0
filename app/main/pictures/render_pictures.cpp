// Paints the program's pictures with large type into one file of raw pixels
// (RawPictureFile.h), for the program's resources: render_pictures <file>.
// The file is written whole or not at all, so that a broken build never
// leaves half of it.

#include "PictureDrawing.h"
#include "RawPictureFile.h"

#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_pictures <file>\n");
        return 2;
    }
    std::vector<TRawPicture> pictures;
    for (const TPrerenderedPicture &picture : prerenderedPictures())
        pictures.push_back({QLatin1String(picture.name), picture.draw()});
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(rawPicturesFile(pictures)) < 0 || !file.commit()) {
        std::fprintf(stderr, "render_pictures: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
