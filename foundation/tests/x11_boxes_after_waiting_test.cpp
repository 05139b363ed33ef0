// Work started by a key in a form of its own beside the main window, on a real
// X server with a window manager: the waiting window takes the keyboard while
// the work runs; a message the work ends with (stopped by Storno, or failed by
// itself) or shows meanwhile belongs to that form, and once answered the form
// is active again with the focus in the control the user left.
#include "GMessags.h"
#include "TAbstractForm.h"
#include "TDelayedWaitingWindow.h"
#include "TGException.h"
#include "TSplashWindow.h"
#include "X11Keys.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kWait = 30000;

bool shownAndActive(const TDelayedWaitingWindow &waiting)
{
    return waiting.window() && waiting.window()->isVisible() && waiting.window()->isActiveWindow();
}

// Pulses until the condition holds (bounded, so that a key that never came
// fails the test instead of hanging it). The condition is asked once per
// pulse: asking it again after it held would pulse once more, and a window
// manager busy with the focus may take the activation away for that moment.
bool pulseUntil(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWait) {
        if (done())
            return true;
        QThread::msleep(2);
    }
    return false;
}

struct WorkCase {
    const char *name;
    bool pressStorno;       // Alt+S once the waiting window has the keyboard
    bool boxOverWaiting;    // the box shows while the waiting window does, and belongs to it
    std::function<void()> work;
};

const WorkCase kCases[] = {
    {"stopped by Storno", true, false,
     [] {
         TDelayedWaitingWindow waiting;
         pulseUntil([&] { return waiting.pulse(); });
         throw TGException(QStringLiteral("Chyba při provedení skriptu!\rSkript byl zastaven"));
     }},
    {"failed by itself after the waiting window showed", false, false,
     [] {
         TDelayedWaitingWindow waiting;
         pulseUntil([&] { return waiting.pulse() || shownAndActive(waiting); });
         throw TGException(QStringLiteral("Chyba při provedení skriptu!\rDělení nulou"));
     }},
    {"a message while the waiting window shows, then done", false, true,
     [] {
         TDelayedWaitingWindow waiting;
         pulseUntil([&] { return waiting.pulse() || shownAndActive(waiting); });
         InfoMsg(QStringLiteral("Zapsáno"));
         // Storno must stay within the keyboard's reach.
         if (!pulseUntil([&] { return waiting.pulse() || shownAndActive(waiting); }))
             ADD_FAILURE() << "the waiting window did not get the keyboard back after the box";
     }},
    {"failed at once, no waiting window", false, false,
     [] { throw TGException(QStringLiteral("Chyba při provedení skriptu!\rNeznámý identifikátor")); }},
};

} // namespace

TEST(BoxesAfterWaiting, TheBoxBelongsToTheFormAndTheFocusGoesBackWhereItWas)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Kvorix"));
    main.setGeometry(10, 30, 400, 300);
    main.show();
    for (const WorkCase &c : kCases) {
        SCOPED_TRACE(c.name);
        TAbstractForm form(&main, Qt::Window);
        form.setWindowTitle(QStringLiteral("Manažer skriptů"));
        form.setGeometry(450, 400, 400, 300);
        auto *layout = new QVBoxLayout(&form);
        auto *tree = new QTreeWidget;
        auto *edit = new QLineEdit;
        layout->addWidget(tree);
        layout->addWidget(edit);
        QStringList boxOwners; // "form", "waiting window" or the title of another
        bool ran = false;
        auto *run = new QAction(&form);
        run->setShortcut(Qt::Key_F9);
        form.addAction(run);
        QObject::connect(run, &QAction::triggered, [&] {
            try {
                c.work();
            } catch (const TGException &e) {
                ErrorMsg(e.message());
            }
            ran = true;
        });
        form.show();
        form.activateWindow();
        ASSERT_TRUE(waitFor([&] { return form.isActiveWindow(); }, kWait));
        // Not the first control: the form's own choice of focus would not pass.
        edit->setFocus();
        ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == edit; }, kWait));

        // The user's keys, each once its window has the keyboard.
        bool stornoPressed = false;
        QPointer<QMessageBox> answered;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget *active = QApplication::activeWindow();
            if (c.pressStorno && !stornoPressed && qobject_cast<TSplashWindow *>(active)) {
                stornoPressed = true;
                QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+s")});
            }
            if (auto *box = qobject_cast<QMessageBox *>(active); box && box != answered) {
                answered = box;
                const QWidget *owner = box->parentWidget();
                boxOwners << (owner == &form                           ? QStringLiteral("form")
                              : qobject_cast<const TSplashWindow *>(owner) ? QStringLiteral("waiting window")
                              : owner                                    ? owner->windowTitle()
                                                                         : QStringLiteral("none"));
                QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
            }
        });
        user.start(20);
        typeKeys(QStringLiteral("F9"));
        ASSERT_TRUE(waitFor([&] { return ran; }, 3 * kWait)) << "the work never ended";
        user.stop();

        EXPECT_EQ(stornoPressed, c.pressStorno);
        ASSERT_EQ(boxOwners.size(), 1);
        EXPECT_EQ(boxOwners.first().toStdString(), c.boxOverWaiting ? "waiting window" : "form");
        EXPECT_TRUE(waitFor([&] { return form.isActiveWindow() && QApplication::focusWidget() == edit; }, kWait))
            << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->windowTitle().toStdString() : "none")
            << ", focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
        EXPECT_TRUE(form.isEnabled());
    }
}
