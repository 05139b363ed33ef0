/*
 * Opens the modal security windows and runs the password change for the logged-in user. Both
 * editors get their settings container first and receive this object as their hooks, so hooks
 * overridden in a derived class are the ones they call. The set-up dialog also receives this
 * object and comes back through it to open the editors.
 */
#include "DBSecurityDialogs.h"

#include "DBGroupsEditor.h"
#include "DBSecurity.h"
#include "DBSecuritySetupDialog.h"
#include "DBUsersEditor.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "MainMenuInfo.h"
#include "TGConfigurationContainer.h"
#include "UserPasswords.h"
#include "passwDlg.h"

namespace {

// The editor's own part of the logged-in user's settings.
TGConfigurationContainer &editorSettings(TSecurity &security, const QString &path)
{
    // Without user settings an exception leaves before any editor window is built.
    TGConfigurationContainer *settings = security.userSettings();
    if (!settings)
        throw TSecurityException(QStringLiteral("Nastavení uživatele nejsou k dispozici."));
    // The container returned here is the result; the second setContext() call is made on the
    // shared object for its effect alone, and its return value is dropped.
    TGConfigurationContainer *editor = settings->setContext(path, true);
    settings->setContext(QString(), false);
    return *editor;
}

} // namespace

// The pointer is kept but not owned, so the security object must outlive this one.
TSecurityDialogs::TSecurityDialogs(TSecurity *security) : m_security(security) {}

TSecurityDialogs::~TSecurityDialogs() = default;

void TSecurityDialogs::showUsersEditor(QWidget *owner, QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems)
{
    TDatabaseUsersEditorForm editor(owner, editorSettings(*m_security, QStringLiteral("/SecurityDialogs/UsersEditor")),
                                    *m_security, *this, mainMenuInfo(mainMenu, hiddenMenuItems));
    editor.exec();
}

void TSecurityDialogs::showGroupsEditor(QWidget *owner, QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems)
{
    TDatabaseGroupsEditorForm editor(owner,
                                     editorSettings(*m_security, QStringLiteral("/SecurityDialogs/GroupsEditor")),
                                     *m_security, *this, mainMenuInfo(mainMenu, hiddenMenuItems));
    editor.exec();
}

bool TSecurityDialogs::showSecuritySetup(QWidget *mainMenu, const QList<QAction *> &hiddenMenuItems)
{
    TSecuritySetupForm form(applicationMainForm(), this, mainMenu, hiddenMenuItems);
    return form.exec() == QDialog::Accepted;
}

// Three points end this quietly or by exception: the change is not allowed, the dialog is
// cancelled, or changeCurrentUserPassword() throws. The success message is therefore reached only
// after that call has returned.
void TSecurityDialogs::changeCurrentUserPassword()
{
    if (!UserPasswords::canChangeCurrentUserPassword(*m_security))
        return;
    TChangePasswordDialogForm dialog(applicationMainForm(), true);
    dialog.setWindowTitle(UserPasswords::currentUserPasswordCaption(*m_security));
    TPasswordEntry entry;
    if (!dialog.execute(entry))
        return;
    UserPasswords::changeCurrentUserPassword(*m_security, entry);
    InfoMsg(QStringLiteral("Heslo uživatele: \"%1\" bylo úspěšně změněno.").arg(m_security->userName()));
}
