#pragma once
// Pictures of the configuration container (TGContainerPicture.h) as images.

#include "TGContainerPicture.h"

#include <QImage>

// Decoded for display; a null image for a metafile, which is kept but not drawn.
QImage pictureImage(const TGPicture &picture);
// An image encoded in one of the kinds Qt can write (BMP, JPG, PNG, ICO).
TGPicture pictureFromImage(const QImage &image, const QByteArray &kind);
// Whether the picture decodes as its kind (a metafile is kept undecoded): the
// check of pictures read from a container.
bool pictureDecodes(const TGPicture &picture);
