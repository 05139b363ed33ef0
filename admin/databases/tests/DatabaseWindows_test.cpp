// The database selector, the connection dialog and the connected computers
// window, offscreen.
#include "CapturedMessages.h"
#include "DatabaseDialogs.h"
#include "TAbstractDataModule.h"
#include "DbTestDatabase.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "ConnectionRows.h"
#include "TComputerRosterDialogForm.h"
#include "TDBAppHost.h"
#include "TConnection.h"
#include "TConnectionDialogForm.h"
#include "TConnectionString.h"
#include "TDatabaseSelectorDialogForm.h"
#include "TGConfigurationContainer.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

using kvorix::testkit::CapturedMessages;

namespace {

// Drives the connection dialog, the database selector and the connected computers window through
// their own widgets and actions. The questions a user would answer are replaced by hooks on each
// form, and the message boxes are caught by CapturedMessages, whose answer field supplies the
// button pressed. Results are then read back from the tree views, the captured texts and the
// TGConfigurationContainer the form works on. That container outlives the forms, so a second form
// opened on it shows what the first one stored. Two tests go through the globally installed dialog
// functions instead; these block in a modal dialog, so a timer must be set before the call, and
// the global hooks are cleared at the end.
void saveShot(QWidget &window, const char *name)
{
    if (const QString shots = qEnvironmentVariable("KVORIX_SCREENSHOTS"); !shots.isEmpty())
        window.grab().save(shots + u'/' + QString::fromLatin1(name));
}

// --- the connection dialog

class ConnectionDialogTest : public DbFrameworkTest {};

TEST_P(ConnectionDialogTest, BuildsAndTestsTheConnectionOfItsFields)
{
    CapturedMessages messages;
    const TConnectionString test(connectionString);
    // With an empty connection string the third argument decides the page the dialog opens on:
    // true gives kind 0 (a SQLite file), false gives kind 1 (a Firebird server), as the asserts in
    // both branches check.
    TConnectionDialogForm form(nullptr, QString(), !firebird());
    form.show();
    if (firebird()) {
        ASSERT_EQ(form.CB_Kind->currentIndex(), 1);
        // The test string names the server as host/port:database.
        const TConnectionSettings wanted = TConnectionSettings::fromConnectionString(connectionString);
        // The address and user come from the working test string and only the password is wrong,
        // so the refusal below comes from the login and not from a bad address.
        form.E_Host->setText(wanted.host);
        form.E_Port->setText(wanted.port);
        form.E_Database->setText(wanted.database);
        form.E_User->setText(wanted.user);
        form.E_Password->setText(QStringLiteral("Zly1Pwd"));
        EXPECT_EQ(form.E_Password->echoMode(), QLineEdit::Password);
        EXPECT_FALSE(form.testConnection());
        // The size is asserted first because last() needs a non-empty list. The one message must
        // not repeat the password that was typed.
        ASSERT_EQ(messages.texts.size(), 1);
        EXPECT_FALSE(messages.texts.last().contains(QStringLiteral("Zly1Pwd")));
        form.E_Password->setText(wanted.password);
    } else {
        ASSERT_EQ(form.CB_Kind->currentIndex(), 0);
        // The temporary directory is fresh, so this file does not exist and the test of the
        // connection has to fail.
        form.E_File->setText(dir.filePath(QStringLiteral("none.db")));
        EXPECT_FALSE(form.testConnection());
        form.E_File->setText(test.value(QStringLiteral("Data Source")));
    }
    saveShot(form, firebird() ? "connection-dialog-firebird.png" : "connection-dialog-sqlite.png");
    // Drops the message of the failed attempt, so that the comparison below sees the success
    // message alone.
    messages.texts.clear();
    EXPECT_TRUE(form.testConnection()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Spojení s databází je v pořádku.")});
    // What the dialog answers opens the same database.
    TConnection opened(form.connectionString());
    EXPECT_NO_THROW(opened.open());
}

INSTANTIATE_TEST_SUITE_P(Db, ConnectionDialogTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

TEST(ConnectionDialog, AnotherProvidersStringShowsNoPasswordAndKeepsIt)
{
    // This provider has no page of its own, so the dialog shows the string as free text on its
    // third page (index 2).
    const QString stored = QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=k;Password=Tajne9");
    TConnectionDialogForm form(nullptr, stored);
    EXPECT_EQ(form.CB_Kind->currentIndex(), 2);
    EXPECT_FALSE(form.E_Other->text().contains(QStringLiteral("Tajne9")));
    EXPECT_EQ(form.connectionString(), stored);
    // Edits the masked text the way a user would. "=k;" occurs once, in the Initial Catalog, so
    // the mask stays in place and the dialog has to put the stored password back when it answers
    // the string.
    form.E_Other->setText(form.E_Other->text().replace(QStringLiteral("=k;"), QStringLiteral("=j;")));
    EXPECT_EQ(form.connectionString(),
              QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=j;Password=Tajne9"));
    // An incomplete server page is refused with its reason.
    CapturedMessages messages;
    form.CB_Kind->setCurrentIndex(1);
    form.B_OK->click();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Není zadána databáze na serveru!")});
    // 0 is both QDialog::Rejected and the value before a dialog has finished; either way the click
    // on OK did not accept the dialog.
    EXPECT_EQ(form.result(), 0);
}

// --- the selector

class DatabaseSelectorWindowTest : public testing::Test {
protected:
    // Builds a form over the fixture's list and answers its name question from the names queue.
    // The hook captures this, so a form must not outlive the fixture.
    std::unique_ptr<TDatabaseSelectorDialogForm> window(bool administrator = true, bool maintenance = false)
    {
        auto form = std::make_unique<TDatabaseSelectorDialogForm>(nullptr, list, true, administrator, maintenance);
        form->askName = [this](QString &name) {
            // Records the text the question was prefilled with, before it is overwritten by the
            // answer.
            asked << name;
            // An empty queue acts like a cancelled question. It also ends the asking if a test
            // supplies fewer names than the form wants.
            if (names.isEmpty())
                return false;
            name = names.takeFirst();
            return true;
        };
        return form;
    }
    QTemporaryDir dir;
    // Shared by every form of one test, which is how reopening the selector is simulated.
    TGConfigurationContainer list;
    QStringList names, asked;
};

TEST_F(DatabaseSelectorWindowTest, RegistersSetsUpAndConnects)
{
    CapturedMessages messages;
    auto form = window();
    // Four answers for two triggers: the first trigger takes "Firma", the second takes the empty
    // name, then "FIRMA", which differs from the existing name only in case, and at last "Druhá".
    names = {QStringLiteral("Firma"), QStringLiteral(""), QStringLiteral("FIRMA"), QStringLiteral("Druhá")};
    form->A_New->trigger();
    form->A_New->trigger(); // two refusals, asked again with the name typed
    // The second registration starts prefilled with "Firma", the entry just made. The two refused
    // answers, "" and "FIRMA", then come back as the prefilled text of the next question.
    EXPECT_EQ(asked, (QStringList{"", "Firma", "", "FIRMA"}));
    EXPECT_EQ(messages.texts, (QStringList{QStringLiteral("Databáze nesmí mít prázdný název!"),
                                           QStringLiteral("Databáze s takovým názvem již v seznamu existuje, zadejte "
                                                          "jiný název!")}));
    ASSERT_EQ(form->ListView->topLevelItemCount(), 2);
    // The new entry becomes the selected one, and A_SetUp below relies on that to act on "Druhá"
    // and not on "Firma".
    EXPECT_EQ(form->selectedName(), QStringLiteral("Druhá"));

    const QString file = dir.filePath(QStringLiteral("druha.db"));
    // Stands in for the connection dialog. It is handed the entry's current string, which is still
    // empty, and returns the new one.
    form->editConnection = [&](const QString &current) -> std::optional<QString> {
        EXPECT_TRUE(current.isEmpty());
        return QStringLiteral("Provider=SQLite;Data Source=") + file;
    };
    messages.answer = TMsgButton::Yes; // create the missing file
    form->A_SetUp->trigger();
    // Column 1 holds the provider and column 2 the data source; the icon's key is kept in the user
    // role of column 0.
    EXPECT_EQ(form->ListView->currentItem()->text(1), QStringLiteral("SQLite"));
    EXPECT_EQ(form->ListView->currentItem()->text(2), file);
    EXPECT_EQ(form->ListView->currentItem()->data(0, Qt::UserRole).toString(), QStringLiteral("SQLite"));
    EXPECT_TRUE(form->ListView->topLevelItem(1)->data(0, Qt::UserRole).toString().isEmpty()); // no parameters yet
    form->show();
    saveShot(*form, "database-selector.png");

    // Connecting closes the dialog as accepted and also writes "selectedDatabase" into the
    // container, which is what the reopened form below reads.
    form->A_Connect->trigger();
    EXPECT_EQ(form->result(), int(QDialog::Accepted));
    EXPECT_EQ(form->connectedName(), QStringLiteral("Druhá"));
    EXPECT_EQ(form->connectedString(), QStringLiteral("Provider=SQLite;Data Source=") + file);
    EXPECT_EQ(list.currentGetString(QStringLiteral("selectedDatabase")), QStringLiteral("Druhá"));

    // Reopened, the list selects the database connected last.
    auto again = window();
    EXPECT_EQ(again->selectedName(), QStringLiteral("Druhá"));
}

TEST_F(DatabaseSelectorWindowTest, OnlyAnAdministratorChangesTheList)
{
    {
        // An administrator first registers one entry, so that the restricted form has something it
        // could delete.
        auto form = window();
        names = {QStringLiteral("Firma")};
        form->A_New->trigger();
    }
    auto form = window(false);
    for (QAction *a : {form->A_New, form->A_SetUp, form->A_Delete})
        EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
    names = {QStringLiteral("Jiná")};
    // Calls the method directly, past the disabled action, so the method has to check the right
    // itself. The queue holds a usable name; without that check a second entry would appear.
    form->newDatabase();
    form->selectRow(0);
    CapturedMessages messages;
    // Any confirmation would be answered with Yes, so only the missing right can keep the row from
    // being deleted.
    messages.answer = TMsgButton::Yes;
    form->deleteDatabase();
    EXPECT_EQ(form->ListView->topLevelItemCount(), 1);
    // The refusal is silent: neither an error nor the question about deleting is shown.
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(DatabaseSelectorWindowTest, TheConnectionStringIsShownMaskedAndOnlyForMaintenance)
{
    const QString stored = QStringLiteral("Provider=Firebird;Data Source=srv:/k.fdb;User ID=U;Password=Tajne9");
    {
        auto form = window();
        names = {QStringLiteral("Server")};
        form->A_New->trigger();
        form->editConnection = [&](const QString &) -> std::optional<QString> { return stored; };
        form->A_SetUp->trigger();
    }
    QStringList shown;
    // Installs an editor that logs the text it is shown and changes only the database path in it.
    // The lambda copies edited because that parameter is gone once this helper returns, while
    // shown lives in the test and is captured by reference.
    auto answering = [&](TDatabaseSelectorDialogForm &form, const QString &edited) {
        form.askConnectionString = [&, edited](QString &text) {
            shown << text;
            // Whatever stands in place of the password is left as it is, so the stored password
            // survives only if the form restores it.
            text = QString(text).replace(QStringLiteral("/k.fdb"), edited);
            return true;
        };
    };
    auto plain = window(true, false);
    // The path differs from the one used further down, so an edit that slipped through here would
    // be seen in the stored string.
    answering(*plain, QStringLiteral("/x.fdb"));
    plain->A_ConnectionString->trigger();
    EXPECT_TRUE(shown.isEmpty()); // not without the switch "maintenance"

    auto maintenance = window(true, true);
    maintenance->selectRow(0);
    answering(*maintenance, QStringLiteral("/j.fdb"));
    maintenance->A_ConnectionString->trigger();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_FALSE(shown[0].contains(QStringLiteral("Tajne9")));
    // Reads the entry through a separate selector on the same list, so the check covers what was
    // stored and not what the form displays. The questions can stay empty because only
    // parameters() is used.
    EXPECT_EQ(TDatabaseSelector(list, false, {}).parameters(QStringLiteral("Server")).getConnectionString(),
              QStringLiteral("Provider=Firebird;Data Source=srv:/j.fdb;User ID=U;Password=Tajne9"));
    EXPECT_EQ(maintenance->ListView->topLevelItem(0)->text(2), QStringLiteral("srv:/j.fdb"));
}

TEST_F(DatabaseSelectorWindowTest, TheInstalledSelectorConnectsToTheChosenDatabase)
{
    const QString file = dir.filePath(QStringLiteral("firma.db"));
    {
        // Prepares a registered database whose file exists; the inner scope destroys this form
        // before the installed selector opens its own.
        auto form = window();
        names = {QStringLiteral("Firma")};
        form->A_New->trigger();
        form->editConnection = [&](const QString &) -> std::optional<QString> {
            return QStringLiteral("Provider=SQLite;Data Source=") + file;
        };
        CapturedMessages messages;
        messages.answer = TMsgButton::Yes;
        form->A_SetUp->trigger();
    }
    installDatabaseDialogs();
    ASSERT_TRUE(dataModuleDialogs().databaseSelector);
    ASSERT_TRUE(dataModuleDialogs().connectionStringEditor);
    // The installed selector blocks in its modal dialog, so its operation is scheduled beforehand
    // and runs once the dialog's event loop is turning. The form is created inside the call, so it
    // has to be looked up among the top-level widgets.
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TDatabaseSelectorDialogForm *>(w); form && form->isVisible()) {
                form->selectRow(0);
                form->A_Connect->trigger();
            }
    });
    EXPECT_TRUE(dataModuleDialogs().databaseSelector(list, true, true));
    EXPECT_EQ(list.currentGetString(QStringLiteral("selectedDatabase")), QStringLiteral("Firma"));
    // The hooks are global; they are cleared so that tests running later in the same process do
    // not open real dialogs.
    dataModuleDialogs().databaseSelector = nullptr;
    dataModuleDialogs().connectionStringEditor = nullptr;
}

// --- connected computers

class ComputerRosterWindowTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The base SetUp may skip the test or fail it. Returning here keeps the lines below from
        // using a connection that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_VAR_CONTEXT);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        // The row the program writes for its own connection.
        SetPublicContextVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("CONNECTION"),
                                 QStringLiteral("PC-RECEPCE"), QStringLiteral("1.1.2027 8:00:00"), QStringLiteral("jana"));
    }
    QStringList column(QTreeWidget *view, int index)
    {
        QStringList values;
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            values << view->topLevelItem(i)->text(index);
        return values;
    }
    QString ownAttachment(TConnection &connection)
    {
        QSqlQuery q(connection.database());
        return q.exec(QStringLiteral("select current_connection from rdb$database")) && q.next() ? q.value(0).toString()
                                                                                                 : QString();
    }
};

TEST_P(ComputerRosterWindowTest, ListsThisProgramsConnection)
{
    TGConfigurationContainer descriptions;
    descriptions.currentSetString(QStringLiteral("PC-RECEPCE"), QStringLiteral("Recepce"), true);
    // SQLite has no server that could list its attachments, so the program's own row has to be
    // written before the form reads the list.
    if (!firebird())
        ConnectionRows::registerOwn(*conn, QStringLiteral("KVORIX"));
    TComputerRosterDialogForm form(nullptr, descriptions, *conn, true);
    // This program's connection, with its process id, in bold; it cannot be ended.
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    QTreeWidgetItem *own = nullptr;
    // The bold font is the mark of an own connection. When several rows are bold, the last one is
    // kept, which is enough for the checks that follow.
    for (int i = 0; i < form.LV_Computers->topLevelItemCount(); ++i)
        if (form.LV_Computers->topLevelItem(i)->font(0).bold())
            own = form.LV_Computers->topLevelItem(i);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->text(2), ownPid);
    form.LV_Computers->setCurrentItem(own);
    EXPECT_FALSE(form.A_Disconnect->isEnabled());
    if (!firebird()) {
        // The row of an older version, without a process id, can be removed.
        EXPECT_TRUE(column(form.LV_Computers, 0).contains(QStringLiteral("PC-RECEPCE")));
        EXPECT_TRUE(column(form.LV_Computers, 1).contains(QStringLiteral("Recepce")));
        // findItems looks in column 0, the computer name, unless another column is given; the
        // contains() check above makes first() valid.
        form.LV_Computers->setCurrentItem(form.LV_Computers->findItems(QStringLiteral("PC-RECEPCE"), Qt::MatchExactly).first());
        EXPECT_TRUE(form.A_Disconnect->isEnabled());
    }
    form.show();
    saveShot(form, firebird() ? "computer-roster-firebird.png" : "computer-roster-sqlite.png");

    // A description added and deleted again is a change the caller stores.
    form.askDescription = [](QString &computer, QString &description) {
        computer = QStringLiteral(" PC-SKLAD ");
        description = QStringLiteral("Sklad");
        return true;
    };
    CapturedMessages messages;
    // The hook gives the same name both times, so the first trigger adds the description and the
    // second is refused with the message checked below.
    form.A_NewDescription->trigger();
    form.A_NewDescription->trigger();
    EXPECT_EQ(messages.texts, QStringList{QStringLiteral("Mapování popisu pro počítač: \" PC-SKLAD \" již existuje!")});
    EXPECT_EQ(column(form.LV_Descriptions, 0), (QStringList{"PC-RECEPCE", "PC-SKLAD"}));
    messages.answer = TMsgButton::Yes;
    // Deletes without selecting a row first. That "PC-RECEPCE" is what remains shows that the
    // description just added was the current one.
    form.A_DeleteDescription->trigger();
    EXPECT_EQ(column(form.LV_Descriptions, 0), QStringList{QStringLiteral("PC-RECEPCE")});
    EXPECT_TRUE(form.descriptionsChanged());

    // Same data and connection, but the last argument withdraws the administrator's right.
    TComputerRosterDialogForm notAdministrator(nullptr, descriptions, *conn, false);
    EXPECT_FALSE(notAdministrator.A_Disconnect->isEnabled());
}

TEST_P(ComputerRosterWindowTest, AnAdministratorEndsAnotherProgramsConnection)
{
    // Firebird: another program's attachment; SQLite: the row a copy on
    // another computer left behind.
    std::unique_ptr<QProcess> other;
    // The number after the colon in the SQLite row "PC-SKLAD:4711"; on Firebird it is replaced by
    // the process id of the real second program.
    QString pid = QStringLiteral("4711");
    if (firebird()) {
        other = attachAnotherProgram();
        ASSERT_TRUE(other);
        pid = QString::number(other->processId());
    } else {
        SetPublicContextVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("CONNECTION"),
                                 QStringLiteral("PC-SKLAD:4711"), QStringLiteral("1.1.2027 8:00:00"), QStringLiteral("petr"));
    }
    TGConfigurationContainer descriptions;
    TComputerRosterDialogForm form(nullptr, descriptions, *conn, true);
    // Column 2 shows the process id, which identifies the row on both platforms without knowing
    // the computer's name.
    const QList<QTreeWidgetItem *> rows = form.LV_Computers->findItems(pid, Qt::MatchExactly, 2);
    ASSERT_EQ(rows.size(), 1);
    form.LV_Computers->setCurrentItem(rows.first());
    CapturedMessages messages;
    form.A_Disconnect->trigger();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    EXPECT_FALSE(column(form.LV_Computers, 2).contains(pid));
    if (other) {
        // The other program has lost its attachment.
        other->write("select 'STILL' from rdb$database;\n");
        other->closeWriteChannel();
        other->waitForFinished(10000);
        EXPECT_FALSE(other->readAll().contains("STILL"));
    }
}

TEST_P(ComputerRosterWindowTest, TheMainWindowsSlotShowsTheDialogAndReportsAChange)
{
    // Grants the administrator's right that the installed function asks the host for. The object
    // is local to the test, so it must be uninstalled before the test ends.
    struct AdministratorHost : TDBAppHost {
        bool administrator() override { return true; }
    } host;
    TDBAppHost::install(&host);
    installDatabaseDialogs();
    ASSERT_TRUE(dbAppDialogs().computerRoster);
    TGConfigurationContainer descriptions;
    descriptions.currentSetString(QStringLiteral("PC-RECEPCE"), QStringLiteral("Recepce"), true);
    // The modal dialog gets one more description and is closed.
    bool disconnectOffered = false;
    // Runs inside the modal dialog opened by computerRoster further down; closing the dialog there
    // is what lets that call return.
    QTimer::singleShot(0, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<TComputerRosterDialogForm *>(w); form && form->isVisible()) {
                // Has to be read while the dialog is open, since a child of a hidden window is not
                // visible. The variable carries the result out to the check after the call.
                disconnectOffered = form->A_Disconnect->isVisible();
                form->askDescription = [](QString &computer, QString &description) {
                    computer = QStringLiteral("PC-SKLAD");
                    description = QStringLiteral("Sklad");
                    return true;
                };
                form->A_NewDescription->trigger();
                form->A_Close->trigger();
            }
    });
    // The answer true tells the caller that the descriptions changed and need storing; the one
    // added by the timer is the reason here.
    EXPECT_TRUE(dbAppDialogs().computerRoster(nullptr, conn.get(), descriptions));
    EXPECT_TRUE(disconnectOffered) << "for an administrator, on every platform";
    EXPECT_EQ(descriptions.currentGetStringDefault(QStringLiteral("PC-SKLAD"), QString()), QStringLiteral("Sklad"));
    dbAppDialogs().computerRoster = nullptr;
    dataModuleDialogs().databaseSelector = nullptr;
    dataModuleDialogs().connectionStringEditor = nullptr;
    // Removes the pointer to the local host before it goes out of scope.
    TDBAppHost::install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Db, ComputerRosterWindowTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
