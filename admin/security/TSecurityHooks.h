#pragma once
// The operations the users and groups editors call before each change of a
// user, a group, a membership or a table right. They do nothing here; an
// application that must mirror such changes elsewhere, or refuse them,
// overrides them in its own security dialogs class. An exception raised by an
// override stops the change before anything is written.
//
// The plain password reaches afterUserPasswordChanged only; no other hook and
// no log ever sees it.

#include <QString>

class TSecurityHooks {
public:
    virtual ~TSecurityHooks() = default;

    virtual void afterUserCreated(const QString &newUser, bool asCopy, const QString &copiedUser) {}
    virtual void afterUserRenamed(const QString &oldName, const QString &newName) {}
    virtual void afterUserDeleted(const QString &user) {}
    virtual void afterUserPasswordChanged(const QString &user, const QString &newPassword) {}
    virtual void afterUserTableReadRightChanged(const QString &user, const QString &table, bool value) {}
    virtual void afterUserTableEditRightChanged(const QString &user, const QString &table, bool value) {}
    virtual void afterUserTableInsertRightChanged(const QString &user, const QString &table, bool value) {}
    virtual void afterUserTableDeleteRightChanged(const QString &user, const QString &table, bool value) {}
    virtual void afterGroupMemberAdded(const QString &user, const QString &group) {}
    virtual void afterGroupMemberRemoved(const QString &user, const QString &group) {}
    virtual void afterGroupCreated(const QString &newGroup, bool asCopy, const QString &copiedGroup) {}
    virtual void afterGroupRenamed(const QString &oldName, const QString &newName) {}
    virtual void afterGroupDeleted(const QString &group) {}
    virtual void afterGroupTableReadRightChanged(const QString &group, const QString &table, bool value) {}
    virtual void afterGroupTableEditRightChanged(const QString &group, const QString &table, bool value) {}
    virtual void afterGroupTableInsertRightChanged(const QString &group, const QString &table, bool value) {}
    virtual void afterGroupTableDeleteRightChanged(const QString &group, const QString &table, bool value) {}
};
