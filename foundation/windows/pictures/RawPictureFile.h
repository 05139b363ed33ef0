#pragma once
// Pictures as raw pixels, several in one file, for pictures the program makes
// or decodes when it is built and reads from its resources without decoding
// (a PNG decoder spends milliseconds on a few hundred thousand pixels). The
// pixels are kept as QImage gave them. The file's words are 32 bits wide, in
// the machine's order (the file is made where it is used), each picture
// starting on a word:
//
//   magic, count, then per picture: name length, name (padded to a word),
//   format, width, height, bytes per line, colours, the colours, the lines

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

#include <vector>

struct TRawPicture {
    QString name;
    QImage image;
};

QByteArray rawPicturesFile(const std::vector<TRawPicture> &pictures);
// The picture of that name in such a file, or none.
QImage findRawPicture(QByteArrayView file, QLatin1StringView name);
// Every picture of the file, or none where it is not such a file.
std::vector<TRawPicture> readRawPictures(QByteArrayView file);
