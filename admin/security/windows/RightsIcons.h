#pragma once
// The pictures of the rights pages, drawn here: each a small mark of its own
// colour and letter, so the rights of a row can be told apart at a glance.

#include "TRightsPages.h"

#include <QIcon>
#include <QPixmap>

QPixmap rightsPixmap(TRightsPicture picture);
QIcon rightsIcon(TRightsPicture picture);
