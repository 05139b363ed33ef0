#pragma once
// Pictures kept in a configuration container: a BinaryObject holding a
// three-letter tag of the graphic's kind ("BMP", "ICO", "EMF", "JPG", "GIF",
// "PNG") followed by the graphic's own file form.

#include "TGConfigurationContainer.h"

#include <QByteArray>
#include <QImage>

// A graphic as kept: its kind and its file bytes. No kind means no graphic.
struct TGPicture {
    QByteArray kind;
    QByteArray data;

    bool hasGraphic() const { return !kind.isEmpty(); }
    // Decoded for display; a null image for a metafile, which is kept but not drawn.
    QImage image() const;
    // An image encoded in one of the kinds Qt can write (BMP, JPG, PNG, ICO).
    static TGPicture fromImage(const QImage &image, const QByteArray &kind);
};

int currentSetPictureAsBinaryObject(TGConfigurationContainer &container, const QString &name,
                                    const TGPicture &picture, bool create);
TGPicture currentGetBinaryObjectAsPicture(const TGConfigurationContainer &container, const QString &name);
// The older form: a String whose characters are the bytes in the ANSI code page.
TGPicture currentGetPictureAsString(const TGConfigurationContainer &container, const QString &name);
