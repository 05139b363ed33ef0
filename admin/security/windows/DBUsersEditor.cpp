/*
 * Builds the editor window for users on top of the shared subject editor, adding the administrator
 * flag, personal data, password setting and a view of effective rights. The base class drives the
 * list and calls the overrides here, which hand the changes to m_users. A new user is created only
 * after a password has been entered and checked. The effective rights are computed into a separate
 * model from the user's own containers and shown in a modal window, after which the editor's
 * active page is loaded again.
 */
#include "DBUsersEditor.h"

#include "DatabaseCollation.h"
#include "DBSecurity.h"
#include "EffectiveRights.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "SecurityAdministration.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TFieldBinder.h"
#include "TGConfigurationContainer.h"
#include "TSecurityHooks.h"
#include "UserPasswords.h"
#include "passwDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Filled by position like the groups editor's texts. In the removal question %1 is the user and %2
// the group, which here is also the order of subject and member.
TSubjectEditorForm::TTexts usersTexts()
{
    return {QStringLiteral("Seznam uživatelů"),
            QStringLiteral("UserName"),
            QStringLiteral("Název uživatele"),
            QStringLiteral("Výtvoření nového uživatele"),
            QStringLiteral("Výtvoření nového uživatele z kopie aktálního uživatele: %1"),
            QStringLiteral("Změna názvu uživatele"),
            QStringLiteral("Opravdu si přejete zrušit uživatele:  %1 ?"),
            QStringLiteral("Vyhledat uživatele"),
            QStringLiteral("Členství ve skupinách"),
            QStringLiteral("Opravdu si přejete zrušit členství uživatele: %1 ze skupiny: %2 ?"),
            QStringLiteral("Výběr skupiny uživatelů"),
            QStringLiteral("Seznam skupin")};
}

void setUserAction(QAction *action, const char *name, const QString &text, const QString &hint)
{
    action->setObjectName(QString::fromLatin1(name));
    action->setText(text);
    action->setToolTip(hint);
    action->setStatusTip(hint);
}

} // namespace

// The base constructor has already made the shared actions and widgets, so the body can rename
// them, add its own fields and open the query last.
TDatabaseUsersEditorForm::TDatabaseUsersEditorForm(QWidget *owner, TGConfigurationContainer &settings,
                                                   TSecurity &security, TSecurityHooks &hooks,
                                                   const TMenuItemInfo &mainMenu)
    : TSubjectEditorForm(owner, settings, security, hooks, mainMenu, TRightsPagesWidget::TMode::UsersEditor,
                         usersTexts()),
      m_users(security, hooks)
{
    setObjectName(QStringLiteral("DatabaseUsersEditorForm"));
    setWindowTitle(QStringLiteral("Editor uživatelů"));
    setProperty("helpContext", 1261);
    // These are second names for the inherited actions. Both pointers lead to the same QAction, so
    // connections made on it in the base class stay valid and the texts below apply to both names.
    A_NewUser = A_New;
    A_NewUserAsCopy = A_NewAsCopy;
    A_RenameUser = A_Rename;
    A_DeleteUser = A_Delete;
    A_Find_User = A_Find;
    A_AddGroup = A_AddMembers;
    A_RemoveGroup = A_RemoveMembers;
    setUserAction(A_NewUser, "A_NewUser", QStringLiteral("&Nový"), QStringLiteral("Vytvoření nového uživatele"));
    setUserAction(A_NewUserAsCopy, "A_NewUserAsCopy", QStringLiteral("Nový z &kopie"),
              QStringLiteral("Vytvoření nového uživatele z kopie aktuálního uživatele"));
    setUserAction(A_RenameUser, "A_RenameUser", QStringLiteral("Přej&menovat"),
              QStringLiteral("Přejmenovat aktuálního uživatele"));
    setUserAction(A_DeleteUser, "A_DeleteUser", QStringLiteral("Z&rušit"), QStringLiteral("Zrušit aktuálního uživatele"));
    setUserAction(A_Find_User, "A_Find_User", QStringLiteral("Vyhledat"), QStringLiteral("Vyhledat uživatele"));
    A_Find_User->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    A_Close->setToolTip(QStringLiteral("Zavřít editor uživatelů"));
    setUserAction(A_AddGroup, "A_AddGroup", QStringLiteral("&Přidat členství uživatele ve skupině"),
              QStringLiteral("Přidat členství aktuálního uživatele ve skupině"));
    setUserAction(A_RemoveGroup, "A_RemoveGroup", QStringLiteral("Z&rušit členství uživatele ve skupině"),
              QStringLiteral("Zrušit členství aktuálního uživatele ve skupině"));
    // These two actions exist only in this editor. The first goes on the toolbar, the second gets
    // a button beside the administrator flag.
    A_EffectiveRights = makeAction("A_EffectiveRights", QStringLiteral("&Efekt. práva"),
                                   QStringLiteral("Prohlížet efektivní práva uživatele"));
    A_SetPassword = makeAction("A_SetPassword", QStringLiteral("Nastavení &Hesla"),
                               QStringLiteral("Nastavení hesla aktuálního uživatele"));
    m_toolBar->addSeparator();
    m_toolBar->addAction(A_EffectiveRights);
    Query->setObjectName(QStringLiteral("Q_Users"));
    DBGrid->setObjectName(QStringLiteral("DBGridUsers"));
    Splitter->setObjectName(QStringLiteral("S_UserList"));
    Splitter->widget(0)->setObjectName(QStringLiteral("UsersListPanel"));
    ListMembers->setObjectName(QStringLiteral("DBGridGroupsMembers"));

    // The basic page: the flag and the password, the personal data, the memberships.
    QVBoxLayout *side = RightsPages->basicPageSide();
    auto *adminRow = new QHBoxLayout;
    DBCheckBoxAdmin = new QCheckBox(QStringLiteral("Správce"), RightsPages->basicPage());
    DBCheckBoxAdmin->setObjectName(QStringLiteral("DBCheckBoxAdmin"));
    adminRow->addWidget(DBCheckBoxAdmin);
    adminRow->addStretch();
    adminRow->addWidget(buttonOf(A_SetPassword, RightsPages->basicPage()));
    side->addLayout(adminRow);
    auto *personal = new QGroupBox(QStringLiteral("Osobní údaje"), RightsPages->basicPage());
    personal->setObjectName(QStringLiteral("P_OsobniUdaje"));
    auto *form = new QFormLayout(personal);
    DBEditFirstName = new QLineEdit(personal);
    DBEditFirstName->setObjectName(QStringLiteral("DBEditFirstName"));
    DBEditSurName = new QLineEdit(personal);
    DBEditSurName->setObjectName(QStringLiteral("DBEditSurName"));
    DBMemoComment = new QPlainTextEdit(personal);
    DBMemoComment->setObjectName(QStringLiteral("DBMemoComment"));
    form->addRow(QStringLiteral("Jméno"), DBEditFirstName);
    form->addRow(QStringLiteral("Příjmení"), DBEditSurName);
    form->addRow(QStringLiteral("Poznámka"), DBMemoComment);
    side->addWidget(personal);
    side->addWidget(m_members);

    // Both handlers run inside runShowingErrors(), so the methods can let exceptions out instead
    // of catching them.
    connect(A_SetPassword, &QAction::triggered, this, [this] { runShowingErrors([this] { setUserPassword(); }); });
    connect(A_EffectiveRights, &QAction::triggered, this, [this] { runShowingErrors([this] { showEffectiveRights(); }); });
    // One prompt serves both a new user and a change of password. On cancel it returns false and
    // leaves the caller's strings as they were; on acceptance it fills both, without comparing
    // them. The callers see to the check.
    askPassword = [this](const QString &caption, QString &password, QString &verification) {
        TChangePasswordDialogForm dialog(this, false);
        dialog.setWindowTitle(caption);
        TPasswordEntry entry;
        if (!dialog.execute(entry))
            return false;
        password = entry.newPassword;
        verification = entry.verification;
        return true;
    };

    // The four fields are bound before the query is opened, so the bindings are ready for the
    // first row.
    m_binder->bind(DBCheckBoxAdmin, QStringLiteral("GAdmin"));
    m_binder->bind(DBEditFirstName, QStringLiteral("FirstName"));
    m_binder->bind(DBEditSurName, QStringLiteral("Surname"));
    m_binder->bind(DBMemoComment, QStringLiteral("GComment"));
    // The implicit user is filtered out by a parameter and so cannot be selected or edited in this
    // list; its password is set from the security set-up dialog. :applicationID is not among the
    // values passed here.
    open(QStringLiteral("select * from %1 where (applicationID = :applicationID) "
                        "and (not(UserName = :implicitUser)) order by applicationID, %2")
             .arg(SystemTableNames::SYS_USR, nameOrderItem(*Query->connection(), QStringLiteral("UserName"))),
         {{QStringLiteral("implicitUser"), SecurityAdministration::kImplicitUser}});
}

// With no current user, for instance in an empty list, both actions are disabled.
// setUserPassword() and showEffectiveRights() do not test for an empty name themselves and rely on
// this.
void TDatabaseUsersEditorForm::subjectChanged()
{
    const bool any = !currentUser().isEmpty();
    A_SetPassword->setEnabled(any);
    A_EffectiveRights->setEnabled(any);
}

// Hands over the flag as it stands in the row about to be posted. The name is trimmed so that
// padding does not make it a different user: "Novak  " with GAdmin 1 is checked as "Novak" and
// true. A value other than 1 counts as not an administrator.
void TDatabaseUsersEditorForm::beforePost(TDataSet &row)
{
    m_users.checkAdministratorFlag(row.fieldByName(QStringLiteral("UserName")).asString().trimmed(),
                                   row.fieldByName(QStringLiteral("GAdmin")).asInteger() == 1);
}

void TDatabaseUsersEditorForm::tableRightChanged(TRightsPages::TTableRight kind, const QString &user,
                                                 const QString &table, bool value)
{
    // Chooses the user counterpart of the hook for each right. As in the groups editor, nothing is
    // stored here, and a new kind of right needs its own case.
    switch (kind) {
    case TRightsPages::ReadRight:
        m_hooks.afterUserTableReadRightChanged(user, table, value);
        break;
    case TRightsPages::EditRight:
        m_hooks.afterUserTableEditRightChanged(user, table, value);
        break;
    case TRightsPages::InsertRight:
        m_hooks.afterUserTableInsertRightChanged(user, table, value);
        break;
    case TRightsPages::DeleteRight:
        m_hooks.afterUserTableDeleteRightChanged(user, table, value);
        break;
    }
}

// Asks again until the entry passes both checks or the prompt is cancelled. A failed check shows
// its message and the loop opens the prompt once more, so a typing mistake does not abandon the
// new user. Exceptions not derived from TGException leave the loop. On success the password stays
// in the caller's string, and wiping it is the caller's task.
bool TDatabaseUsersEditorForm::askNewPassword(const QString &user, QString &password)
{
    QString verification;
    for (;;) {
        if (!askPassword(QStringLiteral("Nastavení hesla uživatele: %1").arg(user), password, verification))
            return false;
        try {
            UserPasswords::checkVerification(m_security, password, verification);
            UserPasswords::checkNotEmpty(password);
            UserPasswords::wipe(verification);
            return true;
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    }
}

QString TDatabaseUsersEditorForm::create(const QString &name, bool asCopy, const QString &templateName)
{
    // A new user always gets a password of his own, a copy as well.
    QString password;
    // The password is asked for before createUser(), so cancelling leaves no half-made user
    // behind. The empty string tells the caller that nothing was created.
    if (!askNewPassword(name, password))
        return QString();
    // The name returned is the one createUser() reports, which callers should use instead of the
    // typed one.
    const QString stored = m_users.createUser(name, password, asCopy, templateName);
    UserPasswords::wipe(password);
    return stored;
}

bool TDatabaseUsersEditorForm::rename(const QString &oldName, const QString &typedNewName)
{
    return m_users.renameUser(oldName, typedNewName);
}

void TDatabaseUsersEditorForm::remove(const QString &name)
{
    m_users.deleteUser(name);
}

// The parameters already come in the order the question needs, user and then group, unlike in the
// groups editor. The membership is removed only after the user agrees.
void TDatabaseUsersEditorForm::removeChosen(const QString &user, const QString &group)
{
    if (QuestMsg(m_texts.removeQuestion.arg(user, group), false))
        m_users.removeUserFromGroup(user, group);
}

void TDatabaseUsersEditorForm::setUserPassword()
{
    // The name is copied once, so the prompt and the change concern the same user whatever happens
    // to the current row in between.
    const QString user = currentUser();
    QString password, verification;
    // Cancelling returns before postSubject(), leaving pending edits of the row unposted. No check
    // is made here: both entries go to setUserPassword(), and an exception from it is shown by the
    // action's handler.
    if (!askPassword(QStringLiteral("Nastavení hesla uživatele: %1").arg(user), password, verification))
        return;
    // Pending edits are posted first, so that they are not still open when the record is read
    // again below.
    postSubject();
    UserPasswords::setUserPassword(m_security, m_hooks, user, password, verification);
    UserPasswords::wipe(password);
    UserPasswords::wipe(verification);
    // The password was changed outside Query, so the current record is read again. Scroll handlers
    // are held off because the refresh does not mean a move to another user.
    withoutScrollHandlers([this] { Query->refreshRecord(); });
}

// Works in three stages: load the user's own rights, combine them into a separate model, and show
// that model. The editor's m_pages serves as the source and is not used for the display.
void TDatabaseUsersEditorForm::showEffectiveRights()
{
    const QString user = currentUser();
    leaveSubject();
    // Declared before the window, so it is destroyed after it. The pages widget is built over this
    // model and goes away with the window, so the order must stay.
    TRightsPages effective(m_security);
    {
        // The inner block ends the wait cursor before the modal window opens; otherwise it would
        // stay on while the user reads the rights.
        TWaitCursorScope wait;
        // The user's own containers, as stored.
        for (TRightsPages::TPage page : {TRightsPages::Basic, TRightsPages::Menu, TRightsPages::Database,
                                     TRightsPages::ReportManager})
            m_pages.loadPage(page);
        // The menu, table and report lists are built first, so that loadEffectiveRights() has
        // entries to fill.
        effective.buildMenuRightsTree(m_mainMenu);
        effective.loadTables();
        effective.buildReportRightsTree();
        // The administrator flag is taken from the check box of the user being shown, next to the
        // four containers loaded above.
        loadEffectiveRights(m_security, effective, user, DBCheckBoxAdmin->isChecked(), m_pages.customRights(),
                            m_pages.menuRights(), m_pages.dbRights(), m_pages.reportRights());
    }
    QDialog view(this);
    view.setObjectName(QStringLiteral("EffectiveUserRightsForm"));
    view.setWindowTitle(QStringLiteral("Efektivní práva uživatele: %1").arg(user));
    auto *layout = new QVBoxLayout(&view);
    auto *pages = new TRightsPagesWidget(effective, TRightsPagesWidget::TMode::EffectiveView, &view);
    pages->buildFromModel();
    pages->showAllPages();
    layout->addWidget(pages);
    auto *close = new QDialogButtonBox(QDialogButtonBox::Close, &view);
    // The Close button has the reject role, so pressing it emits rejected, not accepted.
    connect(close, &QDialogButtonBox::rejected, &view, &QDialog::reject);
    layout->addWidget(close);
    view.resize(760, 520);
    view.exec();
    // The page that was active is loaded again after the window closes, because leaveSubject() and
    // the loading above went over the editor's own pages.
    RightsPages->loadActivePage();
}
