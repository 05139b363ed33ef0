#pragma once
// The style's standard icons, read as they are drawn. Most built-in standard
// icons come as pictures of 16, 32 and 128 pixels, and the style reads and
// decodes every one of them when it makes the icon, though a tool bar draws
// one size only. The icon given here knows the same pictures by name and
// reads a picture the first time a size that needs it is drawn; its pixels
// are the style's own (the same picture chosen, scaled and greyed as the
// style's icon would). Where the style or an icon theme supplies the icon
// otherwise, the style's icon is given as it is.

#include <QIcon>
#include <QStyle>

QIcon standardIconOnDemand(const QStyle *style, QStyle::StandardPixmap which);
