/*
 * Packs named pictures into one byte block and reads them back. The block is a row of 32-bit words
 * in the machine's byte order: a mark and a count, then for each picture its name, five words of
 * layout, colour table and pixels, with name and pixels padded to whole words. Both readers go
 * through walk, which checks the lengths and hands out pictures that are copied only on request,
 * so writer and walk must change together.
 */
#include "RawPictureFile.h"

#include <cstring>
#include <functional>

namespace {

constexpr quint32 kMagic = 0x4b565850; // "KVXP"

void putWord(QByteArray &out, qint64 value)
{
    const quint32 word = quint32(value);
    out.append(reinterpret_cast<const char *>(&word), sizeof word);
}

void padToWord(QByteArray &out)
{
    // Counts from the start of the block, which works because every entry begins on a word
    // boundary.
    while (out.size() % 4)
        out.append('\0');
}

// A picture of the file, made (copied out of it) when asked for.
using ImageOf = std::function<QImage()>;

// Walks the pictures of a file, handing each one's name and picture to
// `visit` until it returns false. False where the file is not whole.
bool walk(QByteArrayView file, const std::function<bool(QLatin1StringView, const ImageOf &)> &visit)
{
    qsizetype at = 0;
    auto word = [&](quint32 &value) {
        // At the end of the data it answers false and leaves the position alone.
        if (file.size() - at < 4)
            return false;
        std::memcpy(&value, file.data() + at, 4);
        at += 4;
        return true;
    };
    quint32 magic = 0, count = 0;
    if (!word(magic) || magic != kMagic || !word(count))
        return false;
    for (quint32 n = 0; n < count; ++n) {
        quint32 nameLength = 0, format = 0, width = 0, height = 0, bytesPerLine = 0, colours = 0;
        if (!word(nameLength) || file.size() - at < qsizetype(nameLength))
            return false;
        const QLatin1StringView name(file.data() + at, qsizetype(nameLength));
        // Skips the padding too: a name of 5 bytes takes up 8. Should this step past the end, the
        // next word() fails, as the remainder is then negative.
        at += (qsizetype(nameLength) + 3) / 4 * 4;
        if (!word(format) || !word(width) || !word(height) || !word(bytesPerLine) || !word(colours))
            return false;
        const qsizetype colourBytes = qsizetype(colours) * 4, bitBytes = qsizetype(bytesPerLine) * qsizetype(height);
        const qsizetype paddedBits = (bitBytes + 3) / 4 * 4;
        if (format <= QImage::Format_Invalid || format >= QImage::NImageFormats || colours > 256
            || file.size() - at < colourBytes + paddedBits)
            return false;
        const char *colourData = file.data() + at;
        const char *bits = colourData + colourBytes;
        at += colourBytes + paddedBits;
        // Holds pointers into the file's bytes, so it must be called while those are alive; the
        // picture it returns has its own copy.
        const auto image = [=] {
            QImage picture{int(width), int(height), QImage::Format(format)};
            // The pixels are copied in one go, which needs the same line length in both. If QImage
            // chooses another, the result is a null picture.
            if (picture.isNull() || picture.bytesPerLine() != qsizetype(bytesPerLine))
                return QImage();
            if (colours > 0) {
                QList<QRgb> table(static_cast<qsizetype>(colours));
                std::memcpy(table.data(), colourData, size_t(colourBytes));
                picture.setColorTable(table);
            }
            std::memcpy(picture.bits(), bits, size_t(bitBytes));
            return picture;
        };
        // A visitor that stops early gets true, and the rest of the file is not looked at.
        if (!visit(name, image))
            return true;
    }
    // Bytes left over after the last picture also count as damage.
    return at == file.size();
}

} // namespace

QByteArray rawPicturesFile(const std::vector<TRawPicture> &pictures)
{
    QByteArray out;
    putWord(out, kMagic);
    putWord(out, qint64(pictures.size()));
    for (const TRawPicture &p : pictures) {
        const QByteArray name = p.name.toLatin1();
        // A null picture must not be passed in: its format is Format_Invalid, at which walk gives
        // up on the file.
        const QImage &i = p.image;
        putWord(out, name.size());
        out.append(name);
        padToWord(out);
        for (const qint64 value : {qint64(i.format()), qint64(i.width()), qint64(i.height()),
                                   qint64(i.bytesPerLine()), qint64(i.colorTable().size())})
            putWord(out, value);
        for (const QRgb colour : i.colorTable())
            putWord(out, colour);
        out.append(reinterpret_cast<const char *>(i.constBits()), i.sizeInBytes());
        padToWord(out);
    }
    return out;
}

QImage findRawPicture(QByteArrayView file, QLatin1StringView name)
{
    QImage found;
    // Pictures passed over are not copied. The first of equal names wins, and a name not found
    // gives a null picture.
    walk(file, [&](QLatin1StringView each, const ImageOf &image) {
        if (each != name)
            return true;
        found = image();
        return false;
    });
    return found;
}

std::vector<TRawPicture> readRawPictures(QByteArrayView file)
{
    std::vector<TRawPicture> pictures;
    const bool whole = walk(file, [&](QLatin1StringView name, const ImageOf &image) {
        pictures.push_back({QString(name), image()});
        return !pictures.back().image.isNull();
    });
    // All or nothing. Stopping at a null picture makes walk answer true, so the last picture is
    // checked here as well.
    return whole && (pictures.empty() || !pictures.back().image.isNull()) ? pictures : std::vector<TRawPicture>{};
}
