// Open lists read again after a save: beside the window thread, which stays
// free for the user meanwhile, and each list where it was scrolled to.

#include "BrowserFixture.h"
#include "../OwnConditionFilter.h"

#include "TAbstractAppWindow.h"
#include "TDBGrid.h"
#include "FilterConditions.h"
#include "TBrowserFilter.h"
#include "TOrderAndGroupingSettings.h"
#include "TSplashWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A function of SQLite statements that the test holds shut: a statement that
// calls it outside the window thread waits there until the test opens it.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool shut = false;
    int waiting = 0;

    static Gate &instance()
    {
        static Gate gate;
        return gate;
    }
    void setShut(bool s)
    {
        std::lock_guard guard(lock);
        shut = s;
        changed.notify_all();
    }
    int waitingNow()
    {
        std::lock_guard guard(lock);
        return waiting;
    }
    static void pass(sqlite3_context *context, int, sqlite3_value **)
    {
        Gate &g = instance();
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            std::unique_lock guard(g.lock);
            ++g.waiting;
            g.changed.wait(guard, [&g] { return !g.shut; });
            --g.waiting;
        }
        sqlite3_result_int(context, 1);
    }
    static int install(sqlite3 *db, const char **, const sqlite3_api_routines *)
    {
        sqlite3_create_function(db, "vratka", 0, SQLITE_UTF8, nullptr, &Gate::pass, nullptr, nullptr);
        return SQLITE_OK;
    }
};

using Extension = void (*)();
Extension gateExtension() { return reinterpret_cast<Extension>(&Gate::install); }

// The persons read through the gate.
class TGatedBrowser : public TOsobaBrowser {
    Q_OBJECT
public:
    using TOsobaBrowser::TOsobaBrowser;
    TDataSet *GetDefaultDataSet() override
    {
        query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        query->setSQL(QStringLiteral("select o.Kod, o.Prijmeni, o.Jmeno from Osoba o where vratka() = 1 order by o.Kod"));
        return query.get();
    }
};

class ListRefresh : public BrowserTest {
protected:
    void SetUp() override
    {
        // Every connection opened from now on knows the gate.
        sqlite3_auto_extension(gateExtension());
        BrowserTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        registerFormClass<TGatedBrowser>();
        main.resize(800, 600);
        main.show();
    }
    void TearDown() override
    {
        Gate::instance().setShut(false);
        main.FreeNonModalForms();
        BrowserTest::TearDown();
        sqlite3_cancel_auto_extension(gateExtension());
    }
    template <class List>
    List *show()
    {
        return dynamic_cast<List *>(main.ShowChildWindow(QString::fromLatin1(List::staticMetaObject.className()), {}, {}));
    }
    static bool waitFor(const std::function<bool()> &done)
    {
        for (QDeadlineTimer deadline(60000); !done() && !deadline.hasExpired();)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }
    static QStringList names(TAbstractBrowser *list)
    {
        QStringList shown;
        TDataSet *ds = list->GetDataSet();
        for (int row = 0; row < ds->fetchedCount(); ++row)
            shown << ds->valueAt(row, &ds->fieldByName(QStringLiteral("Jmeno"))).toString();
        return shown;
    }

    // Runs what starts a read with the gate shut and clicks Storno once the
    // waiting window shows; the gate opens a moment later, so that the read
    // given up can end.
    void stornoOnceWaiting(const std::function<void()> &start)
    {
        Gate::instance().setShut(true);
        std::thread opener;
        QTimer watch;
        watch.setInterval(50);
        QObject::connect(&watch, &QTimer::timeout, &main, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *splash = qobject_cast<TSplashWindow *>(w); splash && splash->isVisible()) {
                    watch.stop();
                    opener = std::thread([] {
                        QThread::msleep(300);
                        Gate::instance().setShut(false);
                    });
                    splash->ButtonCancel->click();
                    return;
                }
        });
        watch.start();
        start();
        if (opener.joinable())
            opener.join();
        Gate::instance().setShut(false);
    }

    TAbstractAppWindow main;
};

TEST_P(ListRefresh, TheWindowThreadIsFreeWhileAnotherListIsReadAgain)
{
    auto *persons = show<TOsobaBrowser>();
    auto *gated = show<TGatedBrowser>();
    ASSERT_TRUE(persons && gated);
    const QStringList before = names(gated);
    ASSERT_EQ(before.size(), 5);
    // The list's own count, read beside after its open, has ended: only the
    // reading again is held at the gate.
    ASSERT_TRUE(waitFor([gated] { return gated->countText() == QStringLiteral("5 záznamů"); }));
    Gate::instance().setShut(true);

    TDataSet *edited = persons->GetDataSet();
    ASSERT_TRUE(edited->locate(QStringLiteral("Jmeno"), QStringLiteral("Eva")));
    edited->edit();
    edited->fieldByName(QStringLiteral("Jmeno")).setValue(QStringLiteral("Evženie"));
    edited->post();
    // The other list is being read again, held at the gate: the window thread
    // runs the events meanwhile, and the list shows its rows and moves.
    ASSERT_TRUE(waitFor([] { return Gate::instance().waitingNow() == 1; }));
    bool ran = false;
    QTimer::singleShot(0, &main, [&ran] { ran = true; });
    ASSERT_TRUE(waitFor([&ran] { return ran; }));
    EXPECT_TRUE(gated->GetDataSet()->refreshingBeside());
    EXPECT_EQ(names(gated), before);
    gated->GetDataSet()->last();
    EXPECT_EQ(gated->GetDataSet()->recNo(), 5);

    Gate::instance().setShut(false);
    EXPECT_TRUE(waitFor([&] { return names(gated).contains(QStringLiteral("Evženie")); })) << names(gated).join(u',').toStdString();
    EXPECT_FALSE(gated->GetDataSet()->refreshingBeside());
    // Where it stood, with its count.
    EXPECT_EQ(gated->GetDataSet()->recNo(), 5);
    EXPECT_EQ(gated->countText(), QStringLiteral("5 záznamů"));
}

// A list read again stays where it was scrolled to, its current column kept.
TEST_P(ListRefresh, AListReadAgainKeepsItsScrollPosition)
{
    auto *persons = show<TOsobaBrowser>();
    ASSERT_TRUE(persons);
    persons->parentWidget()->resize(220, 160);
    TDBGrid *grid = persons->grid();
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        grid->setColumnWidth(c, 150);
    QCoreApplication::processEvents();
    const int last = grid->model()->columnCount() - 1;
    grid->setCurrentIndex(grid->model()->index(2, last));
    grid->scrollTo(grid->currentIndex());
    QCoreApplication::processEvents();
    const int scrolled = grid->horizontalScrollBar()->value();
    ASSERT_GT(scrolled, 0);

    persons->Refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), scrolled);
    EXPECT_EQ(grid->currentIndex().column(), last);
    EXPECT_EQ(grid->currentIndex().row(), 2);

    conn->execute(QStringLiteral("update Osoba set Jmeno = 'Honza' where Jmeno = 'Jan'"));
    persons->RefreshBeside();
    ASSERT_TRUE(waitFor([&] { return names(persons).contains(QStringLiteral("Honza")); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->horizontalScrollBar()->value(), scrolled);
    EXPECT_EQ(grid->currentIndex().column(), last);
}

// A list given a new statement (an order chosen anew) reads it beside the
// window thread: the windows keep working and the list shows its rows until
// the new ones are read; a Storno of the waiting window leaves the list as it
// was.
TEST_P(ListRefresh, ANewOrderIsReadBesideTheWindowThreadAndStornoKeepsTheOldOne)
{
    auto *gated = show<TGatedBrowser>();
    ASSERT_TRUE(gated);
    const QStringList before = names(gated);
    ASSERT_EQ(before.size(), 5);
    const QString ascending = gated->GetDataSet()->sql();
    ASSERT_FALSE(ascending.contains(QStringLiteral("order by"), Qt::CaseInsensitive)) << ascending.toStdString();
    const QString descending = ascending + QStringLiteral("\norder by o.Kod desc");
    Gate::instance().setShut(true);
    bool held = false;
    QTimer::singleShot(0, &main, [&] {
        // Inside the wait for the new rows: the old ones still shown.
        if (waitFor([] { return Gate::instance().waitingNow() == 1; }))
            held = gated->GetDataSet()->sql() == ascending && names(gated) == before;
        Gate::instance().setShut(false);
    });
    EXPECT_TRUE(gated->ActivateSQL({descending}));
    EXPECT_TRUE(held);
    EXPECT_EQ(gated->GetDataSet()->sql(), descending);
    QStringList reversed = before;
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(names(gated), reversed);

    // Storno once the waiting window shows.
    bool activated = true;
    stornoOnceWaiting([&] { activated = gated->ActivateSQL({ascending}); });
    EXPECT_FALSE(activated);
    EXPECT_FALSE(gated->GetDataSet()->refreshingBeside());
    EXPECT_EQ(gated->GetDataSet()->sql(), descending);
    EXPECT_EQ(names(gated), reversed);
}

// A list opening reads its rows beside the window thread, which
// runs its events meanwhile; a Storno of the waiting window leaves the list
// without rows, and a refresh reads them.
TEST_P(ListRefresh, AListOpensBesideTheWindowThreadAndStornoLeavesItWithoutRows)
{
    Gate::instance().setShut(true);
    bool held = false;
    QTimer::singleShot(0, &main, [&] {
        if (waitFor([] { return Gate::instance().waitingNow() == 1; }))
            held = true;
        Gate::instance().setShut(false);
    });
    auto *gated = show<TGatedBrowser>();
    ASSERT_TRUE(gated);
    EXPECT_TRUE(held);
    EXPECT_EQ(names(gated).size(), 5);
    EXPECT_EQ(gated->recordCount(), 5);
    main.FreeNonModalForms();

    stornoOnceWaiting([&] { gated = show<TGatedBrowser>(); });
    ASSERT_TRUE(gated);
    EXPECT_FALSE(gated->GetDataSet()->active());
    EXPECT_FALSE(gated->GetDataSet()->refreshingBeside());
    EXPECT_EQ(gated->countText(), QString());
    gated->Refresh();
    EXPECT_EQ(names(gated).size(), 5);
    EXPECT_EQ(gated->countText(), QStringLiteral("5 záznamů"));
}

// An order or a filter chosen from its menu, or a quick search, given up by
// the waiting window's Storno leaves the list as it was: its rows, and the
// order's and the filter's names beside it, in its menus and kept for its
// next opening; nothing is said to be wrong.
TEST_P(ListRefresh, StornoOfAChosenOrderFilterOrSearchKeepsTheListAndSaysNothing)
{
    auto *gated = show<TGatedBrowser>();
    ASSERT_TRUE(gated);
    TOrderAndGroupingSettings *orders = gated->orderSettings();
    ASSERT_TRUE(orders);
    for (const auto &[name, list] : {std::pair{QStringLiteral("Kód"), QStringLiteral("o.Kod")},
                                     std::pair{QStringLiteral("Jméno"), QStringLiteral("o.Jmeno")}}) {
        QString made = name;
        orders->createSetting(made);
        orders->storeOrder(made, list);
    }
    gated->filter()->insertFilter(QStringLiteral("Bez prvního"),
                                  *fieldConditionFilter(QStringLiteral("Kod"), foGreater, QStringLiteral("1")), false);
    gated->BuildOrderMenu();
    gated->BuildFilterMenu();
    const auto action = [](QMenu *menu, const QString &text) -> QAction * {
        for (QAction *a : menu->actions())
            if (a->text().remove(u'&') == text)
                return a;
        return nullptr;
    };
    const auto checked = [](QMenu *menu) {
        QStringList names;
        for (QAction *a : menu->actions())
            if (a->isChecked())
                names << a->text().remove(u'&');
        return names;
    };
    action(gated->orderMenu(), QStringLiteral("Kód"))->trigger();
    action(gated->filterMenu(), QStringLiteral("Bez prvního"))->trigger();
    const QStringList before = names(gated);
    ASSERT_EQ(before.size(), 4);
    ASSERT_EQ(gated->labelOrderSetting()->text(), QStringLiteral("Kód"));
    ASSERT_EQ(gated->labelFilterSetting()->text(), QStringLiteral("Bez prvního"));
    messages.clear();

    // Each chosen with the read held, and given up by Storno once the waiting
    // window shows.
    const auto stornoOf = [&](QAction *chosen) {
        stornoOnceWaiting([chosen] { chosen->trigger(); });
        EXPECT_FALSE(gated->GetDataSet()->refreshingBeside());
    };
    for (QAction *chosen : {action(gated->orderMenu(), QStringLiteral("Jméno")),
                            action(gated->filterMenu(), QStringLiteral("< Nefiltrovat >"))}) {
        SCOPED_TRACE(chosen->text().toStdString());
        stornoOf(chosen);
        EXPECT_EQ(names(gated), before);
        EXPECT_EQ(gated->labelOrderSetting()->text(), QStringLiteral("Kód"));
        EXPECT_EQ(orders->getCurrentSettingName(), QStringLiteral("Kód"));
        EXPECT_EQ(checked(gated->orderMenu()), QStringList{QStringLiteral("Kód")});
        EXPECT_EQ(gated->labelFilterSetting()->text(), QStringLiteral("Bez prvního"));
        EXPECT_EQ(gated->filter()->GetActualFilterName(), QStringLiteral("Bez prvního"));
        EXPECT_EQ(checked(gated->filterMenu()), QStringList{QStringLiteral("Bez prvního")});
        EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
        messages.clear();
    }
    // A quick search given up the same way keeps the rows it had, with
    // nothing said and the text typed left to search again.
    gated->StartQuickSearch();
    gated->quickSearchEdit()->setText(QStringLiteral("Ev"));
    gated->quickSearchTimer()->stop();
    QAction search;
    QObject::connect(&search, &QAction::triggered, gated, [gated] { gated->ExecuteQuickSearch(); });
    stornoOf(&search);
    EXPECT_EQ(names(gated), before);
    EXPECT_EQ(gated->quickSearchEdit()->text(), QStringLiteral("Ev"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // A refresh reads the list as it was.
    gated->Refresh();
    EXPECT_EQ(names(gated), before);

    // A filter chosen while a quick search selects the rows, given up: the
    // search's rows with its text, its mark and the filter's name as before,
    // and the next order read still selects them.
    gated->ExecuteQuickSearch();
    const QStringList searched = names(gated);
    ASSERT_EQ(searched, QStringList{QStringLiteral("Eva")});
    const QString searchCondition = gated->quickSearchCondition();
    const QString mark = gated->quickSearchMark()->text();
    ASSERT_FALSE(searchCondition.isEmpty());
    stornoOf(action(gated->filterMenu(), QStringLiteral("< Nefiltrovat >")));
    EXPECT_EQ(names(gated), searched);
    EXPECT_EQ(gated->quickSearchEdit()->text(), QStringLiteral("Ev"));
    EXPECT_EQ(gated->quickSearchCondition(), searchCondition);
    EXPECT_FALSE(gated->quickSearchPanel()->isHidden());
    EXPECT_EQ(gated->quickSearchMark()->text(), mark);
    EXPECT_EQ(gated->labelFilterSetting()->text(), QStringLiteral("Bez prvního"));
    EXPECT_EQ(checked(gated->filterMenu()), QStringList{QStringLiteral("Bez prvního")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    // So does "Obnovit", which ends the selection, given up.
    stornoOf(gated->A_Refresh);
    EXPECT_EQ(names(gated), searched);
    EXPECT_EQ(gated->quickSearchEdit()->text(), QStringLiteral("Ev"));
    EXPECT_EQ(gated->quickSearchMark()->text(), mark);
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    action(gated->orderMenu(), QStringLiteral("Jméno"))->trigger();
    EXPECT_EQ(names(gated), searched);
}

INSTANTIATE_TEST_SUITE_P(Db, ListRefresh, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace

#include "ListRefresh_test.moc"
