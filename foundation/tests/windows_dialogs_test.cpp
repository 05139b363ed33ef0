/*
 * Checks two message windows: a question with three buttons and a viewer for lists of text lines.
 * For the question, the size rules are tested as plain functions, then the built dialog, then the
 * call that shows it and returns the answer. A modal call returns only when its window closes, so
 * whenModal has to be given the reaction before the call is made. The viewer frees itself after
 * closing through a deferred delete, which the tests deliver by hand, as they do not return to an
 * event loop.
 */
#include "GMessags.h"
#include "TGException.h"
#include "TStringListViewerForm.h"
#include "TThreeButtonsDialogForm.h"
#include "windows_test_util.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>

TEST(ThreeButtonsDialog, SizesFollowTheMessage)
{
    // The label is held between 250 and 700, so 200 is raised and 1000 cut.
    EXPECT_EQ(threeButtonsLabelWidth(200), 250);
    EXPECT_EQ(threeButtonsLabelWidth(1000), 700);
    // The dialog is the label plus 50 across and 100 down, but at least 400 by 125: 250 + 50 = 300
    // becomes 400 and 13 + 100 = 113 becomes 125, while 700 by 52 gives 750 by 152.
    EXPECT_EQ(threeButtonsDialogSize(QSize(250, 13)), QSize(400, 125));
    EXPECT_EQ(threeButtonsDialogSize(QSize(700, 52)), QSize(750, 152));
    // Both limits apply to the label itself, so the dialog never shrinks as the label grows.
    EXPECT_EQ(threeButtonsDialogSize(QSize(300, 25)), QSize(400, 125));
    EXPECT_EQ(threeButtonsDialogSize(QSize(349, 24)), QSize(400, 125));
    // The width limit is met exactly at 350 + 50 = 400; one more pixel of label starts to widen
    // the dialog.
    EXPECT_EQ(threeButtonsDialogSize(QSize(350, 40)), QSize(400, 140));
    EXPECT_EQ(threeButtonsDialogSize(QSize(351, 40)), QSize(401, 140));
}

TEST(ThreeButtonsDialog, BuiltFromTheArguments)
{
    const QString longMessage = QString(QStringLiteral("Dlouhá zpráva o změnách struktury databáze. ")).repeated(8);
    TThreeButtonsDialogForm d(nullptr, QStringLiteral("Restrukturalizace"), longMessage, QStringLiteral("&Ano"),
                              QStringLiteral("&Ne"), QStringLiteral("&Storno"), 3);
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Restrukturalizace"));
    EXPECT_EQ(d.LabelTextMessage->width(), 700);
    EXPECT_GT(d.LabelTextMessage->height(), QFontMetrics(d.font()).height()); // wrapped
    EXPECT_EQ(d.width(), 750);
    EXPECT_EQ(d.height(), d.LabelTextMessage->height() + 100);
    EXPECT_EQ(d.B_2->text(), QStringLiteral("&Ne"));
    EXPECT_TRUE(d.B_3->isDefault());
    EXPECT_EQ(d.buttonNumber(), 3);
    EXPECT_EQ(d.B_1->geometry(), QRect(37, 8, 100, 25));

    TThreeButtonsDialogForm none(nullptr, QString(), QStringLiteral("Krátká"), QStringLiteral("1"),
                                 QStringLiteral("2"), QStringLiteral("3"), 0);
    // Default number 0 marks no button as default, yet the answer is preset to 1.
    EXPECT_EQ(none.buttonNumber(), 1);
    EXPECT_FALSE(none.B_1->isDefault() || none.B_2->isDefault() || none.B_3->isDefault());
    EXPECT_EQ(none.size(), QSize(400, 125));
}

TEST(ThreeButtonsDialog, AnswersTheButtonPressedOrTheDefault)
{
    // The reaction is set up first, because ShowThreeButtonsDialog blocks until the dialog closes.
    const auto ask = [](int defaultButton, std::function<void(QWidget *)> answer) {
        whenModal(answer);
        return ShowThreeButtonsDialog(nullptr, QStringLiteral("Dotaz"), QStringLiteral("Co dál?"),
                                      QStringLiteral("Uložit"), QStringLiteral("Zahodit"), QStringLiteral("Zpět"),
                                      defaultButton);
    };
    EXPECT_EQ(ask(2, [](QWidget *w) {
                  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                  // Goes to the widget with the focus, as a typed key would, or to the dialog
                  // itself when none has it.
                  QApplication::sendEvent(w->focusWidget() ? w->focusWidget() : w, &enter);
              }),
              2);
    // Closing without a button answers the default number, and 1 when that is 0.
    EXPECT_EQ(ask(2, [](QWidget *w) { w->close(); }), 2);
    EXPECT_EQ(ask(0, [](QWidget *w) { w->close(); }), 1);
    EXPECT_EQ(ask(1, [](QWidget *w) { w->findChild<QPushButton *>(QStringLiteral("B_3"))->click(); }), 3);
    // Enter presses the button that has the focus, not the default one.
    EXPECT_EQ(ask(2, [](QWidget *w) {
                  auto *third = w->findChild<QPushButton *>(QStringLiteral("B_3"));
                  third->setFocus();
                  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                  QApplication::sendEvent(third, &enter);
              }),
              3);
}

TEST(StringListViewer, SaveAsksBeforeReplacingAFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("protokol.txt"));
    int asked = 0;
    const auto no = [&](const QString &) { ++asked; return false; };
    const auto yes = [&](const QString &) { ++asked; return true; };
    const auto content = [&] {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    };

    // The refusing callback does not matter while the file is new, as it is not asked. The saved
    // text gets a closing line break.
    EXPECT_TRUE(saveViewerText(name, QStringLiteral("řádek 1\nřádek 2"), no));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(content(), QStringLiteral("řádek 1\nřádek 2\n"));
    // A refusal returns false and leaves the earlier content whole; agreement below replaces it
    // instead of appending.
    EXPECT_FALSE(saveViewerText(name, QStringLiteral("jiný"), no));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(content(), QStringLiteral("řádek 1\nřádek 2\n"));
    EXPECT_TRUE(saveViewerText(name, QStringLiteral("jiný"), yes));
    EXPECT_EQ(content(), QStringLiteral("jiný\n"));
    EXPECT_THROW(saveViewerText(dir.filePath(QStringLiteral("chybí/x.txt")), QStringLiteral("a"), yes), EWriteError);
}

// A result's lines are read whole without scrolling where the screen allows
// it; lines beyond the screen keep the window within it.
TEST(StringListViewer, TheWindowGrowsToItsLinesUpToMostOfTheScreen)
{
    const QStringList reasons = {
        QStringLiteral("Chyba při přenosu uživatelů do terminálu: T1."),
        QStringLiteral("Uživatel: Eva Divná (GHIJKLMNOP) má kód identifikačního média, který není šestnáctkové číslo."),
        QStringLiteral("Uživatelé: Jan Nový (00000000001), Eva Malá (00000000002) mají v terminálu stejnou kartu "
                       "0000000000."),
        QStringLiteral("Uvedení uživatelé nebyli do terminálu přeneseni.")};
    const struct {
        const char *what;
        QStringList lines;
        bool whole;
    } cases[] = {
        {"a result's reasons", reasons, true},
        {"one short line", {QStringLiteral("x")}, true},
        {"lines beyond the screen", {QString(2000, u'W')}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<TStringListViewerForm> viewer = ShowStringListViewer(QStringLiteral("Výsledek"), c.lines, false, true);
        ASSERT_TRUE(viewer);
        // Lets the window be shown and laid out before its sizes and scroll ranges are read below.
        QCoreApplication::processEvents();
        const QRect screen = viewer->screen()->availableGeometry();
        EXPECT_GE(viewer->width(), 584);
        EXPECT_GE(viewer->height(), 364);
        // The minimum of 584 wins on a small screen: 9/10 of 600 is 540, below it, while 1920
        // allows 1728.
        EXPECT_LE(viewer->width(), std::max(584, screen.width() * 9 / 10));
        EXPECT_LE(viewer->height(), std::max(364, screen.height() * 8 / 10));
        if (c.whole) {
            EXPECT_EQ(viewer->Memo->horizontalScrollBar()->maximum(), 0);
            EXPECT_EQ(viewer->Memo->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_GT(viewer->Memo->horizontalScrollBar()->maximum(), 0);
        }
        viewer->A_Close->trigger();
        // Without this the closed viewer would live on into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(StringListViewer, ShowsTheLinesReadOnlyAndFreesItselfWhenClosed)
{
    // The QPointer turns null when the viewer is destroyed, which is how the test sees it free
    // itself; a plain pointer would dangle.
    QPointer<TStringListViewerForm> viewer = ShowStringListViewer(
        QStringLiteral("Změny"), {QStringLiteral("první"), QStringLiteral("druhý")}, false, true);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Změny"));
    EXPECT_EQ(viewer->Memo->toPlainText(), QStringLiteral("první\ndruhý"));
    EXPECT_TRUE(viewer->Memo->isReadOnly());
    EXPECT_EQ(viewer->Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(viewer->A_Close->shortcut(), QKeySequence(Qt::Key_Escape));
    EXPECT_EQ(viewer->A_SaveToFile->toolTip(), QStringLiteral("Uložit do souboru"));
    EXPECT_TRUE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    viewer->A_Close->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(viewer.isNull());

    // Modal: returns once closed, and the viewer is gone.
    QPointer<QWidget> modal;
    // The modal call answers null, so the window is caught here while it is open, and triggering
    // A_Close is what lets the call return.
    whenModal([&](QWidget *w) {
        modal = w;
        qobject_cast<TStringListViewerForm *>(w)->A_Close->trigger();
    });
    EXPECT_EQ(ShowStringListViewer(QStringLiteral("Modální"), {QStringLiteral("x")}, true, false), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(modal.isNull());
}
