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
#include <QProxyStyle>
#include <QStyle>

QIcon standardIconOnDemand(const QStyle *style, QStyle::StandardPixmap which);

// A style giving its base style's standard icons so. As the application's
// style it serves the widgets that ask for their icons as they are made (a
// tool bar for its extension button), before a style of their own is set.
class TOnDemandIconsStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};

// Wraps the application's style, the one chosen for the program, so.
void readStandardIconsOnDemand();
