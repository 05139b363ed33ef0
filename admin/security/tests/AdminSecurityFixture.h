#pragma once
// A database with the security and report tables, a small application table
// definition beside the system tables, the security object logged in as the
// administrator "SPRÁVCE", and the message boxes collected.

#include "DBSecurity.h"
#include "DbTestDatabase.h"
#include "GMessags.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TSecurityHooks.h"

#include <QStringList>
#include <memory>

// Hooks that record their calls and can refuse one.
class RecordingHooks : public TSecurityHooks {
public:
    QStringList calls;
    QString refuse; // a hook of this name raises
    void afterUserCreated(const QString &n, bool c, const QString &t) override { note("afterUserCreated", {n, c ? "copy" : "new", t}); }
    void afterUserRenamed(const QString &o, const QString &n) override { note("afterUserRenamed", {o, n}); }
    void afterUserDeleted(const QString &u) override { note("afterUserDeleted", {u}); }
    void afterUserPasswordChanged(const QString &u, const QString &p) override { note("afterUserPasswordChanged", {u, p}); }
    void afterUserTableReadRightChanged(const QString &u, const QString &t, bool v) override { right("UserRead", u, t, v); }
    void afterUserTableEditRightChanged(const QString &u, const QString &t, bool v) override { right("UserEdit", u, t, v); }
    void afterGroupMemberAdded(const QString &u, const QString &g) override { note("afterGroupMemberAdded", {u, g}); }
    void afterGroupMemberRemoved(const QString &u, const QString &g) override { note("afterGroupMemberRemoved", {u, g}); }
    void afterGroupCreated(const QString &n, bool c, const QString &t) override { note("afterGroupCreated", {n, c ? "copy" : "new", t}); }
    void afterGroupRenamed(const QString &o, const QString &n) override { note("afterGroupRenamed", {o, n}); }
    void afterGroupDeleted(const QString &g) override { note("afterGroupDeleted", {g}); }

private:
    void note(const char *hook, const QStringList &arguments);
    void right(const char *kind, const QString &subject, const QString &table, bool value);
};

class AdminSecurityTest : public DbFrameworkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A user row with a hashed password (none when empty).
    void addUser(const QString &name, const QString &password, bool admin);
    void addGroup(const QString &name, const QStringList &members = {});
    void setRights(const QString &table, const QString &keyColumn, const QString &name, const QString &column,
                   const TGConfigurationContainer &rights);
    TGConfigurationContainer::Ptr rightsOf(const QString &table, const QString &keyColumn, const QString &name,
                                      const QString &column);
    QByteArray passwordOf(const QString &user);
    QStringList column(const QString &sql, const QVariantList &params = {});
    // Descriptions of the event-log rows, oldest first.
    QStringList eventLog();
    QString variable(const QString &name);
    void logIn(const QString &name, bool admin, int type = 2);

    TGConfigurationContainer userSettings;
    std::unique_ptr<TDBStructure> structure;
    std::unique_ptr<TSecurity> security;
    RecordingHooks hooks;
    QStringList messages;

private:
    TMessageHandler m_oldHandler;
};
