#pragma once
// A reader of a PNG picture the program carries. Told the format, the reader
// asks no image plugin: guessing it would load every plugin (and the
// libraries they need) into the program, some milliseconds at its start.

#include <QImageReader>

class PngReader : public QImageReader {
public:
    explicit PngReader(const QString &file) : QImageReader(file, "png") { setAutoDetectImageFormat(false); }
};
