/*
 * Converts between stored pictures and QImage through Qt's codecs, with one lookup naming the
 * format for both directions; a kind it does not know displays as a null image yet passes the
 * decode check.
 */
#include "PictureImages.h"

#include <QBuffer>

namespace {

const char *qtFormat(const QByteArray &kind)
{
    if (kind == "BMP") return "BMP";
    if (kind == "ICO") return "ICO";
    if (kind == "JPG") return "JPG";
    if (kind == "GIF") return "GIF";
    if (kind == "PNG") return "PNG";
    return nullptr; // EMF: kept as it is, Qt has no metafile reader
}

} // namespace

QImage pictureImage(const TGPicture &picture)
{
    const char *format = qtFormat(picture.kind);
    return format ? QImage::fromData(picture.data, format) : QImage();
}

TGPicture pictureFromImage(const QImage &image, const QByteArray &kind)
{
    TGPicture picture{kind, {}};
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    const char *format = qtFormat(kind);
    // An unknown kind or a failed save gives a default picture, never partly written data.
    if (!format || !image.save(&buffer, format))
        return {};
    return picture;
}

bool pictureDecodes(const TGPicture &picture)
{
    const char *format = qtFormat(picture.kind);
    return !format || !QImage::fromData(picture.data, format).isNull();
}
