#pragma once
// Pictures of the script windows, drawn (16 x 16): the lock of a locked
// script and the page of a script.

#include <QIcon>
#include <QPixmap>

QPixmap lockPicture();
QIcon scriptIcon();
