#pragma once
// The users editor: the named users of the application, each with his name,
// administrator flag, password, personal data, group memberships and four
// rights pages, and the view of his effective rights. What it shares with the
// groups editor is TSubjectEditorForm's; the changes are TUsersAdministration's.

#include "SubjectEditorForm.h"
#include "TSubjectAdministration.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class TDatabaseUsersEditorForm : public TSubjectEditorForm {
    Q_OBJECT
public:
    TDatabaseUsersEditorForm(QWidget *owner, TGConfigurationContainer &settings, TSecurity &security,
                             TSecurityHooks &hooks, const TMenuItemInfo &mainMenu);

    // The new password and its check; the password dialog by default.
    std::function<bool(const QString &caption, QString &password, QString &verification)> askPassword;

    QString currentUser() const { return currentSubject(); }

    QCheckBox *DBCheckBoxAdmin;
    QLineEdit *DBEditFirstName, *DBEditSurName;
    QPlainTextEdit *DBMemoComment;
    QAction *A_NewUser, *A_NewUserAsCopy, *A_RenameUser, *A_DeleteUser, *A_EffectiveRights, *A_Find_User,
        *A_SetPassword, *A_AddGroup, *A_RemoveGroup;

    void setUserPassword();
    void showEffectiveRights();

protected:
    TSubjectAdministration &administration() override { return m_users; }
    QString create(const QString &name, bool asCopy, const QString &templateName) override;
    bool rename(const QString &oldName, const QString &typedNewName) override;
    void remove(const QString &name) override;
    void checkCanRename(const QString &name) override { m_users.checkCanRename(name); }
    void checkCanDelete(const QString &name) override { m_users.checkCanDelete(name); }
    QStringList membersOf(const QString &user) override { return m_users.groupsOfUser(user); }
    QStringList candidatesFor(const QString &user) override { return m_users.groupsWithoutUser(user); }
    void addChosen(const QString &user, const QStringList &groups) override { m_users.addUserToGroups(user, groups); }
    void removeChosen(const QString &user, const QString &group) override;
    void tableRightChanged(TRightsPages::TTableRight kind, const QString &user, const QString &table,
                           bool value) override;
    void beforePost(TDataSet &row) override;
    void subjectChanged() override;

private:
    // Asks until the two texts match and are not empty; false on Cancel.
    bool askNewPassword(const QString &user, QString &password);

    TUsersAdministration m_users;
};
