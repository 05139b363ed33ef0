#pragma once
// The common style's pictures: Qt's own, among the resources of its widgets
// library. Some small ones come decoded with the program
// (":/kvorix/standard-pictures.bin", pictures/decode_standard_pictures.cpp).

#include <QString>

// The file of a picture by its name ("file-16").
inline QString standardPictureFile(const QString &name)
{
    return QStringLiteral(":/qt-project.org/styles/commonstyle/images/%1.png").arg(name);
}
