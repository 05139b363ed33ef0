#include "WindowTitle.h"

#include <QFont>
#include <QFontMetrics>
#include <QWidget>

int titleFittingWidth(const QWidget *window)
{
    // Title bars set their text in bold, beside an icon and up to three buttons.
    constexpr int kTitleBarDecoration = 120;
    QFont font = window->font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarDecoration;
}

void fitWindowTitle(QWidget *window)
{
    const int wanted = titleFittingWidth(window);
    if (window->minimumWidth() == window->maximumWidth()) {
        if (window->width() < wanted)
            window->setFixedWidth(wanted);
    } else if (window->minimumWidth() < wanted) {
        window->setMinimumWidth(wanted);
    }
}
