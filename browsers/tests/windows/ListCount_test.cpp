// The count of the real list window, on SQLite and Firebird: it reads the
// list's statement as the list's database does (a quote inside a Firebird
// q-literal included), counts exactly the rows the list shows under its row
// restriction and filter.

#include "BrowserFixture.h"

#include "../OwnConditionFilter.h"

#include "FilterConditions.h"
#include "SystemTableNames.h"
#include "TBrowserFilter.h"
#include "TAbstractAppWindow.h"
#include "TDBGrid.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QAction>

#include <algorithm>

namespace {

class ListCount : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table Osoba (Kod integer not null primary key, Prijmeni varchar(30) not null, "
                                     "Jmeno varchar(30), Narozen timestamp, Plat float)"));
        using namespace SystemTableNames;
        for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT})
            createSystemTable(table);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName) values ('KVORIX', 'JAN')"));
        const char *people[] = {"Novák", "Nováková", "Dvořák", "O'Brien", "Svoboda"};
        for (int i = 0; i < 5; ++i)
            conn->execute(QStringLiteral("insert into Osoba (Kod, Prijmeni) values (:k, :p)"),
                          {i + 1, QString::fromUtf8(people[i])});
        services.conn = conn.get();
        TBrowserServices::install(&services);
        registerFormClass<TOsobaBrowser>();
    }
    void TearDown() override
    {
        TBrowserServices::install(nullptr);
        DbFrameworkTest::TearDown();
    }
    template <class Browser = TOsobaBrowser>
    std::unique_ptr<Browser> open()
    {
        TGConfigurationContainer *own = settings.setContext(QStringLiteral("TOsobaBrowser"), true);
        return std::unique_ptr<Browser>(createForm<Browser>(nullptr, own));
    }
    // Shown and painted, and the events handled until the count is there (or the time is up).
    static void showUntilCounted(TOsobaBrowser &list, const std::function<bool()> &done)
    {
        list.resize(600, 400);
        list.show();
        list.grid()->viewport()->grab();
        QDeadlineTimer deadline(5000);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    static QList<int> codes(TDataSet &data)
    {
        QList<int> out;
        for (data.first(); !data.eof(); data.next())
            out << data.fieldByName(QStringLiteral("Kod")).asInteger();
        std::sort(out.begin(), out.end());
        return out;
    }

    TestServices services;
    TGConfigurationContainer settings;
    kvorix::testkit::CapturedMessages captured;
};

// An ordinary name with an apostrophe, written as a Firebird q-literal: the
// list reopened with the filter chosen counts after its first paint what it shows.
TEST_P(ListCount, CountsWhatTheListShowsWithAQuoteInAFirebirdLiteral)
{
    services.restrictPersons(QStringLiteral("(Osoba.Kod <> 2)"), firebird() ? dbpInterBase : dbpSQLite);
    const QString name = firebird() ? QStringLiteral("q'{O'Brien}'") : QStringLiteral("'O''Brien'");
    {
        std::unique_ptr<TOsobaBrowser> list = open();
        list->filter()->insertFilter(QStringLiteral("Irové"),
                                     *ownConditionFilter(QStringLiteral("o.Prijmeni = %1 or o.Kod < 3").arg(name)), false);
        list->filter()->SetActualFilterName(QStringLiteral("Irové"));
    }
    std::unique_ptr<TOsobaBrowser> list = open();
    showUntilCounted(*list, [&] { return !list->countText().isEmpty(); });
    EXPECT_EQ(list->labelFilterSetting()->text(), QStringLiteral("Irové"));
    EXPECT_EQ(codes(*list->GetDataSet()), (QList<int>{1, 4}));
    EXPECT_EQ(list->countText(), QStringLiteral("2 záznamy"));
    EXPECT_TRUE(captured.texts.isEmpty()) << captured.texts.join(u'\n').toStdString();
}

// A main window whose status bar shows the current list's state and count.
class TStatusMainWindow : public TAbstractAppWindow {
public:
    bool showsListStatus() const override { return true; }
    void setListStatus(const QString &state, const QString &count) override
    {
        shownState = state;
        shownCount = count;
    }
    QString shownState, shownCount = QStringLiteral("?");
};

// The lists a switch to another firm (or a new login) closes take their count
// off the status bar: the next firm's lists show their own, or none.
TEST_P(ListCount, TheStatusBarLosesTheCountOfTheListsClosed)
{
    TStatusMainWindow main;
    main.resize(800, 600);
    main.show();
    auto *list = dynamic_cast<TOsobaBrowser *>(main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QString(), {}));
    ASSERT_TRUE(list);
    list->UpdateRecordCount();
    list->UpdateStatusBar();
    EXPECT_EQ(main.shownCount, QStringLiteral("5 záznamů"));
    main.FreeNonModalForms();
    EXPECT_EQ(main.shownCount, QString());
}

// A quick search that selects rows shows their count on the main window's
// status bar while the search is open, and all of them once it ends.
TEST_P(ListCount, TheStatusBarCountsWhatAQuickSearchSelects)
{
    TStatusMainWindow main;
    main.resize(800, 600);
    main.show();
    auto *list = dynamic_cast<TOsobaBrowser *>(main.ShowChildWindow(QStringLiteral("TOsobaBrowser"), QString(), {}));
    ASSERT_TRUE(list);
    list->StartQuickSearch();
    list->quickSearchEdit()->setText(QStringLiteral("nov"));
    list->ExecuteQuickSearch();
    QApplication::processEvents();
    EXPECT_EQ(main.shownCount, QStringLiteral("2 záznamy"));
    list->A_Refresh->trigger();
    QApplication::processEvents();
    EXPECT_EQ(main.shownCount, QStringLiteral("5 záznamů"));
    EXPECT_TRUE(captured.texts.isEmpty()) << captured.texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, ListCount, testing::Values(TestBackend::SQLite, TestBackend::Firebird), testBackendName);

// A list over a selectable procedure that counts its runs.
class TCountedRunsBrowser : public TOsobaBrowser {
public:
    using TOsobaBrowser::TOsobaBrowser;
    TDataSet *GetDefaultDataSet() override
    {
        query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        query->setSQL(QStringLiteral("select p.N, p.Popis from Pocitane p"));
        return query.get();
    }
};

using ListOpening = ListCount;

// The list runs its statement once before its first screen: its fields come
// from the statement prepared, not from a run of it without rows, which a
// Firebird server answers only after reading the whole table.
TEST_P(ListOpening, RunsItsStatementOnceBeforeItsFirstScreen)
{
    conn->execute(QStringLiteral("create sequence Behy"));
    conn->execute(QStringLiteral("create procedure Pocitane returns (N integer, Popis varchar(10)) as "
                                 "begin N = gen_id(Behy, 1); Popis = 'a'; suspend; end"));
    std::unique_ptr<TCountedRunsBrowser> list = open<TCountedRunsBrowser>();
    EXPECT_EQ(scalar(QStringLiteral("select gen_id(Behy, 0) from rdb$database")).toInt(), 1);
    EXPECT_EQ(list->GetDataSet()->fieldByName(QStringLiteral("N")).asInteger(), 1);
    EXPECT_TRUE(captured.texts.isEmpty()) << captured.texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, ListOpening, testing::Values(TestBackend::Firebird), testBackendName);

} // namespace
