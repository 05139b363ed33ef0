#pragma once
// Scripts run by the program on a real X server: the script table of the
// test database and a main window shown and active, over which the waiting
// window of a long run shows (header only).
#include "../ScriptDbFixture.h"
#include "TSplashWindow.h"
#include "X11Keys.h"

#include <QApplication>
#include <QWidget>

// The waiting window shown now; null when none is.
inline TSplashWindow *visibleWaitingWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TSplashWindow *>(w); splash && splash->isVisible())
            return splash;
    return nullptr;
}

class ScriptsOnScreen : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
        ScriptDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        main.setWindowTitle(QStringLiteral("Kvorix"));
        main.resize(640, 480);
        fillMainWindow();
        main.show();
        main.activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    }
    // What the main window shows (before it is shown).
    virtual void fillMainWindow() {}

    QWidget main;
};
