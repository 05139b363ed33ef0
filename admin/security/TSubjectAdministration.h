#pragma once
// Users and groups as the editors create, copy, rename and delete them, and
// the memberships between them, without the editors' windows. Names are
// stored normalised (SecurityAdministration::normalizedName) and always reach
// SQL as bound parameters. The hook of each change (TSecurityHooks) runs
// before anything is written, so an exception there changes nothing. Every
// change that writes more than one row runs in one transaction.
//
// The implicit user "¤" is never listed, offered, renamed or deleted here.

#include <QString>
#include <QStringList>
#include <functional>

class TSecurity;
class TSecurityHooks;

class TSubjectAdministration {
public:
    virtual ~TSubjectAdministration() = default;

    // Whether a subject of the (normalised) name exists for this application.
    bool exists(const QString &name) const;
    // The names, sorted (the implicit user left out).
    QStringList names() const;
    // Why a typed name cannot be a new subject's name ("Název musí být zadán",
    // "... s takovým názvem již existuje!"); empty when it can.
    QString newNameError(const QString &typed) const;

    const QString &table() const { return m_table; }
    const QString &nameColumn() const { return m_nameColumn; }

protected:
    TSubjectAdministration(TSecurity &security, TSecurityHooks &hooks, QString table, QString nameColumn,
                           QString existsMessage);
    // Raises TSecurityException with newNameError's text when there is one;
    // answers the normalised name.
    QString checkedNewName(const QString &typed) const;
    // Inserts a new row: a copy of the template's row (every column but the
    // name and those overridden) or, without a template, the given columns.
    void insertRow(const QString &name, const QString &templateName, const QVariantMap &columns);
    // Renames the row; the rows referring to it follow by the cascading
    // update of their foreign keys.
    void renameRow(const QString &oldName, const QString &newName);
    void deleteRow(const QString &name);
    // Raises "<message>" unless the row exists.
    void checkExists(const QString &name) const;
    // The user's membership of the group (SYS_GRPM), the hooks told first;
    // the names as they are stored.
    void addMembership(const QString &user, const QString &group);
    void removeMembership(const QString &user, const QString &group);

    TSecurity &m_security;
    TSecurityHooks &m_hooks;

private:
    QString m_table;
    QString m_nameColumn;
    QString m_existsMessage;
};

// Users of the application (SYS_USR) and their memberships.
class TUsersAdministration : public TSubjectAdministration {
public:
    TUsersAdministration(TSecurity &security, TSecurityHooks &hooks);

    // A new user with the password (required): a plain one is no
    // administrator; a copy takes the template's columns (administrator flag,
    // personal data, comment, settings, rights) and group memberships, but
    // not its password. Answers the stored name.
    QString createUser(const QString &typedName, const QString &password, bool asCopy, const QString &templateName);
    // False when the new name is the old one (nothing changes). Refuses the
    // logged-in user, an empty and an existing name.
    bool renameUser(const QString &oldName, const QString &typedNewName);
    // Hands the user's saved filters, list reports, exports and report-manager
    // objects to the implicit user and deletes him, in one transaction; any
    // failure leaves everything as it was. Refuses the logged-in user and the
    // last administrator.
    void deleteUser(const QString &name);
    // The refusals of renameUser and deleteUser that need no new name, for
    // the editor to show before it asks anything.
    void checkCanRename(const QString &name) const;
    void checkCanDelete(const QString &name) const;
    // The user is the last administrator: the only named user with the
    // administrator flag.
    bool isLastAdministrator(const QString &name) const;
    // Before the administrator flag of a user is stored: refuses taking it
    // from the last administrator.
    void checkAdministratorFlag(const QString &name, bool admin) const;

    // The groups the user is not a member of, sorted.
    QStringList groupsWithoutUser(const QString &user) const;
    // Adds the memberships in order; a failing one raises and the later
    // groups are not added. progress is told each group before it is added.
    void addUserToGroups(const QString &user, const QStringList &groups,
                         const std::function<void(int index, const QString &group)> &progress = {});
    void removeUserFromGroup(const QString &user, const QString &group);
    // The user's groups, sorted.
    QStringList groupsOfUser(const QString &user) const;

    // The tables whose rows of a deleted user go to the implicit user, with
    // the column naming the owner.
    static const QList<QPair<QString, QString>> &ownedObjectTables();

private:
    void checkNotLoggedIn(const QString &name, const QString &message) const;
    void moveRowsToImplicitUser(const QString &user, const QString &table, const QString &column);
};

// Groups of the application (SYS_GRP) and their members.
class TGroupsAdministration : public TSubjectAdministration {
public:
    TGroupsAdministration(TSecurity &security, TSecurityHooks &hooks);

    // A new group; a copy takes the template's comment and rights, never its
    // members. Answers the stored name.
    QString createGroup(const QString &typedName, bool asCopy, const QString &templateName);
    // False when the new name is the old one. Members follow.
    bool renameGroup(const QString &oldName, const QString &typedNewName);
    // The memberships go with the group.
    void deleteGroup(const QString &name);

    // The named users who are not members of the group, sorted.
    QStringList usersWithoutGroup(const QString &group) const;
    void addMembersToGroup(const QString &group, const QStringList &users,
                           const std::function<void(int index, const QString &user)> &progress = {});
    void removeMemberFromGroup(const QString &group, const QString &user);
    QStringList membersOfGroup(const QString &group) const;
};
