// The users editor offscreen on SQLite: the list, a new user with his
// password, the table-rights page stored when the user changes, and the
// refusals shown instead of raised.
#include "AdminSecurityFixture.h"
#include "DBGroupsEditor.h"
#include "DBSecurityDialogs.h"
#include "DBSecuritySetupDialog.h"
#include "DBUsersEditor.h"
#include "MainMenuInfo.h"
#include "TDataSet.h"
#include "TRightsPagesWidget.h"

#include <QAction>
#include <QCheckBox>
#include <QListWidget>
#include <QMenuBar>
#include <QRadioButton>
#include <QTableView>

namespace {

// Opens the real editor windows and works them through their actions. The questions a user would
// answer in a dialog go to replaceable functions such as askName, and refusals are collected in
// messages, so no test waits for input.
class UsersEditorWindowTest : public AdminSecurityTest {
protected:
    // The menu bar lives only until this function returns, while the form lives on, so the form
    // must not go back to the bar or its actions later. It has to manage with what mainMenuInfo
    // took from them.
    std::unique_ptr<TDatabaseUsersEditorForm> editor()
    {
        QMenuBar bar;
        bar.setObjectName(QStringLiteral("MainMenu"));
        QMenu *persons = bar.addMenu(QStringLiteral("&Osoby"));
        persons->menuAction()->setObjectName(QStringLiteral("M_Osoby"));
        persons->addAction(QStringLiteral("&Seznam osob"))->setObjectName(QStringLiteral("A_Osoby"));
        auto form = std::make_unique<TDatabaseUsersEditorForm>(nullptr, settings, *security, hooks,
                                                               mainMenuInfo(&bar, {}));
        form->resize(900, 600);
        form->show();
        return form;
    }
    // Kept in the fixture so that it outlasts the forms, which are locals of the test bodies.
    TGConfigurationContainer settings;
};

// Follows one user through the whole window: creation with refused answers, a table right, and a
// membership. Later steps depend on which user is current after the earlier ones.
TEST_P(UsersEditorWindowTest, CreatesAUserWithAPasswordAndKeepsHisTableRights)
{
    addUser(QStringLiteral("EVA"), QStringLiteral("eva-heslo"), false);
    addGroup(QStringLiteral("MISTRI"));
    auto form = editor();
    EXPECT_EQ(form->Query->recordCount(), 2); // the implicit user is never listed
    // The editor opens on the first user in the list, and EVA sorts before SPRÁVCE.
    EXPECT_EQ(form->currentUser(), QStringLiteral("EVA"));

    // The name is asked again after a refusal, then the password until it is given.
    QStringList names{QStringLiteral(" eva "), QStringLiteral(" žofie ")};
    form->askName = [&](const QString &, QString &name) {
        // Returning false means cancel. Should the form ask more often than expected, the question
        // ends here instead of taking from an empty list.
        if (names.isEmpty())
            return false;
        name = names.takeFirst();
        return true;
    };
    // An empty password, then two that differ, then a valid pair.
    QList<QPair<QString, QString>> passwords{{QString(), QString()}, {QStringLiteral("a"), QStringLiteral("b")},
                                             {QStringLiteral("zof-1"), QStringLiteral("zof-1")}};
    form->askPassword = [&](const QString &, QString &password, QString &verification) {
        if (passwords.isEmpty())
            return false;
        std::tie(password, verification) = passwords.takeFirst();
        return true;
    };
    form->A_NewUser->trigger();
    // One message for the taken name and one for each of the two bad passwords. The check is fatal
    // because messages[0] is read next.
    ASSERT_EQ(messages.size(), 3) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("již existuje")));
    // The new user becomes the current one, under the trimmed and upper-cased form of " žofie ".
    EXPECT_EQ(form->currentUser(), QStringLiteral("ŽOFIE"));
    EXPECT_FALSE(passwordOf(QStringLiteral("ŽOFIE")).isEmpty());
    EXPECT_FALSE(form->DBCheckBoxAdmin->isChecked());

    // The table-rights page: the read right of the first table, stored when
    // another user becomes current.
    form->RightsPages->setCurrentIndex(TRightsPages::Database);
    // Guards the access to the first table below.
    ASSERT_GT(form->RightsPages->ListBoxTables->count(), 0);
    const QString table = form->pages().tables()[0].ObjectName;
    form->RightsPages->ListBoxTables->setCurrentRow(0);
    form->RightsPages->toggleTableRight(TRightsPages::ReadRight);
    // Moving to another row is what makes the form store ŽOFIE's pending rights; no save action is
    // triggered.
    form->Query->locate(QStringLiteral("UserName"), QStringLiteral("EVA"));
    EXPECT_EQ(form->currentUser(), QStringLiteral("EVA"));
    // Read back from the database, not from the form, which already shows EVA.
    auto rights = rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), QStringLiteral("ŽOFIE"),
                           QStringLiteral("DBRightsCCF"));
    ASSERT_TRUE(rights);
    // The rights are nested: the user's container holds one container per table, under the table's
    // object name, with the single rights as booleans inside. The default of false makes a missing
    // right fail the check.
    const TGConfigurationContainer *tableRights = rights->currentFindElement(table);
    ASSERT_TRUE(tableRights && tableRights->isContainer());
    EXPECT_TRUE(tableRights->currentGetBooleanDefault(QStringLiteral("__READ__"), false));
    // Runs only when the variable names a directory. It leaves ŽOFIE current instead of EVA, which
    // does not disturb the membership step, as neither is in the group yet.
    if (const QString shots = qEnvironmentVariable("KVORIX_SCREENSHOTS"); !shots.isEmpty()) {
        form->Query->locate(QStringLiteral("UserName"), QStringLiteral("ŽOFIE"));
        form->RightsPages->ListBoxTables->setCurrentRow(0);
        form->grab().save(shots + QStringLiteral("/users-editor-table-rights.png"));
    }
    EXPECT_TRUE(hooks.calls.contains(QStringLiteral("UserRead(ŽOFIE, %1, 1)").arg(table)))
        << hooks.calls.join(u' ').toStdString();

    // Memberships through the group choice.
    form->RightsPages->setCurrentIndex(TRightsPages::Basic);
    // Accepts whatever is offered, which is the single group created at the start.
    form->askChoice = [](const QStringList &groups, QStringList &chosen) {
        chosen = groups;
        return true;
    };
    form->A_AddGroup->trigger();
    ASSERT_EQ(form->ListMembers->count(), 1);
    EXPECT_EQ(form->ListMembers->item(0)->text(), QStringLiteral("MISTRI"));
}

// SPRÁVCE is the logged-in user and the only administrator, so both the deletion and the loss of
// his flag have to be refused.
TEST_P(UsersEditorWindowTest, ShowsTheRefusalsOfTheLoggedInUser)
{
    auto form = editor();
    ASSERT_EQ(form->currentUser(), QStringLiteral("SPRÁVCE"));
    form->A_DeleteUser->trigger();
    form->DBCheckBoxAdmin->setChecked(false);
    form->A_Close->trigger(); // the last administrator keeps his flag
    // One message for the deletion and one for the flag, in that order, which is why the second is
    // examined.
    ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(messages[1].contains(QStringLiteral("posledním správcem")));
    // The unticked box must not have reached the table.
    EXPECT_EQ(scalar(QStringLiteral("select GAdmin from SYS_USR where UserName = 'SPRÁVCE'")).toInt(), 1);
}

TEST_P(UsersEditorWindowTest, TheGroupsEditorCreatesAGroupAndItsMembers)
{
    addUser(QStringLiteral("EVA"), QStringLiteral("eva-heslo"), false);
    QMenuBar bar;
    TDatabaseGroupsEditorForm form(nullptr, settings, *security, hooks, mainMenuInfo(&bar, {}));
    form.show();
    // No group exists yet, so there is no current one and nothing to delete.
    EXPECT_TRUE(form.currentGroup().isEmpty());
    EXPECT_FALSE(form.A_Delete->isEnabled());
    form.askName = [](const QString &, QString &name) {
        name = QStringLiteral(" mistři ");
        return true;
    };
    form.A_New->trigger();
    EXPECT_EQ(form.currentGroup(), QStringLiteral("MISTŘI"));
    QStringList offered;
    // Records what was offered before accepting all of it, so the offer itself can be checked
    // afterwards.
    form.askChoice = [&](const QStringList &users, QStringList &chosen) {
        offered = users;
        chosen = users;
        return true;
    };
    form.A_AddMembers->trigger();
    EXPECT_EQ(offered, (QStringList{"EVA", "SPRÁVCE"})); // never the implicit user
    EXPECT_EQ(form.ListMembers->count(), 2);
    messages.clear();
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false merely
    // because a parent is not shown.
    EXPECT_TRUE(form.RightsPages->FilterPanel->isHidden());
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// No type is stored at the start, so the dialog opens on "no security" with the editors switched
// off.
TEST_P(UsersEditorWindowTest, TheSetUpDialogOffersTheEditorsOfItsTypeAndStoresIt)
{
    TSecurityDialogs dialogs(security.get());
    QMenuBar bar;
    TSecuritySetupForm form(nullptr, &dialogs, &bar, {});
    form.show();
    EXPECT_TRUE(form.RadioButtonBezZabezpeceni->isChecked());
    EXPECT_FALSE(form.A_Users->isEnabled());
    EXPECT_FALSE(form.CB_UseCurrentSystemUser->isEnabled());
    // Choosing the type is enough to change which actions are available; nothing has been stored
    // yet.
    form.RadioButtonUzivateli->setChecked(true);
    EXPECT_TRUE(form.A_Users->isEnabled());
    EXPECT_TRUE(form.A_Groups->isEnabled());
    EXPECT_FALSE(form.A_Password->isEnabled());
    EXPECT_TRUE(form.CB_UseCurrentSystemUser->isEnabled());
    form.A_OK->trigger();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // Type 2 is accepted because SPRÁVCE is an administrator with a password. Otherwise storing
    // would be refused, and the refusal would show up in messages.
    EXPECT_EQ(variable(QStringLiteral("SecurityType")), QStringLiteral("2"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// A TEST_P suite runs only through an instantiation, so it is needed even for a single backend.
INSTANTIATE_TEST_SUITE_P(Db, UsersEditorWindowTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
