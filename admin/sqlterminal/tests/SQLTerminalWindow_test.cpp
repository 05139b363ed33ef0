// The SQL terminal's window offscreen, on SQLite: running, the commands' tabs,
// the change log of rows edited in the grid, the list reports and exports of
// the result, and the queries taken from the main window's list windows.
#include "CapturedMessages.h"
#include "DbTestDatabase.h"
#include "LogBrowsers.h"
#include "TAbstractAppWindow.h"
#include "TAbstractBrowser.h"
#include "TBrowserReportServices.h"
#include "TBrowserServices.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGConfigurationContainer.h"
#include "TSQLTerminalNMForm.h"
#include "TSQLTerminalRunner.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>
#include <QTimer>

using kvorix::testkit::CapturedMessages;

namespace {

// Runs the SQL terminal's window offscreen and works it through its actions, editor, tabs and
// grid. Fakes stand in for the program around it: one supplies the connection, the user and the
// administrator flag, the other records what is handed to reports and exports. The fixture
// installs the first before a window is built and removes both before the database is closed,
// since they are reached through global pointers. The texts of message windows are collected
// instead of shown. Windows of one test share a settings container, so a second window finds what
// the first one kept.
class TerminalServices : public TBrowserServices {
public:
    // Borrowed from the fixture, which sets it once the database is open; nothing here frees it.
    TConnection *conn = nullptr;
    bool admin = true;
    TConnection *connection() const override { return conn; }
    bool isAdministrator() const override { return admin; }
    QString userName() const override { return QStringLiteral("SPRÁVCE"); }
};

// Records what the terminal hands to the report and export windows; the
// windows move the query as a report does.
class FakeReportServices : public TBrowserReportServices {
public:
    std::unique_ptr<TGConfigurationContainer> createReportCCFFromGrid(const QString &, QTableView *) override
    {
        return nullptr;
    }
    void previewColumnarReport(TDataSet &, const QString &, const TGConfigurationContainer *, QTableView *, bool,
                               TGConfigurationContainer &) override
    {
    }
    void showListExports(QWidget *owner, QTableView *grid, TDataSet &dataSet, const QString &browserClassName) override
    {
        // The call is kept as text, so a test can compare the order and the arguments of several
        // calls in one list.
        calls << QStringLiteral("exports %1").arg(browserClassName);
        // The parameters hide the members of the same name, hence this->.
        this->owner = owner;
        this->grid = grid;
        this->dataSet = &dataSet;
        // Leaves the query on its last row, so that a test can see whether the window puts the row
        // back.
        dataSet.last();
    }
    void showListReports(QWidget *owner, TGConfigurationContainer &settings, const QString &browserClassName,
                         TDataSet &dataSet, QTableView *grid, bool formReportsOnly,
                         const TGConfigurationContainer *) override
    {
        // The bool is printed as a number, so a call with formReportsOnly false ends in 0.
        calls << QStringLiteral("reports %1 %2").arg(browserClassName).arg(formReportsOnly);
        // Writes a mark into the container it was given; the test looks for it in the window's own
        // settings to prove which part was passed.
        settings.currentSetString(QStringLiteral("Shown"), QStringLiteral("yes"), true);
        this->owner = owner;
        this->grid = grid;
        this->dataSet = &dataSet;
        dataSet.last();
    }
    void getReportNames(const QString &, QStringList &, bool) override {}
    void previewReport(const QString &, const QString &, TDataSet &, QTableView *, bool,
                       const TGConfigurationContainer *) override
    {
    }
    void printReport(const QString &, const QString &, TDataSet &, QTableView *, bool,
                     const TGConfigurationContainer *, bool, int, int) override
    {
    }

    QStringList calls;
    // These pointers are only compared with the window's own objects and are not owned.
    QWidget *owner = nullptr;
    QTableView *grid = nullptr;
    TDataSet *dataSet = nullptr;
};

class SQLTerminalWindowTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // Without a database there is no connection to hand to the services, so nothing further is
        // set up or installed.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DB_LOG);
        conn->execute(QStringLiteral("create table Pokus (Kod integer not null primary key, Nazev varchar(40))"));
        conn->execute(QStringLiteral("insert into Pokus (Kod, Nazev) values (1, 'jedna')"));
        services.conn = conn.get();
        // Installed as a plain pointer to a member of the fixture, so it must be taken back before
        // the fixture goes, which TearDown does.
        TBrowserServices::install(&services);
    }
    void TearDown() override
    {
        TBrowserServices::install(nullptr);
        // The report services installed by a test are a local of that test and already gone at
        // this point; the pointer must not reach the next test.
        TBrowserReportServices::install(nullptr);
        DbFrameworkTest::TearDown();
    }
    // The caller owns the form and settings belong to the fixture, so a window can be destroyed
    // and a new one opened on the same settings.
    std::unique_ptr<TSQLTerminalNMForm> window()
    {
        auto form = std::make_unique<TSQLTerminalNMForm>(nullptr, &settings, QString(), TFormData());
        form->resize(700, 500);
        form->show();
        return form;
    }
    QStringList logged(const QString &column)
    {
        QStringList values;
        TDataSet q(conn.get());
        // The column's name is put into the SQL as it stands, so pass only names of SYS_DB_LOG.
        // The second sort key orders rows written at the same timestamp.
        q.setSQL(QStringLiteral("select %1 from SYS_DB_LOG order by GTimeStamp, GTimeStampAddValue").arg(column));
        q.open();
        for (q.first(); !q.eof(); q.next())
            values << q.field(0)->asString().trimmed();
        return values;
    }

    TGConfigurationContainer settings;
    TerminalServices services;
};

// The right is checked in the constructor, so the flag has to be cleared before the window is
// made, and no half-built window is left over.
TEST_P(SQLTerminalWindowTest, OnlyAnAdministratorOpensIt)
{
    services.admin = false;
    EXPECT_THROW(TSQLTerminalNMForm(nullptr, &settings, QString(), TFormData()), ESQLTerminalError);
}

TEST_P(SQLTerminalWindowTest, RunsQueriesIntoTheGridAndCommandsWithAMessage)
{
    CapturedMessages messages;
    auto form = window();
    form->M_SQLText->setPlainText(QStringLiteral("\n   \n-- all\nselect Kod, Nazev from Pokus"));
    form->A_Execute->trigger();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    // Running also tidies the editor: the blank lines at the top are gone, while the comment that
    // follows them stays.
    EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("-- all\nselect Kod, Nazev from Pokus"));
    ASSERT_TRUE(form->Query->active());
    EXPECT_EQ(form->DBGrid->model()->rowCount(), 1);
    EXPECT_EQ(form->DBGrid->model()->index(0, 1).data().toString(), QStringLiteral("jedna"));
    EXPECT_GT(form->resultPanelHeight(), 0);

    // A row edited in the grid is written to the change log.
    const int before = logged(QStringLiteral("GEventType")).size();
    // The edit is only held in the query until it is posted, so neither the table nor the log can
    // be checked before the next line.
    ASSERT_TRUE(form->DBGrid->model()->setData(form->DBGrid->model()->index(0, 1), QStringLiteral("první")));
    form->Query->post(); // as leaving the row does
    EXPECT_EQ(scalar(QStringLiteral("select Nazev from Pokus where Kod = 1")).toString(), QStringLiteral("první"));
    // Exactly one row is added by the edit. It is an UPDATE without a START before it, unlike a
    // statement run from the editor.
    EXPECT_EQ(logged(QStringLiteral("GEventType")).mid(before), QStringList{"UPDATE"});

    form->M_SQLText->setPlainText(QStringLiteral("delete from Pokus"));
    form->A_Execute->trigger();
    // A command without rows reports its success in a message; the select above was silent because
    // its rows show the result.
    EXPECT_EQ(messages.texts, QStringList{"SQL příkaz proveden v pořádku."});
    EXPECT_FALSE(form->Query->active());
    // The result panel folds away together with the closed query, so the rows of the earlier
    // select do not look like the answer to the delete.
    EXPECT_EQ(form->resultPanelHeight(), 0);

    form->M_SQLText->setPlainText(QStringLiteral("delete from Nic"));
    form->A_Execute->trigger();
    ASSERT_EQ(messages.texts.size(), 2);
    // The failure's message carries the name of the unknown table, taken from the database's own
    // words.
    EXPECT_TRUE(messages.texts[1].contains(QStringLiteral("Nic"))) << messages.texts[1].toStdString();
    EXPECT_EQ(logged(QStringLiteral("GEventType")).last(), QStringLiteral("ERROR"));
    form->M_SQLText->clear();
    form->A_Execute->trigger();
    // value(2) gives an empty string when the message is absent, so the check fails instead of
    // reading past the end of the list.
    EXPECT_EQ(messages.texts.value(2), QStringLiteral("Není zadán žádný SQL příkaz!"));
    EXPECT_EQ(logged(QStringLiteral("GSrcDescription")).last(), QStringLiteral("SQL terminál"));
}

// A statement that runs long shows the waiting window over every other one;
// its Storno stops the statement and the failure says so.
TEST_P(SQLTerminalWindowTest, TheWaitingWindowsStornoStopsALongStatement)
{
    CapturedMessages messages;
    auto form = window();
    // A count to 1000000000 keeps the statement busy far longer than the timer needs to find the
    // waiting window.
    form->M_SQLText->setPlainText(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000000) "
        "select count(*) from n"));
    bool heldAll = false;
    QTimer press;
    // The action below does not return until the statement ends, so the button must be pressed
    // from a timer. It can fire only because events are handled while the statement runs.
    QObject::connect(&press, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("SplashWindow") && w->isVisible()) {
                // Noted before the click, because the window may be gone afterwards. Application
                // modality is what keeps the other windows from being used during the run.
                heldAll = w->windowModality() == Qt::ApplicationModal;
                if (auto *storno = w->findChild<QPushButton *>(QStringLiteral("ButtonCancel")))
                    storno->click();
            }
    });
    // Repeats every 50 ms because the moment the waiting window appears is not known; ticks before
    // that find nothing and do no harm.
    press.start(50);
    form->A_Execute->trigger();
    press.stop();
    EXPECT_TRUE(heldAll);
    // One message only: the stop is reported as a failure, with no success message beside it.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].endsWith(QStringLiteral("SQL příkaz přerušen uživatelem!")))
        << messages.texts[0].toStdString();
    EXPECT_FALSE(form->Query->active());
}

TEST_P(SQLTerminalWindowTest, KeepsTheCommandsInTabsAndSettings)
{
    CapturedMessages messages;
    {
        auto form = window();
        EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
        form->M_SQLText->setPlainText(QStringLiteral("select 1"));
        // The first answer differs from the existing "SQL 1" only in case and is refused, after
        // which the window asks again and gets "Osoby".
        QStringList answers{QStringLiteral("sql 1"), QStringLiteral("Osoby")};
        // Replaces the question to the user, which would otherwise wait for input. Returning false
        // means cancelled, so the asking ends when the answers run out.
        form->askName = [&](const QString &, QString &name) {
            if (answers.isEmpty())
                return false;
            name = answers.takeFirst();
            return true;
        };
        form->A_NewCommand->trigger();
        EXPECT_EQ(messages.texts, QStringList{"SQL příkaz s takovým názvem již existuje!"});
        EXPECT_EQ(form->currentCommand(), QStringLiteral("Osoby"));
        EXPECT_TRUE(form->M_SQLText->toPlainText().isEmpty());
        form->M_SQLText->setPlainText(QStringLiteral("select * from Osoba"));
        // Changing the tab must first keep the text of the tab being left; "select * from Osoba"
        // is looked for again after the window is reopened.
        form->TabControl->setCurrentIndex(0);
        EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select 1"));

        const QString file = dir.filePath(QStringLiteral("dotaz.sql"));
        // Saves the text of the current tab, "select 1", so both tabs opened from the file must
        // show it.
        form->saveToFile(file);
        form->openFile(file);
        form->openFile(file);
        // Opening the same file twice does not reuse the tab: the first is "dotaz.sql", the second
        // gets a number.
        EXPECT_EQ(form->currentCommand(), QStringLiteral("dotaz.sql (2)"));
        EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select 1"));
        form->A_DeleteCommand->trigger();
        // There were four tabs: SQL 1, Osoby and two from the file. Deleting the current one
        // leaves three and goes to the first.
        EXPECT_EQ(form->TabControl->count(), 3);
        EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
    }
    // Closed and opened again: the texts were kept.
    auto form = window();
    EXPECT_EQ(form->TabControl->tabText(1), QStringLiteral("Osoby"));
    form->TabControl->setCurrentIndex(1);
    EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select * from Osoba"));
    // Three deletions for the three tabs; the last one does not leave the window without a tab but
    // gives an empty "SQL 1".
    for (int i = 0; i < 3; ++i)
        form->A_DeleteCommand->trigger();
    EXPECT_EQ(form->TabControl->count(), 1);
    EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
    EXPECT_TRUE(form->M_SQLText->toPlainText().isEmpty());
}

TEST_P(SQLTerminalWindowTest, ReportsAndExportsReachTheInstalledServicesWithTheResult)
{
    // A second row is needed: with one row, the move to the last row made by the services would go
    // unnoticed.
    conn->execute(QStringLiteral("insert into Pokus (Kod, Nazev) values (2, 'dva')"));
    CapturedMessages messages;
    {
        auto form = window();
        EXPECT_FALSE(form->A_Reports->isEnabled()); // nothing installed
    }
    FakeReportServices reports;
    // The services are declared before the form that uses them, so they are destroyed after it.
    TBrowserReportServices::install(&reports);
    auto form = window();
    ASSERT_TRUE(form->A_Reports->isEnabled());
    form->A_Reports->trigger();
    // The action is enabled as soon as services are installed, even with no result, so the missing
    // query is answered by a message and the services are not called.
    EXPECT_EQ(messages.texts, QStringList{"SQL není aktivní. Zadejte SQL dotaz a spusťte jej."});
    EXPECT_TRUE(reports.calls.isEmpty());

    form->M_SQLText->setPlainText(QStringLiteral("select Kod, Nazev from Pokus order by Kod"));
    form->A_Execute->trigger();
    form->show();
    // A picture is saved only when the environment variable names a folder; an ordinary run skips
    // this.
    if (const QString shots = qEnvironmentVariable("KVORIX_SCREENSHOTS"); !shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/sql-terminal-result.png"));
    form->A_Reports->trigger();
    form->A_Exports->trigger();
    // The class name is passed as the window spells it, and the expected text must match it letter
    // for letter.
    EXPECT_EQ(reports.calls, (QStringList{"reports SQLTermial 0", "exports SQLTermial"}));
    EXPECT_EQ(reports.owner, form.get());
    EXPECT_EQ(reports.grid, form->DBGrid);
    EXPECT_EQ(reports.dataSet, form->Query);
    // The window's settings keep the reports' part; the row comes back.
    const TGConfigurationContainer *part = settings.currentFindElement(QStringLiteral("Reports"));
    ASSERT_TRUE(part && part->isContainer());
    EXPECT_EQ(part->currentGetStringDefault(QStringLiteral("Shown"), QString()), QStringLiteral("yes"));
    // Both calls moved the query to Kod 2, so Kod 1 shows that the window returned to the row it
    // was on.
    EXPECT_EQ(form->Query->fieldByName(QStringLiteral("Kod")).asInteger(), 1);
    // Still just the message from before the query ran; the report and the export added none.
    EXPECT_EQ(messages.texts.size(), 1);
}

TEST_P(SQLTerminalWindowTest, TakesTheQueriesOfTheOpenListWindows)
{
    using namespace SystemTableNames;
    for (const QString &table : {SYS_DDEF, SYS_USR, SYS_FLT, SYS_SCR, SYS_LOG})
        createSystemTable(table);
    // ShowChildWindow finds windows by class name, so both kinds have to be registered before the
    // main window is asked for them.
    registerLogBrowsers();
    registerSQLTerminal();
    TAbstractAppWindow main;
    main.resize(1000, 700);
    main.show();
    // The list window must be open before the queries are taken, as they come from the windows
    // open at that moment.
    ASSERT_NE(main.ShowChildWindow(QStringLiteral("TLogCSBrowser"), QString(), {}), nullptr);
    auto *terminal = qobject_cast<TSQLTerminalNMForm *>(
        main.ShowChildWindow(QStringLiteral("TSQLTerminalNMForm"), QString(), {}));
    ASSERT_NE(terminal, nullptr);
    const QString listSQL = qobject_cast<TAbstractBrowser *>(
                                main.FindChildWindow(QStringLiteral("TLogCSBrowser"), QString()))
                                ->GetDataSet()
                                ->sql();
    // An empty query would let the comparison with the editor's text succeed without proving
    // anything.
    ASSERT_FALSE(listSQL.isEmpty());
    terminal->A_LoadBrowersQueries->trigger();
    terminal->A_LoadBrowersQueries->trigger(); // taken again: the same command, one tab
    QStringList tabs;
    for (int i = 0; i < terminal->TabControl->count(); ++i)
        tabs << terminal->TabControl->tabText(i);
    EXPECT_EQ(tabs, (QStringList{"SQL 1", "TLogCSBrowser (1)"}));
    // The command is named after the list window's class with a number, and its tab becomes the
    // current one.
    EXPECT_EQ(terminal->currentCommand(), QStringLiteral("TLogCSBrowser (1)"));
    EXPECT_EQ(terminal->M_SQLText->toPlainText(), listSQL);
    EXPECT_TRUE(terminal->A_LoadBrowersQueries->shortcut().matches(QKeySequence(QStringLiteral("Ctrl+Alt+B"))));
}

INSTANTIATE_TEST_SUITE_P(Db, SQLTerminalWindowTest, testing::Values(TestBackend::SQLite), testBackendName);

// The grid shows numbers as reports and exports print them: an exact number
// with its places and the locale's decimal comma, a computed one (SUM,
// COALESCE, + 0) exact though its first group sums to a whole number.
class SQLTerminalNumbers : public SQLTerminalWindowTest {};

// Runs on both databases, because computed columns reach the grid with whatever type the database
// gives them, and the expected texts are the same for both.
TEST_P(SQLTerminalNumbers, TheGridShowsNumbersAsReportsPrintThem)
{
    conn->execute(QStringLiteral("create table Platba (Kod integer not null primary key, Skupina integer, "
                                 "Castka numeric(12,2), Sazba numeric(9,4))"));
    // Group 1 is chosen so that 300.50 + 355.50 = 656.00: its sum is a whole number, yet it must
    // show two places. 1.005 likewise has fewer places than its column's four.
    for (const char *row : {"1, 1, 300.50, 0", "2, 1, 355.50, 1.005", "3, 2, 18.25, 0", "4, 3, 16.75, 0"})
        conn->execute(QStringLiteral("insert into Platba values (%1)").arg(QLatin1String(row)));
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // The default locale belongs to the whole process; the guard resets it even when an assertion
    // leaves the test early.
    const auto systemLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    CapturedMessages messages;
    auto form = window();
    // Reads the texts the grid's model gives for display, top to bottom, which is the formatting
    // under test.
    const auto column = [&form](int c) {
        QStringList texts;
        for (int r = 0; r < form->DBGrid->model()->rowCount(); ++r)
            texts << form->DBGrid->model()->index(r, c).data().toString();
        return texts;
    };
    form->M_SQLText->setPlainText(QStringLiteral("select Skupina, sum(Castka) as Soucet, coalesce(max(Castka), 0) as "
                                                 "Nejvic, min(Castka) + 0 as Nejmin, max(Sazba) as Sazba from Platba "
                                                 "group by Skupina order by Skupina"));
    form->A_Execute->trigger();
    ASSERT_TRUE(form->Query->active()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(column(1), (QStringList{"656,00", "18,25", "16,75"}));
    EXPECT_EQ(column(2), (QStringList{"355,50", "18,25", "16,75"}));
    EXPECT_EQ(column(3), (QStringList{"300,50", "18,25", "16,75"}));
    // The places come from the column, numeric(9,4): 1.005 is filled up to 1,0050 and zero is
    // shown as 0,0000.
    EXPECT_EQ(column(4), (QStringList{"1,0050", "0,0000", "0,0000"}));
}

// A derived fixture is a suite of its own and does not take over the base fixture's parameters, so
// it is instantiated here, with Firebird added.
INSTANTIATE_TEST_SUITE_P(Db, SQLTerminalNumbers, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
