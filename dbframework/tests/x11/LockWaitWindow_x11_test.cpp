// A save that waits for another program's lock, on a real X server under a
// window manager: after a moment the waiting window comes over the main
// window, both stay painted on the screen while the wait goes on, and the
// waiting window's Storno (Alt+S) ends the wait with who holds the data.

#include "DatabaseErrors.h"
#include "LockWait.h"
#include "LockWaitWindow.h"
#include "ScreenPixels.h"
#include "TConnection.h"
#include "TSplashWindow.h"
#include "X11Keys.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace {

TSplashWindow *waitingWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TSplashWindow *>(w); splash && splash->isVisible())
            return splash;
    return nullptr;
}

TEST(LockWaitWindow, TheWaitingWindowStaysPaintedAndItsStornoEndsTheWait)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    const QString cs =
        QStringLiteral("Provider=SQLite;Data Source=%1;BusyTimeout=60000").arg(dir.filePath(QStringLiteral("data.db")));
    TConnection holder(cs), writer(cs);
    writer.execute(QStringLiteral("create table Zamek (Id integer not null primary key, Jmeno varchar(40))"));
    writer.execute(QStringLiteral("insert into Zamek (Id, Jmeno) values (1, 'puvodni')"));
    holder.beginTransaction();
    holder.execute(QStringLiteral("update Zamek set Jmeno = 'jiny' where Id = 1"));

    QWidget main;
    main.setWindowTitle(QStringLiteral("Hlavní okno"));
    main.resize(640, 480);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }));
    showLockWaitsInWindows();

    // Looked at while the save waits: the screen twice, then Storno.
    int looks = 0, paintedLooks = 0;
    bool stornoPressed = false;
    QTimer look;
    look.setInterval(700);
    QObject::connect(&look, &QTimer::timeout, [&] {
        TSplashWindow *waiting = waitingWindow();
        if (!waiting || stornoPressed)
            return;
        ++looks;
        paintedLooks += paintedOnScreen(waiting) && paintedOnScreen(&main);
        if (looks == 3) {
            look.stop();
            stornoPressed = true;
            typeKeys(QStringLiteral("alt+s"));
        }
    });
    look.start();
    QString message;
    try {
        writer.execute(QStringLiteral("update Zamek set Jmeno = 'zapsano' where Id = 1"));
    } catch (const EDatabaseError &e) {
        message = e.message();
    }
    setLockWaitIndicator(nullptr);
    EXPECT_TRUE(stornoPressed) << "the waiting window did not come";
    EXPECT_GE(paintedLooks, 2) << "of " << looks << " looks at the screen";
    EXPECT_TRUE(message.startsWith(heldByAnotherMessage())) << message.toStdString();
    EXPECT_EQ(waitingWindow(), nullptr);
    holder.rollback();
}

} // namespace
