// The main window base: lists opened by class name, the windows of the last
// run reopened with the front-most one in front, an unknown class reported
// while the others still open, placement corrections, both tilings, and the
// switch that closes without asking.

#include "BrowserFixture.h"

#include "TAbstractAppWindow.h"
#include "TAbstractBrowser.h"
#include "TDBGrid.h"

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

// The cases pass state between main windows through the user settings alone: one window, or the
// test itself, writes an entry there and a window created later reads it. Settings must therefore
// be in place before the window that reads them is built.
class MainWindow : public BrowserTest {
protected:
    // Gives one "class/parameter" string per window in childForms() order, so comparing two lists
    // checks the order as well as the set. A window without a parameter ends in a bare slash, as
    // in "TOsobaBrowser/".
    QStringList openClasses(TAbstractAppWindow &main)
    {
        QStringList names;
        for (TAbstractStatusSavingForm *f : main.childForms())
            names << f->className() + u'/' + f->GetIDParameter();
        return names;
    }
};

TEST_P(MainWindow, ReopensTheWindowsOfTheLastRunFrontMostInFront)
{
    {
        // The inner block destroys this window before the second one is made, so only the saved
        // settings can carry the list over.
        TAbstractAppWindow main;
        main.show();
        // Opened as C, B, empty; asking for B again moves it ahead, which gives B, empty, C from
        // front to back.
        main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("C"), {});
        main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("B"), {});
        main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QString(), {});
        // Asking again for an open window brings it to the front.
        TAbstractStatusSavingForm *b = main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("B"), {});
        EXPECT_EQ(main.childForms().first(), b);
        EXPECT_EQ(main.mdiArea()->subWindowList().size(), 3);
        EXPECT_EQ(openClasses(main), (QStringList{QStringLiteral("TOsobaBrowser/B"), QStringLiteral("TOsobaBrowser/"),
                                                   QStringLiteral("TOsobaBrowser/C")}));
        // Saved while the three windows are still open, since the list is taken from them.
        main.SaveOpenedChildWindows();
        main.SaveWindowState();
    }
    const TGConfigurationContainer *list =
        services.userSettings()->setContext(QStringLiteral("\\MainAppWindow\\LastOpenedChildWindows"), false);
    services.userSettings()->setContext(QString(), false);
    // Stops the test here on a wrong count, because the lines below index into the list.
    ASSERT_EQ(list->currentGetCountOfElements(), 3);
    // Entries are numbered from the front: 0000 is B and the next is the window with the empty
    // parameter.
    EXPECT_EQ(list->currentGetNameOfElement(0), QStringLiteral("0000"));
    EXPECT_EQ(list->currentGetElement(0)->currentGetString(QStringLiteral("IDParameter")), QStringLiteral("B"));
    // An entry with an empty parameter has no IDParameter key.
    EXPECT_EQ(list->currentGetElement(1)->currentIndexOf(QStringLiteral("IDParameter")), -1);

    TAbstractAppWindow again;
    again.show();
    // The stored order is front to back, while each newly opened window comes to the front.
    // Opening the entries simply in that order would leave C in front, so this comparison catches
    // a reversed restore.
    EXPECT_EQ(openClasses(again), (QStringList{QStringLiteral("TOsobaBrowser/B"), QStringLiteral("TOsobaBrowser/"),
                                                QStringLiteral("TOsobaBrowser/C")}));
}

TEST_P(MainWindow, AnUnknownClassIsReportedAndTheOthersOpen)
{
    TGConfigurationContainer *list =
        services.userSettings()->setContext(QStringLiteral("\\MainAppWindow\\LastOpenedChildWindows"), true);
    services.userSettings()->setContext(QStringLiteral("\\MDIChildWindows"), true);
    services.userSettings()->setContext(QString(), false);
    for (const char *cls : {"TOsobaBrowser", "TZrusenaTrida"}) {
        auto entry = TGConfigurationContainer::Create();
        entry->currentSetString(QStringLiteral("ClassName"), QLatin1String(cls), true);
        // The count is read before the item is added, so the names come out as 0000 and then 0001,
        // the form the window itself saves.
        list->currentAddItem(QStringLiteral("%1").arg(list->currentGetCountOfElements(), 4, 10, QLatin1Char('0')),
                             std::move(entry));
    }
    TAbstractAppWindow main;
    main.show();
    EXPECT_EQ(main.childForms().size(), 1);
    // Comparing the whole list also proves that nothing else was reported.
    EXPECT_EQ(messages, QStringList{QStringLiteral("Třída nemodálního okna: \"TZrusenaTrida\" není registrovaná!")});
}

TEST_P(MainWindow, PlacementTilingAndClosing)
{
    TGConfigurationContainer *state =
        services.userSettings()->setContext(QStringLiteral("\\MainAppWindow\\WindowState"), true);
    services.userSettings()->setContext(QString(), false);
    {
        // Stored on a larger screen: it opens whole on this one.
        state->currentSetInteger(QStringLiteral("Left"), 300, true);
        state->currentSetInteger(QStringLiteral("Top"), 10, true);
        state->currentSetInteger(QStringLiteral("Width"), 5000, true);
        state->currentSetInteger(QStringLiteral("Height"), 5000, true);
        TAbstractAppWindow large;
        large.show();
        const QRect avail = large.screen()->availableGeometry();
        // Within the screen but for the frame the window system adds.
        const QMargins frame(large.geometry().left() - large.frameGeometry().left(),
                             large.geometry().top() - large.frameGeometry().top(),
                             large.frameGeometry().right() - large.geometry().right(),
                             large.frameGeometry().bottom() - large.geometry().bottom());
        // geometry() leaves the frame out and frameGeometry() includes it, so their differences
        // are the frame's margins. The allowed area is the available screen grown by those
        // margins, plus five pixels to the left and above.
        EXPECT_TRUE(avail.adjusted(-5, -5, 0, 0).marginsAdded(frame).contains(large.geometry()))
            << large.geometry().x() << "," << large.geometry().width() << " frame " << frame.left();
        // The area above is a little larger than the screen, so the size needs its own check.
        EXPECT_LE(large.width(), avail.width());
        EXPECT_LE(large.height(), avail.height());
    }
    state = services.userSettings()->setContext(QStringLiteral("\\MainAppWindow\\WindowState"), true);
    services.userSettings()->setContext(QString(), false);
    // Written after the first window is gone, so nothing it may store can replace these values.
    state->currentSetInteger(QStringLiteral("Left"), 5000, true);
    state->currentSetInteger(QStringLiteral("Top"), 10, true);
    state->currentSetInteger(QStringLiteral("Width"), 50, true);
    state->currentSetInteger(QStringLiteral("Height"), 400, true);
    TAbstractAppWindow main;
    main.show();
    // Left 5000 lies off the screen and becomes 0; width 50 is raised to 100.
    EXPECT_EQ(main.geometry().left(), 0);
    EXPECT_EQ(main.geometry().width(), 100);
    // A window 100 wide would leave no useful room for tiling two lists.
    main.resize(900, 700);
    main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("1"), {});
    main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("2"), {});
    main.tileHorizontally();
    QList<QMdiSubWindow *> subs = main.mdiArea()->subWindowList();
    // Horizontal tiling stacks the windows in rows: equal widths, different tops. Vertical tiling
    // below sets them side by side. Exact pixels are not compared.
    EXPECT_EQ(subs[0]->width(), subs[1]->width());
    EXPECT_NE(subs[0]->y(), subs[1]->y());
    main.tileVertically();
    EXPECT_EQ(subs[0]->height(), subs[1]->height());
    EXPECT_NE(subs[0]->x(), subs[1]->x());

    EXPECT_TRUE(TAbstractAppWindow::closesWithoutQuestion({QStringLiteral("kvorix"), QStringLiteral("-neq")}));
    // This argument differs from the accepted one both in the missing dash and in letter case.
    EXPECT_FALSE(TAbstractAppWindow::closesWithoutQuestion({QStringLiteral("kvorix"), QStringLiteral("NEQ")}));
    // Must be set before close(), which asks its question through this handler.
    setMessageHandler([](const TMessageRequest &) -> std::optional<TMsgButton> { return TMsgButton::No; });
    EXPECT_FALSE(main.close()); // "Ukončit aplikaci?" answered No
    EXPECT_TRUE(main.isVisible());
}

// The main window's status bar tells the count of its current list alone: a
// list behind it that counts its rows later does not write over it, and each
// list shows its own when it comes to the front. Another program taking the
// focus takes nothing away: the current list's tool bar stays where it is.
class StatusWindow : public TAbstractAppWindow {
public:
    // Keeps every count in call order, so a test can tell no write at all from a repeated write of
    // the same text.
    QStringList counts;
    bool showsListStatus() const override { return true; }
    void setListStatus(const QString &, const QString &count) override { counts << count; }
};

TEST_P(MainWindow, TheStatusBarAndTheToolBarAreTheCurrentListsAlone)
{
    StatusWindow main;
    main.resize(900, 700);
    main.show();
    main.activateWindow();
    auto *first = qobject_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("1"), {}));
    auto *second = qobject_cast<TAbstractBrowser *>(main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QStringLiteral("2"), {}));
    // qobject_cast gives null for a window of another class, and both pointers are used below.
    ASSERT_TRUE(first && second);
    QApplication::processEvents();
    ASSERT_EQ(main.mdiArea()->currentSubWindow()->widget(), second);
    // Drops what was written while the lists were opening, so only the direct calls below are
    // seen.
    main.counts.clear();
    first->UpdateStatusBar();
    EXPECT_TRUE(main.counts.isEmpty()) << main.counts.join(u'|').toStdString();
    second->UpdateStatusBar();
    EXPECT_EQ(main.counts, QStringList{second->countText()});

    main.counts.clear();
    // The browser's parent is the QMdiSubWindow that wraps it, and the area activates that
    // wrapper, not the browser.
    main.mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(first->parentWidget()));
    QApplication::processEvents();
    // constLast() must not be called on an empty list. Only the last entry is compared, as
    // switching may write more than once.
    ASSERT_FALSE(main.counts.isEmpty());
    EXPECT_EQ(main.counts.constLast(), first->countText());

    const QWidget *holder = main.controlBar()->parentWidget();
    ASSERT_TRUE(holder && holder->isVisible());
    // A second top-level window takes the activation from the main window, standing in for another
    // program.
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(holder->isVisible()) << "another program's focus hides the tool bar and moves the windows";
    EXPECT_EQ(main.mdiArea()->currentSubWindow()->widget(), first);
}

// Without an instantiation the TEST_P bodies would not run; here each runs once, on SQLite.
INSTANTIATE_TEST_SUITE_P(SQLite, MainWindow, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
