// The database main windows offscreen over a fake host: which commands and
// items the rules leave to an administrator, a plain user, an unusable
// database and the switch "maintenance"; the handlers' effects (re-login,
// restore, restructuring, connected computers, user menus, script manager,
// connection string); the status panels; the family window's database
// switch, processed firm and backup on close; and the quick menu.

#include "TAbstractDBAppWindow.h"
#include "TAbstractStatusSavingForm.h"
#include "TBrowserServices.h"
#include "TDBAppHost.h"
#include "TGConfigurationContainer.h"
#include "TQORAbstractDBAppWindow.h"
#include "UserScriptList.h"

#include "CapturedMessages.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDockWidget>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QStatusTipEvent>
#include <QTimer>

#include <gtest/gtest.h>

using kvorix::testkit::CapturedMessages;

namespace {

// A host that answers from its fields and writes down what was asked of it.
class FakeHost : public TDBAppHost {
public:
    // The one source for the state of the database and the user: menuInput() and the single
    // getters such as connected() and platform() answer from it, so they cannot disagree. A test
    // changes it before the window is built, or calls UpdateMenuItems() afterwards where the menus
    // have to follow.
    TDBAppMenuInput input;
    QStringList deniedItems; // menu rights the user lacks
    QStringList calls;
    // Login results, taken from the front one per connectToDatabase(); once the list is used up
    // every further login gives 2. In these tests the window stays open after 2 and closes after 1
    // or 0.
    QList<int> connectAnswers{2};
    QString user = QStringLiteral("JAN");
    bool restoreAnswer = true;
    bool selectorAnswer = true;
    bool newerDefinitions = false;
    bool backupSetting = false;
    bool throwOnRestructure = false;
    bool listInUse = false;
    bool chosenOnCommandLine = false;
    QString database = QStringLiteral("Firma A");
    QString firm1 = QStringLiteral("Firma s.r.o."), firm2 = QStringLiteral("Brno");
    QList<std::pair<QString, QString>> lists;
    std::unique_ptr<TGConfigurationContainer> scripts = TGConfigurationContainer::Create();
    std::unique_ptr<TGConfigurationContainer> descriptions = TGConfigurationContainer::Create();

    TDBAppMenuInput menuInput() override
    {
        TDBAppMenuInput in = input;
        // The right is attached to a copy at each call and looks into deniedItems when it is
        // asked, so later changes of the list count. A menuRight put into input by a test would be
        // overwritten here.
        in.menuRight = [this](const QString &item) { return !deniedItems.contains(item); };
        return in;
    }
    void applyMenuRights(QWidget *root) override
    {
        // The base class goes first, so that the denied items are hidden last and stay hidden
        // whatever it showed. The search starts from the window of root and goes by object name,
        // thus it reaches actions outside root too.
        TDBAppHost::applyMenuRights(root);
        for (const QString &name : deniedItems)
            for (QAction *a : root->window()->findChildren<QAction *>(name))
                a->setVisible(false);
    }
    bool connected() override { return input.connected; }
    int platform() override { return input.platform; }
    bool administrator() override { return input.administrator; }
    QString userName() override { return user; }
    int readReplicaType() override { return input.replicaType; }
    QString connectionString() override
    {
        // The string carries a password on purpose: the connection string test checks that this
        // value does not reach the message.
        return QStringLiteral("Provider=Firebird;Data Source=db;User ID=SYSDBA;Password=tajne");
    }
    // The flag is logged as a digit: "disconnect 1" when the state is to be stored, "disconnect 0"
    // when not.
    void disconnectFromDatabase(bool store) override { calls << QStringLiteral("disconnect %1").arg(store); }
    int connectToDatabase() override
    {
        calls << QStringLiteral("connect");
        // The hook runs after the call is logged and before the result is returned, so its effects
        // are in place when the window learns how the login ended.
        if (onConnect)
            onConnect();
        return connectAnswers.isEmpty() ? 2 : connectAnswers.takeFirst();
    }
    std::function<void()> onConnect; // what the login does besides
    void forgetLoggedUser() override { calls << QStringLiteral("forget user"); }
    void storeUserSettings() override { calls << QStringLiteral("store settings"); }
    // The comma operator logs the call and then yields the value after it as the result; the
    // restore dialogs use the same form with restoreAnswer.
    bool showBackupDatabaseDialog() override { return calls << QStringLiteral("backup database"), true; }
    bool showRestoreDatabaseDialog() override { return calls << QStringLiteral("restore database"), restoreAnswer; }
    bool showCreateReplicaDialog() override { return calls << QStringLiteral("create replica"), true; }
    bool isOnlyApplicationInDatabase() override { return false; }
    void restructureDatabase(bool quick, int defaultRecords) override
    {
        // Logged before the exception, so a failed attempt still appears in calls and its place
        // among the data set calls can be checked.
        calls << QStringLiteral("restructure quick=%1 defaults=%2").arg(quick).arg(defaultRecords);
        if (throwOnRestructure)
            throw TGException(QStringLiteral("Tabulka je zamčena."));
    }
    void restoreReportsAndScripts(bool fail) override { calls << QStringLiteral("restore reports %1").arg(fail); }
    void temporaryCloseAllDataSets() override { calls << QStringLiteral("close data sets"); }
    void openAllTemporaryClosedDataSets() override { calls << QStringLiteral("open data sets"); }
    void loadComputerDescriptions(TGConfigurationContainer &c) override
    {
        // The container is filled from bytes, so the window works on a copy. What it changes there
        // reaches descriptions only through storeComputerDescriptions().
        c.loadFromBytes(descriptions->saveToByteArray());
    }
    void storeComputerDescriptions(const TGConfigurationContainer &c) override
    {
        descriptions->loadFromBytes(c.saveToByteArray());
        calls << QStringLiteral("store descriptions");
    }
    void addRecordToLog(const QString &description, const QString &category) override
    {
        calls << category + QStringLiteral(": ") + description;
    }
    QList<std::pair<QString, QString>> userLists() override { return lists; }
    std::unique_ptr<TGConfigurationContainer> userScriptList() override
    {
        // The caller owns this copy; changing it leaves scripts as the test prepared them.
        auto copy = TGConfigurationContainer::Create();
        copy->loadFromBytes(scripts->saveToByteArray());
        return copy;
    }
    void runUserScript(const QString &category, const QString &script) override
    {
        calls << QStringLiteral("run %1/%2").arg(category, script);
    }
    void openScriptManager(QWidget *) override { calls << QStringLiteral("script manager"); }

    bool databaseListInUse() override { return listInUse; }
    bool databaseChosenOnCommandLine() override { return chosenOnCommandLine; }
    bool showDatabaseSelector() override
    {
        calls << QStringLiteral("selector");
        // Only a confirmed selection changes the database. After a cancelled one
        // selectedDatabase() still gives the former name.
        if (selectorAnswer)
            database = QStringLiteral("Firma B");
        return selectorAnswer;
    }
    QString selectedDatabase() override { return database; }
    QString firmLine1() override { return firm1; }
    QString firmLine2() override { return firm2; }
    void showProcessedFirmDialog() override
    {
        calls << QStringLiteral("firm dialog");
        // The firm changes while the dialog "runs", so a caption or panel that is not refreshed
        // afterwards would still show the old name.
        firm1 = QStringLiteral("Nová firma a.s.");
    }
    void showBackupDialog() override { calls << QStringLiteral("product backup"); }
    bool showRestoreDialog() override { return calls << QStringLiteral("product restore"), restoreAnswer; }
    bool backupOnClose() override { return backupSetting; }
    bool shippedDefinitionsNewer() override { return newerDefinitions; }
    void checkDatabaseVersion() override { calls << QStringLiteral("check version"); }
};

// A child window standing for the administration's registered windows.
class FakeChild : public TAbstractNonModalForm {
public:
    using TAbstractNonModalForm::TAbstractNonModalForm;
};

// Installs a fresh host and message capture around each test. The window is a local of the test
// body, so it is destroyed before TearDown withdraws the host it talks to.
class DBAppWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The host must be in place before a window is constructed, because the constructor throws
        // without one.
        TDBAppHost::install(&host);
        // Each test starts with a user without stored window settings.
        if (TGConfigurationContainer *settings = TBrowserServices::instance().userSettings())
            settings->currentClear();
        host.input.securityType = 2;
        // Platform 5 is the file database of these tests and 2 is Firebird. Backup and restore
        // take different ways for the two, so tests of the server way set 2 themselves.
        host.input.platform = 5;
        // The dialog hooks are shared by the whole program. They are emptied before and after each
        // test, since a hook set by a test captures that test's local variables by reference.
        dbAppDialogs() = {};
    }
    void TearDown() override
    {
        TDBAppHost::install(nullptr);
        dbAppDialogs() = {};
    }
    // Builds and shows a window with the title that the caption tests expect in front of the
    // brackets. The host has to be prepared before this call, as showing can already ask it
    // questions and raise messages.
    template <class W>
    std::unique_ptr<W> shown()
    {
        auto w = std::make_unique<W>();
        w->setTitle(QStringLiteral("Docházka"));
        w->resize(1000, 700);
        w->show();
        return w;
    }
    // A name that matches no action is reported as a failure and counts as not visible, so an
    // expectation of "hidden" cannot pass unnoticed because of a misspelt name.
    static bool visible(TAbstractDBAppWindow &w, const char *name)
    {
        auto *a = w.findChild<QAction *>(QLatin1String(name));
        if (!a)
            ADD_FAILURE() << "no " << name;
        return a && a->isVisible();
    }

    FakeHost host;
    CapturedMessages messages;
};

// The window whose restructuring dialog the test answers.
class Window : public TQORAbstractDBAppWindow {
public:
    // Empty stands for a cancelled dialog: AskRestructuringKind() then returns false and leaves
    // the choice untouched. A value is copied into the choice and confirms it.
    std::optional<TRestructuringChoice> answer;

protected:
    bool AskRestructuringKind(TRestructuringChoice &choice) override
    {
        if (answer)
            choice = *answer;
        return answer.has_value();
    }
};

// Each case prepares the host, opens a new window and compares the visibility of the listed names.
// MI_ names are looked up as menu items and A_ names as commands, because a rule may hide one and
// leave the other.
TEST_F(DBAppWindowTest, RulesReachItemsAndCommands)
{
    struct Case {
        const char *name;
        std::function<void(FakeHost &)> set;
        QStringList shown; // "-" in front: hidden
    };
    const Case cases[] = {
        {"administrator with the switch maintenance: the tools are listed; on a database file both the path and "
         "the connection dialog (the way to a server), and the database switch though the list is empty",
         [](FakeHost &h) {
             h.input.administrator = true;
             h.input.maintenance = true;
         },
         {"MI_ProhlizeniLogSouboru", "MI_SQL_Terminal", "MI_ZalohovaniDatabaze", "A_ZalohovaniDatabaze",
          "A_SQL_Terminal", "A_ProhlizeniLogSouboru", "CestaKDatabazi", "ParametryDatabaze", "ZmenaHesla",
          "A_VyberDatabaze", "MI_VyberDatabaze"}},
        {"no database: the database switch and the connection dialog stay",
         [](FakeHost &h) {
             h.input.structureLoaded = false;
             h.input.connected = false;
         },
         {"A_VyberDatabaze", "MI_VyberDatabaze", "ParametryDatabaze", "CestaKDatabazi"}},
        {"plain user without the backup right: item and command hidden, and so are the tools without their items",
         [](FakeHost &h) { h.deniedItems = {QStringLiteral("MI_ZalohovaniDatabaze")}; },
         {"-MI_ZalohovaniDatabaze", "-A_ZalohovaniDatabaze", "MI_ObnovaDatabazeZeZalohy", "-MI_ProhlizeniLogSouboru",
          "-A_ProhlizeniLogSouboru", "-A_ProhlizeniDBLogu", "-MI_SQL_Terminal", "-A_SQL_Terminal",
          "-A_ScriptManager"}},
        {"administrator without the switch maintenance: the tools' keys open nothing",
         [](FakeHost &h) { h.input.administrator = true; },
         {"-MI_SQL_Terminal", "-A_SQL_Terminal", "-A_ProhlizeniLogSouboru", "-A_ProhlizeniDBLogu",
          "-A_ScriptManager", "MI_ZalohovaniDatabaze", "A_ZalohovaniDatabaze"}},
        {"a whole menu denied: the commands of its items go with it",
         [](FakeHost &h) {
             h.input.administrator = true;
             h.input.maintenance = true;
             h.deniedItems = {QStringLiteral("SpravaDatabaze")};
         },
         {"-SpravaDatabaze", "-A_SQL_Terminal", "-A_ZalohovaniDatabaze", "ZmenaHesla"}},
        {"unusable database: only the repair tools, their commands hidden",
         [](FakeHost &h) { h.input.structureLoaded = false; },
         {"SpravaDatabaze", "MI_ZalohovaniDatabaze", "-A_ZalohovaniDatabaze", "RestrukturalizaceDB",
          "-MI_SeznamPripojenychUzivatelu", "-ZmenaHesla", "-MI_UzivatelskeSeznamy", "-A_StavovyRadek"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Cases state only what differs from the defaults, so input and the denied items are reset
        // first. Otherwise the administrator of the first case would still hold in the plain
        // user's case.
        host.input = {};
        host.input.securityType = 2;
        host.input.platform = 5;
        host.deniedItems.clear();
        c.set(host);
        auto w = shown<Window>();
        for (const QString &entry : c.shown) {
            // The leading minus is cut off for the lookup: "-A_SQL_Terminal" looks for
            // "A_SQL_Terminal" and expects it hidden.
            const bool hidden = entry.startsWith(u'-');
            const QString name = hidden ? entry.mid(1) : entry;
            QAction *a = w->findChild<QAction *>(name);
            // A name such as SpravaDatabaze belongs to a QMenu. Its own visibility only tells
            // whether it is popped up at the moment, so the action that represents it in the
            // parent menu is examined.
            if (QMenu *m = w->findChild<QMenu *>(name))
                a = m->menuAction();
            // ASSERT leaves the whole test body, so an unknown name also ends the cases that
            // follow; a wrong visibility is only noted.
            ASSERT_TRUE(a) << name.toStdString();
            EXPECT_EQ(a->isVisible(), !hidden) << name.toStdString();
        }
    }
}

TEST_F(DBAppWindowTest, AdministratorOnlyWindowsOpenByShortcutCommand)
{
    // The log window's class name is registered with a plain child form, so the command can open
    // something without the real administration window.
    TFormClassRegistry::registerClass(QStringLiteral("TLogCSBrowser"),
                                      [](QWidget *owner, TGConfigurationContainer *s, const QString &id,
                                         const TFormData &d) -> TAbstractStatusSavingForm * {
                                          return createForm<FakeChild>(owner, s, id, d);
                                      });
    auto w = shown<Window>();
    QAction *log = w->command(QStringLiteral("A_ProhlizeniLogSouboru"));
    log->trigger();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty()) << "opened for a plain user";
    // The flag changes without UpdateMenuItems(), so the second trigger shows that the command
    // goes by the host's state at that moment and not only by what was visible when the window
    // opened.
    host.input.administrator = true;
    log->trigger();
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    // The SQL terminal is not registered here: a clear message, nothing opened.
    w->command(QStringLiteral("A_SQL_Terminal"))->trigger();
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Tato funkce není v této instalaci programu k dispozici."));

    // The script manager: with the right (or as administrator in an unusable
    // database), never for a plain user.
    w->A_ScriptManagerExecute();
    EXPECT_FALSE(host.calls.contains(QStringLiteral("script manager"))) << "no Edit_scripts right";
    host.input.editScriptsRight = true;
    w->UpdateMenuItems();
    w->A_ScriptManagerExecute();
    EXPECT_TRUE(host.calls.contains(QStringLiteral("script manager")));
    host.calls.clear();
    // The new input also takes back editScriptsRight, so the manager must stay closed although it
    // opened a moment ago. With the administrator flag alone it opens again, even with the
    // structure not loaded.
    host.input = {};
    host.input.structureLoaded = false;
    w->UpdateMenuItems();
    w->A_ScriptManagerExecute();
    EXPECT_TRUE(host.calls.isEmpty()) << "unusable database, plain user";
    host.input.administrator = true;
    w->UpdateMenuItems();
    w->A_ScriptManagerExecute();
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("script manager")});
}

// On an unusable database the command is hidden while its menu item remains as a repair tool. The
// item must therefore work by itself and not depend on the command being visible.
TEST_F(DBAppWindowTest, ItemOfHiddenCommandStillRuns)
{
    host.input.structureLoaded = false;
    auto w = shown<Window>();
    ASSERT_FALSE(w->command(QStringLiteral("A_ZalohovaniDatabaze"))->isVisible());
    w->findChild<QAction *>(QStringLiteral("MI_ZalohovaniDatabaze"))->trigger();
    // calls was not cleared after the window was shown, so this comparison also requires that
    // opening it logged nothing.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("product backup")});
}

TEST_F(DBAppWindowTest, ConnectionStringOnlyInMaintenanceAndWithoutPassword)
{
    host.input.administrator = true;
    auto w = shown<Window>();
    // An administrator without the maintenance switch gets no message at all. Once the switch is
    // on, the same call shows the string, with the user name kept and the password's value left
    // out.
    w->A_Show_ConnectionStringExecute();
    EXPECT_TRUE(messages.texts.isEmpty());
    host.input.maintenance = true;
    w->A_Show_ConnectionStringExecute();
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("User ID=SYSDBA")));
    EXPECT_FALSE(messages.texts[0].contains(QStringLiteral("tajne")));
}

TEST_F(DBAppWindowTest, StatusPanels)
{
    host.input.replicaType = 1;
    auto w = shown<Window>();
    EXPECT_EQ(w->statusPanel(3)->text(), QStringLiteral("JAN"));
    w->setListStatus(QStringLiteral("Prohlížení"), QStringLiteral("12 záznamů"));
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("Prohlížení"));
    EXPECT_EQ(w->statusPanel(1)->text(), QStringLiteral("12 záznamů"));
    QStatusTipEvent tip(QStringLiteral("Zálohování databáze aplikace"));
    // The tip is sent straight to the window, as Qt does when the mouse passes over a menu item.
    // It may fill only the hint panel; the state in panel 0 has to survive it.
    QApplication::sendEvent(w.get(), &tip);
    EXPECT_EQ(w->statusPanel(2)->text(), QStringLiteral("Zálohování databáze aplikace"));
    EXPECT_EQ(w->statusPanel(0)->text(), QStringLiteral("Prohlížení"));
    // A design master shows its picture before the state, a plain database none.
    EXPECT_EQ(w->statusPanel(0)->indent(), 18);
    host.input.replicaType = 0;
    // The picture in panel 0 follows the replica type only when the menu items are updated; the
    // indent then goes from 18 back to 3, as no room for a picture is needed.
    w->UpdateMenuItems();
    EXPECT_EQ(w->statusPanel(0)->indent(), 3);
    EXPECT_EQ(w->statusPanel(0)->width(), 90);
    EXPECT_EQ(w->statusPanel(3)->width(), 150);
}

TEST_F(DBAppWindowTest, ReloginAndFailedLogin)
{
    auto w = shown<Window>();
    // The name changes before the login, so panel 3 shows EVA only if the window asks the host
    // again after connecting.
    host.user = QStringLiteral("EVA");
    host.calls.clear();
    w->command(QStringLiteral("A_PrihlaseniUzivatele"))->trigger();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("disconnect 1"), QStringLiteral("connect")}));
    EXPECT_EQ(w->statusPanel(3)->text(), QStringLiteral("EVA"));
    EXPECT_TRUE(w->isVisible());

    // A restored database: log in again without saving the state; the
    // login refused closes the program without its question.
    host.calls.clear();
    // One refused login is queued. The expected calls end with "forget user", so the refused login
    // also drops the remembered user.
    host.connectAnswers = {1};
    w->command(QStringLiteral("A_ObnovaDatabazeZeZalohy"))->trigger(); // SQLite: the product's restore
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("product restore"), QStringLiteral("disconnect 0"),
                                       QStringLiteral("connect"), QStringLiteral("forget user")}));
    EXPECT_TRUE(w->closingWithoutQuestion());
    EXPECT_FALSE(w->isVisible());
    // The normal way of closing asks "Ukončit aplikaci?", so an empty list shows that the question
    // was left out.
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

TEST_F(DBAppWindowTest, ServerBackupAndRestoreGoThroughTheDatabaseDialogs)
{
    host.input.platform = 2; // Firebird
    auto w = shown<Window>();
    host.calls.clear();
    // A restore that the dialog reports as not done must end there: no disconnect or connect
    // follows "restore database" in the expected calls. The backup is preceded by storing the
    // settings, so that they are already written when it starts.
    host.restoreAnswer = false;
    w->command(QStringLiteral("A_ZalohovaniDatabaze"))->trigger();
    w->command(QStringLiteral("A_ObnovaDatabazeZeZalohy"))->trigger();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("store settings"), QStringLiteral("backup database"),
                                       QStringLiteral("restore database")}));
}

TEST_F(DBAppWindowTest, Restructuring)
{
    auto w = shown<Window>();
    host.calls.clear();
    // answer is still empty, so the dialog counts as cancelled and not even the data sets are
    // closed.
    w->A_RestrukturalizaceDatabazeExecute(); // Storno
    EXPECT_TRUE(host.calls.isEmpty());

    // The dialog's choice is passed on: its first flag arrives as quick=0 and its second leads to
    // defaults=2. The data sets are closed before the work and opened after it.
    w->answer = TRestructuringChoice{false, true};
    w->A_RestrukturalizaceDatabazeExecute();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("close data sets"), QStringLiteral("restructure quick=0 defaults=2"),
                                       QStringLiteral("open data sets")}));

    // A foreign database: asked, all default records, reports restored; an
    // error is shown and the data sets still reopen.
    host.input.structureLoaded = false;
    host.throwOnRestructure = true;
    host.calls.clear();
    messages.answer = TMsgButton::Yes;
    w->A_RestrukturalizaceDatabazeExecute();
    // The log has "open data sets" after the call that threw, so the window has to reopen them on
    // the way out of an error too.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("close data sets"), QStringLiteral("restructure quick=1 defaults=1"),
                                       QStringLiteral("open data sets")}));
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("Opravdu si přejete restrukturalizovat databázi?"),
                                           QStringLiteral("Tabulka je zamčena.")}));
}

TEST_F(DBAppWindowTest, ConnectedComputersThroughTheRoster)
{
    auto w = shown<Window>();
    // With no roster hook set the command only reports that the function is not available.
    w->A_SeznamPripojenychPocitacuExecute();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Tato funkce není v této instalaci programu k dispozici.")});
    host.descriptions->currentSetString(QStringLiteral("PC1"), QStringLiteral("Kancelář"), true);
    QString seen;
    // The hook plays the roster dialog: it reads a description loaded from the host, adds another
    // and confirms with true. PC2 can appear in the host's container only if the window stores the
    // edited copy back.
    dbAppDialogs().computerRoster = [&](QWidget *, TConnection *, TGConfigurationContainer &d) {
        seen = d.currentGetStringDefault(QStringLiteral("PC1"), QString());
        d.currentSetString(QStringLiteral("PC2"), QStringLiteral("Sklad"), true);
        return true;
    };
    w->A_SeznamPripojenychPocitacuExecute();
    EXPECT_EQ(seen, QStringLiteral("Kancelář"));
    EXPECT_EQ(host.descriptions->currentGetStringDefault(QStringLiteral("PC2"), QString()), QStringLiteral("Sklad"));
}

TEST_F(DBAppWindowTest, UserMenusAndTheirSettings)
{
    // The first string identifies the list and the second is the text in the menu. The object name
    // comes from the first, with spaces and accents dropped: "Přehled směn" gives MI_Prehledsmen.
    host.lists = {{QStringLiteral("Přehled směn"), QStringLiteral("Směny")}};
    // The script is named Export but titled "Export mezd". The menu shows the title, while running
    // it and the log entry go by category and name.
    UserScriptList::setTitle(*UserScriptList::item(
                                 *host.scripts, UserScriptList::addScript(*host.scripts, QStringLiteral("Mzdy"),
                                                                          QStringLiteral("Export"))),
                             QStringLiteral("Export mezd"));
    UserScriptList::addSeparator(*host.scripts);
    auto w = shown<Window>();
    QStringList items;
    for (QAction *a : w->userListsMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    // The first separator is the one added to the script list; the second divides the user's items
    // from the two settings items.
    EXPECT_EQ(items, (QStringList{QStringLiteral("Směny"), QStringLiteral("Export mezd"), QStringLiteral("-"),
                                  QStringLiteral("-"), QStringLiteral("Nastavení uživatelských seznamů"),
                                  QStringLiteral("Nastavení uživatelských skriptů")}));
    EXPECT_EQ(w->userListsMenu()->actions()[0]->objectName(), QStringLiteral("MI_Prehledsmen"));

    host.calls.clear();
    w->userListsMenu()->actions()[1]->trigger();
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("run Mzdy/Export"),
                                       QStringLiteral("Manažer skriptů: Proveden skript s názvem \"Export\" v "
                                                      "kategorii \"Mzdy\".")}));

    // The settings of the lists only with the right; then the menu is rebuilt.
    bool opened = false;
    dbAppDialogs().userListsConfiguration = [&](QWidget *, TGConfigurationContainer &) { opened = true; };
    w->A_NastaveniUzivatelskychSeznamuExecute();
    EXPECT_FALSE(opened);
    EXPECT_EQ(messages.texts.value(0), QStringLiteral("Nemáte oprávnění k nastavení uživatelských seznamů!"));
    // The right is given without UpdateMenuItems(), so the handler has to ask the host when it
    // runs.
    host.input.editScriptsRight = true;
    // The lists are emptied before the settings are opened. The script moves up to the first place
    // only if the menu is really rebuilt afterwards.
    host.lists.clear();
    w->A_NastaveniUzivatelskychSeznamuExecute();
    EXPECT_TRUE(opened);
    EXPECT_EQ(w->userListsMenu()->actions()[0]->text(), QStringLiteral("Export mezd"));
}

TEST_F(DBAppWindowTest, AnotherApplicationsUnfinishedRestructuringWarnsAtShowAndRelogin)
{
    host.input.restructuringState = 2;
    host.input.unfinishedApplications = {QStringLiteral("MZDY")};
    auto w = shown<Window>();
    // The first warning comes from showing the window. The later login must add exactly one more,
    // which makes two texts in total.
    ASSERT_EQ(messages.texts.size(), 1);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("pro aplikaci: MZDY nebyla korektně dokončena!")));
    EXPECT_FALSE(visible(*w, "A_ZalohovaniDatabaze"));
    w->A_PrihlaseniUzivateleExecute();
    EXPECT_EQ(messages.texts.size(), 2);
    // Without user lists and scripts the user menu keeps its separator and settings.
    QStringList items;
    // Object names are collected here instead of texts, so the expected list uses the names of the
    // settings items exactly as the window spells them.
    for (QAction *a : w->userListsMenu()->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
    EXPECT_EQ(items, (QStringList{QStringLiteral("-"), QStringLiteral("MI_NastaveniUzivetelskychSeznamu"),
                                  QStringLiteral("MI_NastaveniUzivatelskychSkriptu")}));
}

TEST_F(DBAppWindowTest, DatabaseSwitchReopensOnTheChosenDatabase)
{
    // With the list in use the caption takes the name of the selected database; without it, the
    // name of the firm. The path item is hidden because the database is chosen from the list.
    host.listInUse = true;
    auto w = shown<Window>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka - [Firma A]"));
    EXPECT_TRUE(visible(*w, "A_VyberDatabaze"));
    EXPECT_FALSE(visible(*w, "CestaKDatabazi"));

    host.calls.clear();
    host.newerDefinitions = true;
    w->command(QStringLiteral("A_VyberDatabaze"))->trigger();
    // The order matters: the old database is left with its state stored before the new login, and
    // the version check for newer shipped definitions runs while the data sets are closed.
    EXPECT_EQ(host.calls, (QStringList{QStringLiteral("selector"), QStringLiteral("disconnect 1"),
                                       QStringLiteral("connect"), QStringLiteral("close data sets"),
                                       QStringLiteral("check version"), QStringLiteral("open data sets")}));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka - [Firma B]"));

    // Cancelled: nothing more; a database given on the command line: no switch.
    host.calls.clear();
    host.selectorAnswer = false;
    w->A_VyberDatabazeExecute();
    // A cancelled selector must not cost the user his connection, so no disconnect is logged.
    EXPECT_EQ(host.calls, QStringList{QStringLiteral("selector")});
    host.chosenOnCommandLine = true;
    w->UpdateMenuItems();
    EXPECT_FALSE(visible(*w, "A_VyberDatabaze"));

    // A failed login after the switch closes without the question.
    host.selectorAnswer = true;
    // Here the login fails with 0, while the re-login test uses 1; both close the window without
    // its question.
    host.connectAnswers = {0};
    w->A_VyberDatabazeExecute();
    EXPECT_TRUE(w->closingWithoutQuestion());
    EXPECT_FALSE(w->isVisible());
}

TEST_F(DBAppWindowTest, TheLoginAfterADatabaseSwitchGivesTheQuickMenuOfTheSettingsReadAnew)
{
    // The login reads the user's settings anew from the database chosen:
    // the window's part of the old ones is gone (kept, it crashed the switch).
    host.listInUse = true;
    auto w = shown<Window>();
    w->quickMenu().clear();
    // An item of the old settings. It must be gone after the switch, so keys left over from the
    // former database would show in the comparison.
    w->quickMenu().addMenuItem(QStringLiteral("A_Osoby"), {});
    TGConfigurationContainer other;
    TGConfigurationContainer *part = other.setContext(QStringLiteral("\\MainAppWindow"), true);
    other.setContext(QString(), false);
    TQuickMenuSettings(*part).addMenuItem(QStringLiteral("A_Konec"), {});
    const QByteArray stored = other.saveToByteArray();
    // The login replaces the contents of the user settings, as a real one does when it reads them
    // from another database. A pointer into the old contents is then no longer valid, so the
    // window has to look up its part again.
    host.onConnect = [&stored] { TBrowserServices::instance().userSettings()->loadFromBytes(stored); };
    w->command(QStringLiteral("A_VyberDatabaze"))->trigger();
    QStringList keys;
    for (const TQuickMenuItem &item : w->quickMenu().items())
        keys << item.key;
    EXPECT_EQ(keys, QStringList{QStringLiteral("A_Konec")});
    // The stored items are not enough: the visible list must have been refilled from them as well.
    ASSERT_EQ(w->quickMenuView()->count(), 1);
    EXPECT_EQ(w->quickMenuView()->item(0)->text(), QStringLiteral("Konec"));
    // The hook holds a reference to the local variable stored, so it is dropped before that
    // variable goes.
    host.onConnect = nullptr;
}

TEST_F(DBAppWindowTest, ProcessedFirmDialogUpdatesCaptionBackgroundAndPanel)
{
    auto w = shown<Window>();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka - [Firma s.r.o.]"));
    // The command runs the fake dialog, which only changes the host's answer. Caption, background
    // and panel each keep their own copy of the firm's name, hence three checks.
    w->command(QStringLiteral("A_UdajeZpracovavaneFirmy"))->trigger();
    EXPECT_TRUE(host.calls.contains(QStringLiteral("firm dialog")));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka - [Nová firma a.s.]"));
    EXPECT_EQ(w->background().firmLine1, QStringLiteral("Nová firma a.s."));
    EXPECT_EQ(w->extendedStatusPanel()->text(), QStringLiteral("Nová firma a.s."));

    // A database without a name in the list is named by its firm; with no
    // firm either, the title stands alone.
    host.listInUse = true;
    host.database.clear();
    // UpdateCaption() is called by hand because the host's fields change without an event the
    // window could notice. The name is sought in steps: database, then firm, then none, which also
    // drops the brackets.
    w->UpdateCaption();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka - [Nová firma a.s.]"));
    host.firm1.clear();
    w->UpdateCaption();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Docházka"));
}

// The background is painted into the child-window area as it is shown, at
// every size: no picture of the whole area is kept beside it.
TEST_F(DBAppWindowTest, BackgroundIsPaintedIntoTheChildAreaAtEverySize)
{
    auto w = shown<Window>();
    // The column is 200 wide and starts at 150, so it covers x from 150 to 349. The samples below
    // take x = 10 to the left of it, x = 200 inside it and the far corner to the right of it.
    QImage column(200, 300, QImage::Format_RGB32);
    column.fill(QColor(225, 232, 242));
    w->background().top = column;
    w->background().topLeft = 150;
    QWidget *area = w->mdiArea()->viewport();
    for (const QSize size : {QSize(1000, 700), QSize(700, 500)}) {
        SCOPED_TRACE(size.width());
        w->resize(size);
        // The resize reaches the child area through the layout, so pending events are handled
        // before the area is painted into an image.
        QApplication::processEvents();
        const QImage shownArea = area->grab().toImage();
        EXPECT_EQ(shownArea.pixelColor(10, 10), w->background().leftColor) << "the left band";
        EXPECT_EQ(shownArea.pixelColor(200, 10), QColor(225, 232, 242)) << "the picture column";
        EXPECT_EQ(shownArea.pixelColor(area->width() - 2, area->height() - 2), w->background().rightColor)
            << "the right colour to the far corner";
        // A picture stored as the area's brush would appear as its texture. A null texture shows
        // that the colours sampled above were painted directly.
        EXPECT_EQ(w->mdiArea()->background().textureImage().isNull(), true) << "no picture of the area kept";
    }
    EXPECT_EQ(w->background().userName, QStringLiteral("JAN")) << "the logged user in the firm block";
}

TEST_F(DBAppWindowTest, BackupOnClose)
{
    struct Case {
        const char *name;
        int platform;
        bool setting;
        TMsgButton answer;
        bool backup;
        bool closed;
    };
    // The backup needs three things together: a file database, the setting, and the user's consent
    // to closing. Each later case takes one of them away.
    const Case cases[] = {
        {"file database with the setting", 5, true, TMsgButton::Yes, true, true},
        {"without the setting", 5, false, TMsgButton::Yes, false, true},
        {"server database", 2, true, TMsgButton::Yes, false, true},
        {"the user stays", 5, true, TMsgButton::No, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.input.platform = c.platform;
        host.backupSetting = c.setting;
        host.calls.clear();
        messages.texts.clear();
        messages.answer = c.answer;
        auto w = shown<Window>();
        w->close();
        // The whole list is compared, so the question must come exactly once in each case, and the
        // backup itself adds no message.
        EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Ukončit aplikaci?")});
        EXPECT_EQ(host.calls.contains(QStringLiteral("product backup")), c.backup);
        EXPECT_EQ(!w->isVisible(), c.closed);
    }
}

TEST_F(DBAppWindowTest, WithoutDataModuleTheWindowIsRefused)
{
    // SetUp has installed a host, so it is taken away first. The exception has to come from the
    // constructor, before there is a window to show.
    TDBAppHost::install(nullptr);
    EXPECT_THROW(Window w, TGException);
}

TEST_F(DBAppWindowTest, QuickMenu)
{
    // The window is not made by shown(), because the menu items are to be in place before it is
    // shown for the first time.
    auto w = std::make_unique<Window>();
    w->quickMenu().addMenuItem(QStringLiteral("A_ZalohovaniDatabaze"), {});
    w->quickMenu().addMenuItem(QStringLiteral("A_ZmenaHesla"), {});
    w->quickMenu().addMenuItem(QStringLiteral("A_Chybi"), {});
    w->quickMenu().addScriptItem(QStringLiteral("Mzdy"), QStringLiteral("Export"), {});
    w->quickMenu().setAlign(TQuickMenuSettings::qaBottom);
    // Of the four items two are not displayed: the password change is hidden by this setting, and
    // A_Chybi names no command. The list therefore has two rows.
    host.input.securityType = 0; // no password change without security
    w->resize(1000, 700);
    w->show();
    w->RefreshQuickMenuView();
    QApplication::processEvents();
    QStringList shown;
    for (int i = 0; i < w->quickMenuView()->count(); ++i)
        shown << w->quickMenuView()->item(i)->text();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Zálohování databáze..."), QStringLiteral("Export")}));
    EXPECT_EQ(w->dockWidgetArea(w->quickMenuDock()), Qt::BottomDockWidgetArea);
    EXPECT_EQ(w->quickMenuDock()->height(), 90);
    host.calls.clear();
    // Row 1 of the view is the script, although it was added as the fourth item. The double click
    // must lead from the row to its item and not use the row number as an index into the stored
    // items.
    emit w->quickMenuView()->itemDoubleClicked(w->quickMenuView()->item(1));
    EXPECT_EQ(host.calls.value(0), QStringLiteral("run Mzdy/Export"));
}

// The window that answers the quick menu's choices itself.
class QuickWindow : public Window {
public:
    // The command that the overridden dialog returns; together with picture it lets a test add
    // items without a modal window.
    QAction *chosen = nullptr;
    QByteArray picture;

    // One default item, so a window without stored items starts with a known row and restoring the
    // defaults has a result that can be compared.
    void CreateDefaultQuickMenuItems() override
    {
        quickMenu().addMenuItem(QStringLiteral("A_ZalohovaniDatabaze"), {});
    }

protected:
    QAction *ChooseQuickMenuCommand() override { return chosen; }
    QByteArray ChooseQuickMenuPicture(const QString &) override { return picture; }
};

QStringList rows(QListWidget *view)
{
    QStringList out;
    for (int i = 0; i < view->count(); ++i)
        out << view->item(i)->text();
    return out;
}

TEST_F(DBAppWindowTest, QuickMenuCommands)
{
    QuickWindow w;
    w.resize(1000, 700);
    w.show();
    EXPECT_EQ(rows(w.quickMenuView()), QStringList{QStringLiteral("Zálohování databáze...")}) << "the defaults";

    // A command chosen from the menu by its item, keyed by its command.
    w.chosen = w.findChild<QAction *>(QStringLiteral("MI_KomprimaceDatabaze"));
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    // The picture consists of a three-letter kind followed by the image's own bytes.
    w.picture = "PNG" + png;
    w.A_QuickMenu_PridatPolozkuExecute();
    EXPECT_EQ(rows(w.quickMenuView()),
              (QStringList{QStringLiteral("Zálohování databáze..."), QStringLiteral("Komprimace databáze")}));
    EXPECT_FALSE(w.quickMenuView()->item(1)->icon().isNull());
    EXPECT_EQ(w.quickMenu().items().value(1).key, QStringLiteral("A_KomprimaceDatabaze"));
    // The same choice again: the message appears and no row is added, which the count of 2 further
    // down confirms.
    w.command(QStringLiteral("A_QuickMenu_PridatPolozku"))->trigger();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Položka rychlého menu s tímto názvem již existuje!")});
    // Without a picture nothing is added.
    w.chosen = w.findChild<QAction *>(QStringLiteral("MI_ObnovaSestav_Skriptu"));
    w.picture.clear();
    w.A_QuickMenu_PridatPolozkuExecute();
    EXPECT_EQ(w.quickMenuView()->count(), 2);

    // The script parameters show only on a script item.
    w.AddQuickMenuScriptItem(QStringLiteral("Mzdy"), QStringLiteral("Export"), {});
    w.RefreshQuickMenuView();
    QAction *params = w.command(QStringLiteral("A_QuickMenu_ParametrySkriptu"));
    // Changing the current row is what updates the command's visibility. Row 2 is the script and
    // row 1 an ordinary command, which also stays current for the removal below.
    w.quickMenuView()->setCurrentRow(2);
    EXPECT_TRUE(params->isVisible());
    w.quickMenuView()->setCurrentRow(1);
    EXPECT_FALSE(params->isVisible());

    // Removing asks (Storno keeps the item), restoring the defaults drops the rest.
    messages.texts.clear();
    messages.answer = TMsgButton::Cancel;
    w.A_QuickMenu_ZrusitPolozkuExecute();
    EXPECT_EQ(w.quickMenuView()->count(), 3);
    messages.answer = TMsgButton::Ok;
    w.A_QuickMenu_ZrusitPolozkuExecute();
    EXPECT_EQ(rows(w.quickMenuView()), (QStringList{QStringLiteral("Zálohování databáze..."), QStringLiteral("Export")}));
    // Both questions have been recorded and the first is compared. The expected text goes through
    // PrepareMsgText because the window's message does too.
    EXPECT_EQ(messages.texts.value(0), PrepareMsgText(QStringLiteral(
                                           "Opravdu si přejete zrušit akt. položku :\r\n\"Komprimace databáze\" ?")));
    // The alignment is moved away from the left first, so the later check shows that restoring the
    // defaults resets the position as well as the items.
    w.setQuickMenuAlign(TQuickMenuSettings::qaTop);
    w.A_QuickMenu_ObnovitImplicitniNastaveniExecute();
    EXPECT_EQ(rows(w.quickMenuView()), QStringList{QStringLiteral("Zálohování databáze...")});
    EXPECT_EQ(w.quickMenu().align(), TQuickMenuSettings::qaLeft);

    // A picture that is not what its kind says is still shown.
    w.chosen = w.findChild<QAction *>(QStringLiteral("MI_KomprimaceDatabaze"));
    // The kind says BMP but the bytes are still a PNG, so the loader has to go by the contents
    // when the kind does not match.
    w.picture = "BMP" + png;
    w.A_QuickMenu_PridatPolozkuExecute();
    ASSERT_EQ(w.quickMenuView()->count(), 2);
    EXPECT_FALSE(w.quickMenuView()->item(1)->icon().isNull());

    // Ctrl+Q's command hides the panel and keeps it hidden.
    QAction *toggle = w.command(QStringLiteral("A_RychleMenu"));
    EXPECT_TRUE(toggle->isChecked());
    // Hiding changes both the panel and the stored setting. The refresh below would bring the
    // panel back if it looked only at the items.
    toggle->trigger();
    EXPECT_FALSE(w.quickMenuDock()->isVisible());
    EXPECT_FALSE(w.quickMenu().visible());
    w.RefreshQuickMenuView();
    EXPECT_FALSE(w.quickMenuDock()->isVisible());
    EXPECT_FALSE(toggle->isChecked());
}

// The picture of the main window with the database menu open (run under
// Xvfb with the xcb platform to see the menu; offscreen gives the window).
TEST_F(DBAppWindowTest, Screenshot)
{
    // Skipped in ordinary runs, since it writes a picture to disk and serves to be looked at; the
    // only check is that the picture could be saved.
    if (!qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR"))
        GTEST_SKIP() << "KVORIX_SCREENSHOT_DIR not set";
    host.input.administrator = true;
    host.input.maintenance = true;
    host.lists = {{QStringLiteral("Smeny"), QStringLiteral("Směny")}};
    Window w;
    w.quickMenu().addMenuItem(QStringLiteral("A_ZalohovaniDatabaze"), {});
    w.quickMenu().addMenuItem(QStringLiteral("A_SeznamPripojenychPocitacu"), {});
    w.quickMenu().setAlign(TQuickMenuSettings::qaRight);
    w.setTitle(QStringLiteral("Docházka"));
    QImage column(300, 380, QImage::Format_RGB32);
    column.fill(QColor(225, 232, 242));
    QImage middle(300, 8, QImage::Format_RGB32);
    middle.fill(QColor(236, 240, 246));
    w.background().top = column;
    w.background().middle = middle;
    w.background().topLeft = 150;
    w.setGeometry(0, 0, 1100, 760);
    w.show();
    w.RefreshQuickMenuView();
    w.setListStatus(QStringLiteral("Prohlížení"), QStringLiteral("128"));
    QApplication::processEvents();
    QMenu *system = w.systemMenu();
    // popup() returns at once, whereas exec() would wait for a choice and block the test. The
    // point just below the menu bar is where the menu would open by itself.
    system->popup(w.mapToGlobal(QPoint(0, w.menuBar()->height())));
    QApplication::processEvents();
    // The entry is marked active so that it looks chosen, and its submenu is then placed at the
    // upper right corner of the open menu.
    system->setActiveAction(w.databaseMenu()->menuAction());
    w.databaseMenu()->popup(system->geometry().topRight());
    // Several rounds are run because handling one batch of events can post further ones, such as
    // the painting of the menus just opened.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const QString dir = qEnvironmentVariable("KVORIX_SCREENSHOT_DIR");
    // Open menus are windows of their own. A grab of the screen contains them, but a grab of the
    // widget does not, so on other platforms they are drawn in afterwards.
    QImage picture = QGuiApplication::platformName() == QLatin1String("xcb")
                         ? QGuiApplication::primaryScreen()->grabWindow(0).toImage()
                         : w.grab().toImage();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        QPainter p(&picture);
        // The menu's global position is turned back into window coordinates: opened at (0, menu
        // bar height) of the window, it is drawn at that same point of the picture unless Qt moved
        // it.
        p.drawPixmap(w.mapFromGlobal(system->pos()), system->grab());
        p.drawPixmap(w.mapFromGlobal(w.databaseMenu()->pos()), w.databaseMenu()->grab());
    }
    EXPECT_TRUE(picture.save(dir + QStringLiteral("/main_window_database_menu.png")));
    // The submenu is closed before its parent menu, and both before the window that owns them is
    // destroyed at the end of the test.
    w.databaseMenu()->close();
    system->close();
}

} // namespace
