#pragma once
// The program's own pictures, drawn at run time: the start pictures of the
// three languages, the picture column and the logo of the main window's
// background, and the quick-menu icons.

#include <QImage>
#include <QList>
#include <QString>

// 396 x 286; language "EN", "SK" or "CZ".
QImage startPicture(const QString &language);
// The picture column of the background: top, stretched middle, bottom.
QImage backgroundTopPicture();
QImage backgroundMiddlePicture();
QImage backgroundBottomPicture();
QImage applicationLogoPicture();
// ImageListQuickMenu: 32 x 32 icons; 1 persons, 4 attendance list, 8 report
// manager, 10 exit; the others plain.
QList<QImage> quickMenuIcons();
