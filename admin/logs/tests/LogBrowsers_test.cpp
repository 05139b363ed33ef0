// The log windows offscreen on SQLite: only an administrator opens them, the
// filter panel narrows the rows by bound values, and the record form shows a
// row in full.
#include "CapturedMessages.h"
#include "DBLog.h"
#include "DisplayedUserName.h"
#include "EventLog.h"
#include "DbTestDatabase.h"
#include "LogBrowsers.h"
#include "LogRecordForms.h"
#include "SystemTableNames.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>

#include <thread>

using kvorix::testkit::CapturedMessages;

namespace {

// Stands in for the application's services. The tests change its fields directly, and the windows
// see the change at their next call.
class LogServices : public TBrowserServices {
public:
    TConnection *conn = nullptr;
    bool admin = true;
    TConnection *connection() const override { return conn; }
    bool isAdministrator() const override { return admin; }
    int securityType() const override { return 2; }
};

class LogBrowsersTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The base class may have skipped or failed the test, and then there may be no connection
        // to create tables on.
        if (IsSkipped() || HasFatalFailure())
            return;
        using namespace SystemTableNames;
        // SYS_DB_LOG is not among these tables, so a test that needs its rows creates it itself.
        for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT, SYS_SCR, SYS_LOG})
            createSystemTable(table);
        // The second name holds an apostrophe, a semicolon and a comment mark, so it would break
        // any statement it was pasted into as text.
        const char *users[] = {"JAN", "O'Brien'; delete from SYS_LOG --", "EVA"};
        int i = 0;
        // A braced list is evaluated from left to right, so the minute uses i before ++i raises
        // it. The rows get 8:00 with 1, 8:01 with 2 and 8:02 with 3, which gives them a definite
        // order.
        for (const char *user : users)
            conn->execute(QStringLiteral("insert into SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, "
                                         "GCategory, GDecription, GComment) values ('KVORIX', ?, ?, ?, 'Systém', "
                                         "'Přihlášení', ?)"),
                          {wallClockDateTime(QDate(2024, 3, 1), QTime(8, i)), ++i, QString::fromUtf8(user),
                           QStringLiteral("první řádek\rdruhý řádek")});
        services.conn = conn.get();
        TBrowserServices::install(&services);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it must be withdrawn before
        // the fixture is destroyed.
        TBrowserServices::install(nullptr);
        DbFrameworkTest::TearDown();
    }
    int userFilter(const TLogBrowser &window) const
    {
        // The index is looked up by column rather than fixed, so the tests do not depend on the
        // order of the filters. The answer is -1 when there is none, which the callers assert
        // against.
        for (int i = 0; i < window.filters().count(); ++i)
            if (window.filters().definitions()[size_t(i)].column == QLatin1String("UserName"))
                return i;
        return -1;
    }

    LogServices services;
    // Every test gets a new fixture and so starts with fresh settings, while the windows within
    // one test share them.
    TGConfigurationContainer settings;
};

// A database without named users logs every change as the implicit user
// "¤": the window shows who wrote the row as the computer knew him, and its
// user filter offers that user by the name he is shown by.
TEST_P(LogBrowsersTest, TheImplicitUserShowsAsTheComputersUser)
{
    conn->execute(QStringLiteral("insert into SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, GNetUser, "
                                 "GCategory, GDecription) values ('KVORIX', ?, 9, ?, 'eva', 'Systém', 'Záloha')"),
                  {wallClockDateTime(QDate(2024, 3, 2), QTime(9, 0)), QStringLiteral("¤")});
    CapturedMessages messages;
    std::unique_ptr<TLogCSBrowser> window(createForm<TLogCSBrowser>(nullptr, &settings));
    const int user = userFilter(*window);
    ASSERT_GE(user, 0);
    QComboBox *users = window->valueLists[user];
    // findData searches the data behind the items, not their texts. The list must therefore keep
    // the stored "¤" as data while it shows another name.
    const int implicit = users->findData(QStringLiteral("¤"));
    ASSERT_GE(implicit, 0);
    EXPECT_EQ(users->itemText(implicit), displayedUserName(QStringLiteral("¤")));
    // Setting the index from code does not emit activated in Qt, so the signal is emitted by hand
    // to act as a user's choice.
    emit users->activated(implicit);
    window->filterButtons[user]->setChecked(true);
    TDataSet *query = window->GetDataSet();
    // The table holds four rows here, three from SetUp and the one added above, and only the last
    // belongs to "¤".
    ASSERT_EQ(query->recordCount(), 1);
    const TField &name = query->fieldByName(QStringLiteral("UserName"));
    EXPECT_EQ(name.displayText(), QStringLiteral("eva"));
    EXPECT_EQ(name.asString().trimmed(), QStringLiteral("¤")) << "the stored name stays";
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

TEST_P(LogBrowsersTest, OnlyAnAdministratorOpensThem)
{
    // The services are already installed by pointer, so changing the flag is enough.
    services.admin = false;
    EXPECT_THROW(createForm<TLogCSBrowser>(nullptr, &settings), TGException);
    EXPECT_THROW(createForm<TDBLogCSBrowser>(nullptr, &settings), TGException);
}

TEST_P(LogBrowsersTest, TheFilterPanelNarrowsTheRowsByTheValuesAsTheyAre)
{
    CapturedMessages messages;
    std::unique_ptr<TLogCSBrowser> window(createForm<TLogCSBrowser>(nullptr, &settings));
    window->show();
    TDataSet *query = window->GetDataSet();
    ASSERT_TRUE(query && query->active());
    EXPECT_EQ(query->recordCount(), 3);
    const int user = userFilter(*window);
    ASSERT_GE(user, 0);
    QComboBox *users = window->valueLists[user];
    ASSERT_TRUE(users);
    // Each of the three rows has a different user, so the list of distinct values has three
    // entries.
    EXPECT_EQ(users->count(), 3);

    const QString hostile = QStringLiteral("O'Brien'; delete from SYS_LOG --");
    window->valueChosen(user, hostile);
    window->filterButtons[user]->setChecked(true);
    EXPECT_EQ(query->recordCount(), 1);
    EXPECT_EQ(query->fieldByName(QStringLiteral("UserName")).asString().trimmed(), hostile);
    // The filter is already on, so choosing another value must refresh the rows at once, without
    // the button being pressed again.
    window->valueChosen(user, QStringLiteral("EVA"));
    EXPECT_EQ(query->recordCount(), 1);
    EXPECT_EQ(query->fieldByName(QStringLiteral("UserName")).asString().trimmed(), QStringLiteral("EVA"));
    // The count is read straight from the table, past the filter. Three rows show that the delete
    // inside the user name was compared as a value and never executed.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG")).toInt(), 3);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();

    // The switch and the value stay for the next window.
    window.reset();
    // The first window is already destroyed, so the switch and the value can reach this one only
    // through the shared settings object.
    std::unique_ptr<TLogCSBrowser> again(createForm<TLogCSBrowser>(nullptr, &settings));
    EXPECT_TRUE(again->filterButtons[user]->isChecked());
    EXPECT_EQ(again->valueLists[user]->currentText(), QStringLiteral("EVA"));
    EXPECT_EQ(again->GetDataSet()->recordCount(), 1);
}

TEST_P(LogBrowsersTest, TheChangeLogsFilterBarFitsAnOrdinaryMainWindow)
{
    createSystemTable(SystemTableNames::SYS_DB_LOG);
    // A long source description among the values a filter offers: the bar
    // stays within a main window on a screen 1024 pixels wide.
    DBLog_AddRecord(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Osoba"),
                    QStringLiteral("UPDATE"), QString(100, u'Z'), QStringLiteral("update Osoba set Jmeno = 'a'"));
    std::unique_ptr<TDBLogCSBrowser> window(createForm<TDBLogCSBrowser>(nullptr, &settings));
    window->show();
    auto *panel = window->findChild<QWidget *>(QStringLiteral("FilterPanel"));
    ASSERT_TRUE(panel);
    // The limit of 1000 leaves 24 of the 1024 pixels for the frame around the window. A bar that
    // grew with its longest value would fail here because of the 100 letters Z.
    EXPECT_LT(panel->minimumSizeHint().width(), 1000);
    EXPECT_LT(window->minimumSizeHint().width(), 1000);
}

TEST_P(LogBrowsersTest, TheRecordFormShowsARowAndMovesTheQuery)
{
    std::unique_ptr<TLogCSBrowser> window(createForm<TLogCSBrowser>(nullptr, &settings));
    TDataSet *query = window->GetDataSet();
    query->last();
    // The form gets the window's own query by reference, so its moves are visible in the query, as
    // the check of currentRow below relies on.
    TLogRecordForm form(window.get(), *query, TLogKind::EventLog);
    EXPECT_EQ(form.values[0]->text(), QStringLiteral("KVORIX"));
    // The comment was stored with a bare carriage return, and the memo must show it as a line
    // break.
    EXPECT_EQ(form.MemoComment->toPlainText(), QStringLiteral("první řádek\ndruhý řádek"));
    const QString last = form.values[2]->text();
    form.A_Next->trigger(); // stays on the last row
    EXPECT_EQ(form.values[2]->text(), last);
    form.A_First->trigger();
    EXPECT_EQ(query->currentRow(), 0);
    EXPECT_NE(form.values[2]->text(), last);
}

// The log windows open in the main window show the rows written to their
// logs meanwhile: by a save in the window thread, and by another thread (a
// terminal's read).
TEST_P(LogBrowsersTest, OpenLogWindowsShowTheRowsWrittenMeanwhile)
{
    createSystemTable(SystemTableNames::SYS_DB_LOG);
    // ShowChildWindow below finds the windows by their class names, so they have to be registered
    // first.
    registerLogBrowsers();
    CapturedMessages messages;
    TAbstractAppWindow main;
    auto *events = dynamic_cast<TLogBrowser *>(main.ShowChildWindow(QStringLiteral("TLogCSBrowser"), {}, {}));
    auto *changes = dynamic_cast<TLogBrowser *>(main.ShowChildWindow(QStringLiteral("TDBLogCSBrowser"), {}, {}));
    // The cast gives null when a window was not opened or has another type, and the test stops
    // here before using it.
    ASSERT_TRUE(events && changes);
    ASSERT_EQ(events->GetDataSet()->recordCount(), 3);
    DBLog_AddRecord(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Osoba"),
                    QStringLiteral("UPDATE"), QStringLiteral("Osoba"), QStringLiteral("Jméno"));
    std::thread reader([this] {
        DB_AddRecordToLog(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("Čtení terminálu"));
        // The connection object is shared with the window thread, so the thread gives up its own
        // part of it before it ends.
        conn->releaseThreadConnection();
    });
    // After the join both rows are written, so the loop below waits only for the windows to notice
    // them.
    reader.join();
    const auto rows = [](TLogBrowser *window) { return window->GetDataSet()->recordCount(); };
    // The windows can refresh only while this thread processes events. The loop ends as soon as
    // the counts are 4 and 1, and the 60 seconds are just an upper limit for a slow machine. After
    // a timeout the two checks below report what was missing.
    for (QDeadlineTimer deadline(60000); (rows(events) != 4 || rows(changes) != 1) && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(rows(events), 4);
    EXPECT_EQ(rows(changes), 1);
    // The pointers to both windows are used for the last time before this call. The messages are
    // checked after it, so an error shown while closing fails the test too.
    main.FreeNonModalForms();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, LogBrowsersTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
