/*
 * Packs a graphic into one byte string, a three-letter kind followed by its file bytes, and
 * unpacks it again for a configuration container. Both readers go through one checking routine,
 * which differs only in the kinds it admits and the method named in its errors. Writing checks the
 * kind alone, while reading also tries to decode the data.
 */
#include "TGContainerPicture.h"

#include "AnsiCodePage.h"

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

bool isKnownKind(const QByteArray &kind, bool olderForm)
{
    static const QByteArray all[] = {"BMP", "ICO", "EMF", "JPG", "GIF", "PNG"};
    const int count = olderForm ? 4 : 6; // the older form knew no GIF or PNG
    return std::find(all, all + count, kind) != all + count;
}

[[noreturn]] void fail(const char *method, const QString &reason)
{
    throw TGContainerException(methodErrorPrefix(QStringLiteral("TGConfigurationContainer.") + QLatin1String(method)) +
                               u' ' + reason);
}

// Empty bytes mean no graphic and are no error. Otherwise the first three bytes must be a known
// kind: "PNG" plus data splits into those two parts, while "PN" fails.
TGPicture pictureFromBytes(const QByteArray &bytes, const QString &name, const char *method, bool olderForm)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray kind = bytes.left(3);
    if (bytes.size() < 3 || !isKnownKind(kind, olderForm))
        fail(method, QStringLiteral("Prvek: \"%1\" neobsahuje obrázek!").arg(name));
    TGPicture picture{kind, bytes.mid(3)};
    // The decoded image is thrown away; decoding only proves that the bytes are readable. EMF has
    // no Qt format, so it passes unchecked.
    if (const char *format = qtFormat(kind)) {
        if (QImage::fromData(picture.data, format).isNull())
            fail(method, QStringLiteral("Chyba při načítání obrázku z prvku: \"%1\"!").arg(name));
    }
    return picture;
}

} // namespace

QImage TGPicture::image() const
{
    const char *format = qtFormat(kind);
    return format ? QImage::fromData(data, format) : QImage();
}

// Encodes in memory. A kind without a Qt format, or one that Qt cannot write, such as GIF, gives a
// picture with no graphic instead of an error.
TGPicture TGPicture::fromImage(const QImage &image, const QByteArray &kind)
{
    TGPicture picture{kind, {}};
    QBuffer buffer(&picture.data);
    buffer.open(QIODevice::WriteOnly);
    const char *format = qtFormat(kind);
    if (!format || !image.save(&buffer, format))
        return {};
    return picture;
}

int currentSetPictureAsBinaryObject(TGConfigurationContainer &container, const QString &name,
                                    const TGPicture &picture, bool create)
{
    // Stored as empty bytes, which pictureFromBytes turns back into a picture with no graphic.
    if (!picture.hasGraphic())
        return container.currentSetBinaryObject(name, QByteArray(), create);
    if (!isKnownKind(picture.kind, false))
        fail("currentSetPictureAsBinaryObject", QStringLiteral("Tento typ obrázku není podporován!"));
    return container.currentSetBinaryObject(name, picture.kind + picture.data, create);
}

TGPicture currentGetBinaryObjectAsPicture(const TGConfigurationContainer &container, const QString &name)
{
    return pictureFromBytes(container.currentGetBinaryObject(name), name, "currentGetBinaryObjectAsPicture", false);
}

TGPicture currentGetPictureAsString(const TGConfigurationContainer &container, const QString &name)
{
    return pictureFromBytes(toAnsi(container.currentGetString(name)), name, "currentGetPictureAsString", true);
}
