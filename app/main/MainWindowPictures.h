#pragma once
// The program's own pictures: the start pictures of the three languages, the
// picture column and the logo of the main window's background, painted when
// the program was built (pictures/PictureDrawing.h), and the quick-menu icons.

#include "PictureDrawing.h"

#include <QIcon>

// 396 x 286; language "EN", "SK" or "CZ".
QImage startPicture(const QString &language);
// The picture column of the background: top, stretched middle, bottom.
QImage backgroundTopPicture();
QImage backgroundMiddlePicture();
QImage backgroundBottomPicture();
QImage applicationLogoPicture();
// The program's icon for its windows: the desktop theme's "kvorix", else the
// same drawing from the resources.
QIcon programIcon();
