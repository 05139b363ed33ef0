#pragma once
// The program's own pictures as they are painted. The start pictures, the
// background column and the logo have text in large bold type: they are
// painted once, when the program is built, into the resources the program
// shows (MainWindowPictures.h), so that a start draws no large type. The
// quick-menu icons have none and are painted when the quick menu first needs
// them.

#include <QImage>
#include <QList>
#include <QString>

// 396 x 286; language "EN", "SK" or "CZ".
QImage drawStartPicture(const QString &language);
// The picture column of the background: top, stretched middle, bottom.
QImage drawBackgroundTopPicture();
QImage drawBackgroundMiddlePicture();
QImage drawBackgroundBottomPicture();
QImage drawApplicationLogoPicture();
// ImageListQuickMenu: 32 x 32 icons; 1 persons, 4 attendance list, 8 report
// manager, 10 exit; the others plain.
QList<QImage> quickMenuIcons();

// Every picture painted at build time: its name in the resources and how it is painted.
struct TPrerenderedPicture {
    const char *name;
    QImage (*draw)();
};
QList<TPrerenderedPicture> prerenderedPictures();
