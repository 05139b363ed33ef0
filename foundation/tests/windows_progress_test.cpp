/*
 * Runs the two waiting windows, a progress window with bars and a splash window with a message,
 * and checks their layout, their cancelling and how they disable the main form. Both are polled: a
 * button press or a close is remembered, and the working code learns of it from the result of Step
 * or nextIteration. Step hands a press over once, while nextIteration goes on returning true until
 * the splash is shown again. Tests that need a form to disable register a local widget as the main
 * form and must unregister it before that widget is destroyed.
 */
#include "GSysUtil.h"
#include "TProgressObject.h"
#include "TSplashWindow.h"
#include "WindowTitle.h"

#include <gtest/gtest.h>
#include <QScreen>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <functional>
#include <thread>

namespace {
// A descendant that adds a line of its own below the bars.
class ProgressWithStatus : public TProgressObject {
public:
    using TProgressObject::TProgressObject;
    QLabel *status = nullptr;
    int askedLeft = -1, askedTop = -1;

protected:
    // The returned height is what the window reserves for the added line: the button moves down by
    // it, so a label taller than 30 would need a larger result.
    int AddCustomControls(QWidget *panel, int left, int top) override
    {
        askedLeft = left;
        askedTop = top;
        status = new QLabel(QStringLiteral("Stav"), panel);
        status->setGeometry(left, top, 200, 30);
        return 30;
    }
};
} // namespace

// A caption or a detail longer than the window widens it, the button kept
// in the middle, so that neither is cut.
TEST(ProgressWindow, WidensForALongCaptionOrDetail)
{
    const QString caption = QStringLiteral("Generování nastavení terminálu: 001 - Vrátnice u hlavní brány, budova B");
    auto progress = TProgressObject::CreateProgressBar(caption, true, false);
    QWidget *w = progress->window();
    // A title bar may draw its text in bold, so the window must be wider than the bold caption.
    QFont bold = w->font();
    bold.setBold(true);
    EXPECT_GT(w->width(), QFontMetrics(bold).horizontalAdvance(caption));
    const QString detail = QStringLiteral("Odesílání seznamu uživatelů terminálu, osoba %1 z %2: Novák Jan, karta %3")
                               .arg(1234)
                               .arg(5678)
                               .arg(QStringLiteral("0000000000001234"));
    // The detail is set after the window was laid out, so the label has to grow with later texts
    // too.
    progress->SetOneDetailLabelCaption(0, detail);
    auto *label = w->findChild<QLabel *>(QStringLiteral("DetailLabel0"));
    ASSERT_NE(label, nullptr);
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(detail));
    EXPECT_LE(label->geometry().right(), w->width());
    QPushButton *storno = progress->stornoButton();
    // The tolerance absorbs integer halving: a 75 pixel button at x = 192 has its centre at (192 +
    // 266) / 2 = 229, while half of a 460 pixel window is 230.
    EXPECT_NEAR(storno->geometry().center().x(), w->width() / 2, 2);
}

TEST(ProgressWindow, LaidOutByTheNumberOfBarsAndTheButton)
{
    auto two = TProgressObject::CreateProgressBars(QStringLiteral("Přenos"), 2, true, false);
    QWidget *w = two->window();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Přenos"));
    EXPECT_EQ(w->width(), 460);
    QPushButton *storno = two->stornoButton();
    ASSERT_NE(storno, nullptr);
    EXPECT_EQ(storno->text(), QStringLiteral("Storno"));
    // h = 2 * 44 + 2 = 90; button top = 0 + h + 44.
    EXPECT_EQ(storno->geometry(), QRect(192, 134, 75, 25));
    EXPECT_EQ(w->height(), 134 + 25 + 44);
    // The second bar ends at 74 + 16 = 90, which is the h used for the button above.
    EXPECT_EQ(two->ProgressBars(1)->geometry(), QRect(10, 74, 434, 16));
    EXPECT_EQ(two->ProgressBars(1)->maximum(), 1000);
    EXPECT_THROW(two->ProgressBars(2), TProgressException);

    auto plain = TProgressObject::CreateProgressBar(QStringLiteral("Čtení"), false, false);
    EXPECT_EQ(plain->stornoButton(), nullptr);
    // One bar gives h = 44 + 2 = 46, and without a button only the margin of 44 follows.
    EXPECT_EQ(plain->window()->height(), 46 + 44);

    ProgressWithStatus custom(QStringLiteral("Úloha"), 1, true, false);
    // A virtual call made in the base constructor could not reach AddCustomControls of the
    // descendant, so window() is called before the recorded values are read.
    custom.window();
    EXPECT_EQ(custom.askedLeft, 10);
    EXPECT_EQ(custom.askedTop, 46);
    // The 30 returned by AddCustomControls comes on top of h = 46 and the gap of 44, which puts
    // the button at 120.
    EXPECT_EQ(custom.stornoButton()->y(), 30 + 46 + 44);
}

TEST(ProgressWindow, StornoPressIsReportedOnceAndBarsFollowTheSteps)
{
    auto p = TProgressObject::CreateProgressBar(QStringLiteral("Kopírování"), true, false);
    p->Show();
    p->SetMaxValue(200);
    p->SetDetailLabelCaption(QStringLiteral("Tabulka Osoba"));
    EXPECT_FALSE(p->Step(50));
    // Bars run to 1000 whatever the maximum is: 50 of 200 steps gives 50 * 1000 / 200 = 250.
    EXPECT_EQ(p->ProgressBars(0)->value(), 250);
    EXPECT_EQ(p->window()->findChild<QLabel *>(QStringLiteral("DetailLabel0"))->text(),
              QStringLiteral("Tabulka Osoba"));
    p->stornoButton()->click();
    EXPECT_TRUE(p->Step(1));
    // The step before has already handed over the press, so the work would go on if the caller
    // ignored it.
    EXPECT_FALSE(p->Step(1));
    // Esc in the window is the same press.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(p->window(), &escape);
    EXPECT_TRUE(p->Step(1));
    EXPECT_FALSE(p->Step(1));
    p->Hide();
    EXPECT_EQ(p->ProgressBars(0)->value(), 0);
    EXPECT_FALSE(p->window()->isVisible());
}

TEST(ProgressWindow, DisablesTheActiveFormOnceWhileShown)
{
    QWidget main;
    main.show();
    setApplicationMainForm(&main);
    {
        auto p = TProgressObject::CreateProgressBar(QStringLiteral("Práce"), true, true);
        p->Show();
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(p->window()->isVisible());
        // A repeated Show must not count as a second disabling, since the single Hide below has to
        // give the form back.
        p->Show();
        p->Hide();
        EXPECT_TRUE(main.isEnabled());
        // A form disabled by someone else stays disabled.
        main.setEnabled(false);
        p->Show();
        p->Hide();
        EXPECT_FALSE(main.isEnabled());
        main.setEnabled(true);
        // Left shown on purpose, so that only the end of the scope can enable the form again.
        p->Show();
    } // destruction hides and enables
    EXPECT_TRUE(main.isEnabled());
    setApplicationMainForm(nullptr);
}

TEST(SplashWindow, SizeFollowsTheLabelPictureAndButton)
{
    // The margins add 60 each way: 200 + 60 = 260 and 13 + 60 = 73. The picture adds 10 to the
    // width, the button 35 to the height, 73 + 35 = 108.
    EXPECT_EQ(splashWindowSize(QSize(200, 13), false, false), QSize(260, 73));
    EXPECT_EQ(splashWindowSize(QSize(200, 13), true, false), QSize(270, 73));
    EXPECT_EQ(splashWindowSize(QSize(200, 13), true, true), QSize(270, 108));
}

TEST(SplashWindow, AnimatesAndKeepsTheCancelUntilShownAgain)
{
    QWidget main;
    main.show();
    setApplicationMainForm(&main);
    TSplashWindow splash(&main, QStringLiteral("Načítání dat z terminálu"), true, true);
    EXPECT_EQ(splash.windowTitle(), QStringLiteral("Čekejte prosím ..."));
    EXPECT_EQ(splash.LabelTextMessage->x(), 40);
    splash.show();
    EXPECT_FALSE(main.isEnabled());
    // As wide as the message needs, and never so narrow that the title bar cuts the title.
    const QSize label = splash.LabelTextMessage->size();
    EXPECT_EQ(splash.size(), QSize(std::max(label.width() + 70, titleFittingWidth(&splash)), label.height() + 95));
    EXPECT_EQ(splash.ButtonCancel->y(), splash.height() - 55);
    // Both halves are truncated separately: a width of 270 gives 135 - 37 = 98, whereas (270 - 75)
    // / 2 would give 97.
    EXPECT_EQ(splash.ButtonCancel->x(), splash.width() / 2 - 75 / 2);

    EXPECT_EQ(splash.imageIndex(), 0);
    EXPECT_FALSE(splash.nextIteration());
    EXPECT_EQ(splash.imageIndex(), 1);
    // With false the call still polls for the cancel but leaves the picture as it is.
    EXPECT_FALSE(splash.nextIteration(false));
    EXPECT_EQ(splash.imageIndex(), 1);
    // The index stands at 1, so one step fewer than there are pictures wraps it to 0: with four
    // pictures it goes 2, 3, 0.
    for (size_t i = 0; i + 1 < splash.ImageListIterationImages().size(); ++i)
        splash.nextIteration();
    EXPECT_EQ(splash.imageIndex(), 0);

    splash.ButtonCancel->click();
    EXPECT_FALSE(splash.ButtonCancel->isEnabled());
    EXPECT_TRUE(splash.nextIteration());
    EXPECT_TRUE(splash.nextIteration());
    splash.hide();
    EXPECT_TRUE(main.isEnabled());
    splash.show();
    // Showing the splash again clears the old cancel, so one splash can serve several jobs.
    EXPECT_FALSE(splash.nextIteration());
    EXPECT_TRUE(splash.ButtonCancel->isEnabled());

    splash.setTextMessage(QStringLiteral("Načítání dat z terminálu, zápis docházky a kontrola všech osob firmy"));
    // Makes sure the message, not the title, decides the width; otherwise the next check would say
    // nothing about the label.
    EXPECT_GT(splash.LabelTextMessage->width() + 70, titleFittingWidth(&splash));
    EXPECT_EQ(splash.width(), splash.LabelTextMessage->width() + 70);
    splash.setTextMessage(QStringLiteral("Kratší"));
    EXPECT_EQ(splash.width(), titleFittingWidth(&splash));

    // A message longer than the screen is wide (a failure's text) wraps, and
    // the window grows about its middle without leaving its screen.
    const QRect screen = splash.screen()->availableGeometry();
    // Starts in the bottom right corner, where growing about the middle would push the window off
    // the screen.
    splash.move(screen.right() - splash.width(), screen.bottom() - splash.height());
    splash.setTextMessage(QStringLiteral("Test spojení selhal! ") + QString(400, u'x') + QStringLiteral("\n\n\n\n\n"));
    EXPECT_TRUE(screen.contains(splash.frameGeometry())) << splash.frameGeometry().x() << "," << splash.frameGeometry().y()
                                                         << " " << splash.width() << "x" << splash.height();
    splash.hide();
    setApplicationMainForm(nullptr);
}

TEST(SplashWindow, PlainWindowWithoutPictureAndButton)
{
    TSplashWindow splash(nullptr);
    EXPECT_EQ(splash.textMessage(), QStringLiteral("Čekejte prosím ..."));
    EXPECT_EQ(splash.LabelTextMessage->pos(), QPoint(30, 20));
    splash.show();
    const QSize label = splash.LabelTextMessage->size();
    EXPECT_EQ(splash.size(), QSize(std::max(label.width() + 60, titleFittingWidth(&splash)), label.height() + 60));
    // A cancel can be requested by code even when the splash has no button.
    splash.requestCancel();
    EXPECT_TRUE(splash.nextIteration());
}

TEST(SplashWindow, CancelFromAnotherThreadLeavesTheWindowToItsOwnThread)
{
    TSplashWindow splash(nullptr, QStringLiteral("Čtení"), false, true);
    splash.show();
    // Qt widgets may be touched only from the GUI thread, so the request just leaves a mark. The
    // button stays enabled until nextIteration, called by the window's own thread, acts on it.
    std::thread requester([&] { splash.requestCancel(); });
    requester.join();
    EXPECT_TRUE(splash.cancelRequested());
    EXPECT_TRUE(splash.ButtonCancel->isEnabled());
    EXPECT_TRUE(splash.nextIteration());
    EXPECT_FALSE(splash.ButtonCancel->isEnabled());
}

TEST(WaitingWindows, AWindowManagerCloseIsStornoAndNeitherCloseNorMinimiseTakesTheWindowAway)
{
    // The form stays disabled while the work runs, so the waiting window is the
    // only way back: it must stay, and a close asks for the cancel.
    QWidget main;
    main.show();
    setApplicationMainForm(&main);
    auto progress = TProgressObject::CreateProgressBar(QStringLiteral("Přenos"), true, true);
    TSplashWindow splash(&main, QStringLiteral("Čtení"), false, true);
    auto silent = TProgressObject::CreateProgressBar(QStringLiteral("Bez storna"), false, false);
    // The function members hide the different interfaces of the two classes, so that one loop puts
    // all three windows through the same checks.
    struct Case {
        const char *name;
        QWidget *window;
        std::function<void()> show;
        std::function<bool()> step;
        bool cancels;
    } cases[] = {
        {"progress", progress->window(), [&] { progress->Show(); }, [&] { return progress->Step(0); }, true},
        {"splash", &splash, [&] { splash.show(); }, [&] { return splash.nextIteration(); }, true},
        {"progress without Storno", silent->window(), [&] { silent->Show(); }, [&] { return silent->Step(0); }, false},
    };
    for (const Case &c : cases) {
        c.show();
        EXPECT_FALSE(c.window->close()) << c.name;
        EXPECT_TRUE(c.window->isVisible()) << c.name;
        // Without a Storno button the close is still refused, but it must not count as a cancel.
        // Step(0) polls without moving the bar.
        EXPECT_EQ(c.step(), c.cancels) << c.name;
        c.window->showMinimized();
        // Window state changes arrive as events, so the window gets up to five rounds to restore
        // itself.
        for (int i = 0; i < 5 && c.window->isMinimized(); ++i)
            QApplication::processEvents();
        EXPECT_FALSE(c.window->isMinimized()) << c.name;
        EXPECT_TRUE(c.window->isVisible()) << c.name;
    }
    EXPECT_FALSE(main.isEnabled());
    progress->Hide();
    splash.hide();
    // The silent window is still shown here, so it does not hold the form disabled; only the other
    // two had to go.
    EXPECT_TRUE(main.isEnabled());
    setApplicationMainForm(nullptr);
}
