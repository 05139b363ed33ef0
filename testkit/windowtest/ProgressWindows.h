#pragma once
// The program's progress window as a window test finds it: the one shown now,
// and its "Storno" (header only).

#include <QApplication>
#include <QPushButton>
#include <QWidget>

// The progress window shown now; null when none is.
inline QWidget *shownProgressWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("ProgressForm") && w->isVisible())
            return w;
    return nullptr;
}

// The window's "Storno"; null when it has none (or there is no window).
inline QPushButton *progressStorno(QWidget *progressWindow)
{
    return progressWindow ? progressWindow->findChild<QPushButton *>(QStringLiteral("ButtonStorno")) : nullptr;
}
