#pragma once
// The groups editor: the groups of the application, each with its name,
// comment, members and four rights pages (column restrictions are neither
// shown nor edited for groups). What it shares with the users editor is
// TSubjectEditorForm's; the changes are TGroupsAdministration's.

#include "SubjectEditorForm.h"
#include "TSubjectAdministration.h"

class QPlainTextEdit;

class TDatabaseGroupsEditorForm : public TSubjectEditorForm {
    Q_OBJECT
public:
    TDatabaseGroupsEditorForm(QWidget *owner, TGConfigurationContainer &settings, TSecurity &security,
                              TSecurityHooks &hooks, const TMenuItemInfo &mainMenu);

    QString currentGroup() const { return currentSubject(); }

    QPlainTextEdit *DBMemoComment;
    QAction *A_Find_Group;

protected:
    TSubjectAdministration &administration() override { return m_groups; }
    QString create(const QString &name, bool asCopy, const QString &templateName) override
    {
        return m_groups.createGroup(name, asCopy, templateName);
    }
    bool rename(const QString &oldName, const QString &typedNewName) override
    {
        return m_groups.renameGroup(oldName, typedNewName);
    }
    void remove(const QString &name) override { m_groups.deleteGroup(name); }
    QStringList membersOf(const QString &group) override { return m_groups.membersOfGroup(group); }
    QStringList candidatesFor(const QString &group) override { return m_groups.usersWithoutGroup(group); }
    void addChosen(const QString &group, const QStringList &users) override { m_groups.addMembersToGroup(group, users); }
    void removeChosen(const QString &group, const QString &user) override;
    void tableRightChanged(TRightsPages::TTableRight kind, const QString &group, const QString &table,
                           bool value) override;

private:
    TGroupsAdministration m_groups;
};
