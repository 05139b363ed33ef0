/*
 * Keeps a picture in a container as a single value, three letters for its kind followed directly
 * by its data, and turns such a value back into a TGPicture. Both getters fetch their value and
 * leave the checking to pictureFromBytes; they differ in the element type they read and the kinds
 * they accept. A check installed through setPictureCheck is shared by all readings. An empty value
 * stands for no picture in both directions.
 */
#include "TGContainerPicture.h"

#include "AnsiCodePage.h"

#include <algorithm>

namespace {

// Function-local, so that the windows may install theirs before main().
TPictureCheck &pictureCheck()
{
    static TPictureCheck check;
    return check;
}

bool isKnownKind(const QByteArray &kind, bool olderForm)
{
    static const QByteArray all[] = {"BMP", "ICO", "EMF", "JPG", "GIF", "PNG"};
    // The older form searches only the first four entries, so the order of the array matters.
    const int count = olderForm ? 4 : 6; // the older form knew no GIF or PNG
    return std::find(all, all + count, kind) != all + count;
}

[[noreturn]] void fail(const char *method, const QString &reason)
{
    throw TGContainerException(methodErrorPrefix(QStringLiteral("TGConfigurationContainer.") + QLatin1String(method)) +
                               u' ' + reason);
}

TGPicture pictureFromBytes(const QByteArray &bytes, const QString &name, const char *method, bool olderForm)
{
    if (bytes.isEmpty())
        return {};
    const QByteArray kind = bytes.left(3);
    if (bytes.size() < 3 || !isKnownKind(kind, olderForm))
        fail(method, QStringLiteral("Prvek: \"%1\" neobsahuje obrázek!").arg(name));
    // A value of "JPG" and 200 further bytes gives the kind "JPG" and 200 bytes of data.
    TGPicture picture{kind, bytes.mid(3)};
    // With no check installed, the kind alone decides and the data is accepted as it is.
    if (const TPictureCheck &decodes = pictureCheck(); decodes && !decodes(picture))
        fail(method, QStringLiteral("Chyba při načítání obrázku z prvku: \"%1\"!").arg(name));
    return picture;
}

} // namespace

void setPictureCheck(TPictureCheck check)
{
    pictureCheck() = std::move(check);
}

int currentSetPictureAsBinaryObject(TGConfigurationContainer &container, const QString &name,
                                    const TGPicture &picture, bool create)
{
    if (!picture.hasGraphic())
        return container.currentSetBinaryObject(name, QByteArray(), create);
    // Refused here because pictureFromBytes would not accept the kind on reading; the data itself
    // is not checked when storing.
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
