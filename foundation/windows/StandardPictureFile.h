#pragma once
// The common style's pictures decoded when the program is built: one file of
// their pixels, as QImageReader gave them, in the program's resources. Its
// words are 32 bits wide, in the machine's order (the file is made where it
// is used), each picture starting on a word:
//
//   magic, count, then per picture: name length, name (padded to a word),
//   format, width, height, bytes per line, colours, the colours, the lines

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <vector>

struct TStandardPicture {
    QString name; // "file-16": the picture's file name without ".png"
    QImage image;
};

// The common style's file of a picture.
QString standardPictureFile(const QString &name);

QByteArray standardPicturesFile(const std::vector<TStandardPicture> &pictures);
// The picture of that name in such a file, or none.
QImage findStandardPicture(QByteArrayView file, QLatin1StringView name);
// Every picture of the file, or none where it is not such a file.
std::vector<TStandardPicture> readStandardPictures(QByteArrayView file);
