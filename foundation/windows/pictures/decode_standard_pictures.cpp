// Decodes some of the common style's PNG pictures into one file of raw
// pixels, for the program's resources (StandardIcons.cpp reads them from
// there without decoding):
//
//   decode_standard_pictures <file> <name-width>...
//
// The file is written whole or not at all, so that a broken build never
// leaves half of it.

#include "PngReader.h"
#include "RawPictureFile.h"
#include "StandardPictures.h"

#include <QApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv)
{
    // Qt's own pictures are resources of its widgets library.
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: decode_standard_pictures <file> <name-width>...\n");
        return 2;
    }
    std::vector<TRawPicture> pictures;
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLatin1(argv[i]);
        const QImage image = PngReader(standardPictureFile(name)).read();
        if (image.isNull()) {
            std::fprintf(stderr, "decode_standard_pictures: Qt has no picture %s\n", argv[i]);
            return 1;
        }
        pictures.push_back({name, image});
    }
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(rawPicturesFile(pictures)) < 0 || !file.commit()) {
        std::fprintf(stderr, "decode_standard_pictures: cannot write %s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
