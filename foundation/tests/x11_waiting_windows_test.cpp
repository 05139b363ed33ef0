// The waiting windows on a real X server (run under Xvfb with the xcb
// platform): shown over a disabled main window they take the keyboard, so that
// the keys the user presses (sent through the X server, not to a widget) reach
// their Storno, and they offer the window manager no close, minimise or
// maximise; nor can the window manager close the window they hold.
#include "DisabledForm.h"
#include "TDelayedWaitingWindow.h"
#include "TProgressObject.h"
#include "TSplashWindow.h"
#include "X11Keys.h"

#include <QPushButton>
#include <QWidget>

namespace {

// The window functions a window asks its window manager for, from the Motif
// hints property; -1 when none are set.
long motifFunctions(QWidget *window)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window->winId()), QStringLiteral("_MOTIF_WM_HINTS")});
    xprop.waitForFinished(5000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const qsizetype at = out.indexOf(u'=');
    if (at < 0)
        return -1;
    const QStringList fields = out.mid(at + 1).split(u',');
    bool ok = false;
    const long flags = fields.value(0).trimmed().toLong(&ok, 0);
    if (!ok || !(flags & 1))
        return -1;
    return fields.value(1).trimmed().toLong(nullptr, 0);
}

constexpr long kFunctionAll = 0x1, kMinimise = 0x8, kMaximise = 0x10, kClose = 0x20;

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
        main.setWindowTitle(QStringLiteral("Hlavní okno"));
        main.resize(640, 480);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    }

    QWidget main;
};

} // namespace

TEST_F(MainWindow, TheProgressWindowTakesTheKeyboardAndEscPressesStorno)
{
    auto progress = TProgressObject::CreateProgressBar(QStringLiteral("Přenos"), true, true);
    progress->Show();
    EXPECT_FALSE(main.isEnabled());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == progress->window(); }));
    typeKeys(QStringLiteral("Escape"));
    EXPECT_TRUE(waitFor([&] { return progress->Step(0); })) << "Esc did not reach Storno";

    const long functions = motifFunctions(progress->window());
    EXPECT_NE(functions, -1);
    EXPECT_EQ(functions & (kFunctionAll | kMinimise | kMaximise | kClose), 0) << functions;
    progress->Hide();
    EXPECT_TRUE(main.isEnabled());
}

TEST_F(MainWindow, TheSplashWindowTakesTheKeyboardAndAltSPressesStorno)
{
    TSplashWindow splash(&main, QStringLiteral("Načítání historie"), true, true);
    splash.show();
    EXPECT_FALSE(main.isEnabled());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &splash; }));
    typeKeys(QStringLiteral("alt+s"));
    EXPECT_TRUE(waitFor([&] { return splash.nextIteration(); })) << "Alt+S did not reach Storno";

    const long functions = motifFunctions(&splash);
    EXPECT_NE(functions, -1);
    EXPECT_EQ(functions & (kFunctionAll | kMinimise | kMaximise | kClose), 0) << functions;
    splash.hide();
    EXPECT_TRUE(main.isEnabled());
}

// The window a waiting window holds disabled stays open when the window
// manager is asked to close it: the work runs in the window thread, and its
// windows would be pulled away from under it. Held no longer, it closes.
TEST_F(MainWindow, TheWindowManagerClosesNoWindowAWaitingWindowHolds)
{
    keepDisabledWindowsOpen();
    const auto closeByTheWindowManager = [&] {
        runXdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), QString::number(main.winId())});
        typeKeys(QStringLiteral("alt+F4"));
    };
    auto progress = TProgressObject::CreateProgressBar(QStringLiteral("Přenos"), true, true);
    progress->Show();
    ASSERT_FALSE(main.isEnabled());
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == progress->window(); }));
    closeByTheWindowManager();
    EXPECT_FALSE(waitFor([&] { return !main.isVisible(); }, 1500)) << "the held window was closed";
    progress->Hide();
    ASSERT_TRUE(main.isEnabled());
    closeByTheWindowManager();
    EXPECT_TRUE(waitFor([&] { return !main.isVisible(); })) << "the window no longer held did not close";
}

// A waiting window that holds every window (the SQL terminal's, while a
// statement stands half run) takes the keyboard; a click on another window of
// the program does not reach it, and Alt+S presses Storno.
TEST_F(MainWindow, AWaitingWindowHoldingEveryWindowLetsNoClickThroughAndAltSPressesStorno)
{
    QWidget other;
    other.setWindowTitle(QStringLiteral("Jiné okno"));
    other.setGeometry(700, 100, 300, 200);
    auto *button = new QPushButton(QStringLiteral("Seznam"), &other);
    button->setGeometry(10, 10, 200, 60);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    ASSERT_TRUE(waitFor([&] { return other.isVisible() && button->isVisible(); }));
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));

    TDelayedWaitingWindow waiting(QString(), 0, true);
    bool stopped = waiting.pulse();
    ASSERT_FALSE(stopped);
    ASSERT_NE(waiting.window(), nullptr);
    ASSERT_TRUE(waitFor([&] { return waiting.pulse() || QApplication::activeWindow() == waiting.window(); }));
    const QPoint centre = button->mapToGlobal(button->rect().center());
    runXdotool({QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                QStringLiteral("click"), QStringLiteral("1")});
    waitFor([&] { return waiting.pulse(); }, 500);
    EXPECT_EQ(clicks, 0) << "the click went through the held window";
    typeKeys(QStringLiteral("alt+s"));
    EXPECT_TRUE(waitFor([&] { return waiting.pulse(); })) << "Alt+S did not reach Storno";
}
