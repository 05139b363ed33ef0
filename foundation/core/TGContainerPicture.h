#pragma once
// Pictures kept in a configuration container: a BinaryObject holding a
// three-letter tag of the graphic's kind ("BMP", "ICO", "EMF", "JPG", "GIF",
// "PNG") followed by the graphic's own file form. A picture read is checked
// by decoding it where the program links the windows (PictureImages.h, which
// also decodes and encodes them); without them only its kind is checked.

#include "TGConfigurationContainer.h"

#include <QByteArray>
#include <functional>

// A graphic as kept: its kind and its file bytes. No kind means no graphic.
struct TGPicture {
    QByteArray kind;
    QByteArray data;

    bool hasGraphic() const { return !kind.isEmpty(); }
};

// Whether a picture of a known kind decodes; installed by the windows.
using TPictureCheck = std::function<bool(const TGPicture &picture)>;
void setPictureCheck(TPictureCheck check);

int currentSetPictureAsBinaryObject(TGConfigurationContainer &container, const QString &name,
                                    const TGPicture &picture, bool create);
TGPicture currentGetBinaryObjectAsPicture(const TGConfigurationContainer &container, const QString &name);
// The older form: a String whose characters are the bytes in the ANSI code page.
TGPicture currentGetPictureAsString(const TGConfigurationContainer &container, const QString &name);
