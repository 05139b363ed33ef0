/*
 * Creates, renames and deletes users and groups and edits their memberships directly in the system
 * tables. TSubjectAdministration holds the row operations, parameterised by the table, the name
 * column and the message for a taken name; the users and groups classes add their own rules on
 * top. A change normalises the names, makes its checks, calls the hook and only then writes, and
 * this order is what lets a check or a hook stop it. Nothing is cached: each check and list
 * queries the database again, limited to the current applicationID.
 */
#include "TSubjectAdministration.h"

#include "DBSecurity.h"
#include "DatabaseCollation.h"
#include "GStrUtil.h"
#include "PasswordHash.h"
#include "PublicVariables.h"
#include "SecurityAdministration.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TSecurityHooks.h"
#include "UpdateConflicts.h"
#include "UserPasswords.h"

using namespace SecurityAdministration;
using namespace SystemTableNames;

namespace {

QString trimmedSubjectText(const QString &text)
{
    return PublicVariablesDetail::trimmedText(text);
}

// The first column of the rows of a query, trimmed.
QStringList column(TConnection &connection, const QString &sql, const QVariantMap &parameters)
{
    TDataSet query(&connection);
    query.setReadOnly(true);
    query.setSQL(sql);
    // Each key of the map must be the name of a parameter in the SQL. Values are bound, never
    // pasted into the text, so quotes in a name do no harm to the statement.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.parameters().paramByName(it.key()).setValue(it.value());
    query.open();
    QStringList values;
    // The rows keep the order of the query, so sorting is left to the order by of the caller's
    // SQL.
    for (query.first(); !query.eof(); query.next())
        values << trimmedSubjectText(query.field(0)->asString());
    return values;
}


} // namespace

// --- subjects

TSubjectAdministration::TSubjectAdministration(TSecurity &security, TSecurityHooks &hooks, QString table,
                                               QString nameColumn, QString existsMessage)
    : m_security(security),
      m_hooks(hooks),
      m_table(std::move(table)),
      m_nameColumn(std::move(nameColumn)),
      m_existsMessage(std::move(existsMessage))
{
}

bool TSubjectAdministration::exists(const QString &name) const
{
    // The name is normalised here, so callers may pass typed text. An empty result is answered
    // without a query, as no subject has an empty name.
    const QString normalized = normalizedName(name);
    if (normalized.isEmpty())
        return false;
    const QStringList found =
        column(connection(m_security),
               QStringLiteral("select %2 from %1 where (applicationID = :applicationID) and (%2 = :name)")
                   .arg(m_table, m_nameColumn),
               {{QStringLiteral("applicationID"), applicationID(m_security)}, {QStringLiteral("name"), normalized}});
    // The database decides equality by its own collation and may return a row that is not
    // identical to the name. Only an exact match counts as existing.
    return found.contains(normalized);
}

QStringList TSubjectAdministration::names() const
{
    QStringList found =
        column(connection(m_security),
               QStringLiteral("select %2 from %1 where (applicationID = :applicationID) order by %3")
                   .arg(m_table, m_nameColumn, nameOrderItem(connection(m_security), m_nameColumn)),
               {{QStringLiteral("applicationID"), applicationID(m_security)}});
    // The implicit user is removed after the query because this method also serves groups, whose
    // table and name column differ. For them the call normally finds nothing to remove.
    found.removeAll(kImplicitUser);
    return found;
}

QString TSubjectAdministration::newNameError(const QString &typed) const
{
    // All tests apply to the normalised name, the form that would be stored, so the length limit
    // is not measured on the raw typed text. The tests that need no database come first.
    const QString name = normalizedName(typed);
    if (name.isEmpty())
        return QStringLiteral("Název musí být zadán");
    if (name.size() > kMaxNameLength)
        return QStringLiteral("Název může mít nejvýše %1 znaků!").arg(kMaxNameLength);
    // The implicit user's name is reserved even when no such row exists, and for groups as well as
    // users, since both share this check.
    if (name == kImplicitUser || exists(name))
        return m_existsMessage;
    return QString();
}

QString TSubjectAdministration::checkedNewName(const QString &typed) const
{
    const QString error = newNameError(typed);
    if (!error.isEmpty())
        throw TSecurityException(error);
    // Callers must go on with this returned name and not with the typed one, or the checks would
    // have covered a different text from the one stored.
    return normalizedName(typed);
}

void TSubjectAdministration::checkExists(const QString &name) const
{
    // The message quotes the name as passed, although exists compares its normalised form.
    if (!exists(name))
        throw TSecurityException(QStringLiteral("Záznam: \"%1\" v tabulce: \"%2\" neexistuje!").arg(name, m_table));
}

void TSubjectAdministration::insertRow(const QString &name, const QString &templateName, const QVariantMap &columns)
{
    // Two parallel lists: the value at an index belongs to the column at the same index. The
    // insert below is built from both, so they may grow only through add.
    QStringList names;
    QVariantList values;
    auto add = [&](const QString &column, const QVariant &value) {
        names << column;
        values << value;
    };
    // True for a column that already has a value from the caller or from the two fixed keys. The
    // comparison ignores case because the database may report a column name in another case than
    // the code writes it; a miss would name the column twice in the insert.
    auto overridden = [&](const QString &column) {
        for (auto it = columns.cbegin(); it != columns.cend(); ++it)
            if (it.key().compare(column, Qt::CaseInsensitive) == 0)
                return true;
        return column.compare(QLatin1String("applicationID"), Qt::CaseInsensitive) == 0
            || column.compare(m_nameColumn, Qt::CaseInsensitive) == 0;
    };
    add(QStringLiteral("applicationID"), applicationID(m_security));
    add(m_nameColumn, name);
    for (auto it = columns.cbegin(); it != columns.cend(); ++it)
        add(it.key(), it.value());
    // The template is read with select *, so a column added to the table later is copied without a
    // change here, unless the caller overrides it.
    if (!templateName.isEmpty()) {
        TDataSet source(&connection(m_security));
        source.setReadOnly(true);
        source.setSQL(QStringLiteral("select * from %1 where (applicationID = :applicationID) and (%2 = :name)")
                          .arg(m_table, m_nameColumn));
        source.parameters().paramByName(QStringLiteral("applicationID")).setValue(applicationID(m_security));
        source.parameters().paramByName(QStringLiteral("name")).setValue(normalizedName(templateName));
        source.open();
        // Reached when no row matches the template's name; raising here means that nothing has
        // been inserted yet.
        if (source.isEmpty())
            throw TSecurityException(
                QStringLiteral("Záznam: \"%1\" v tabulce: \"%2\" neexistuje!").arg(templateName, m_table));
        for (int i = 0; i < source.fieldCount(); ++i) {
            const TField *field = source.field(i);
            // Only data fields are real columns of the table; any other field of the data set
            // could not be named in the insert.
            if (field->isDataField() && !overridden(field->fieldName()))
                add(field->fieldName(), field->value());
        }
    }
    QStringList placeholders;
    // Placeholders are numbered by position. A plain new user gives applicationID, UserName,
    // GAdmin and Passwd, the last two in the key order of the map, and therefore :v0 to :v3.
    for (int i = 0; i < names.size(); ++i)
        placeholders << QStringLiteral(":v%1").arg(i);
    connection(m_security).execute(
        QStringLiteral("insert into %1 (%2) values (%3)").arg(m_table, names.join(u", "), placeholders.join(u", ")),
        values);
}

void TSubjectAdministration::renameRow(const QString &oldName, const QString &newName)
{
    // The values are listed in the order in which the placeholders appear in the statement: new
    // name, application, old name. Changing the SQL means changing this list too.
    const int rows = connection(m_security).execute(
        QStringLiteral("update %1 set %2 = :newName where (applicationID = :applicationID) and (%2 = :oldName)")
            .arg(m_table, m_nameColumn),
        {newName, applicationID(m_security), oldName});
    // No updated row means that the old name does not exist, for instance because somebody else
    // renamed or deleted it in the meantime.
    if (rows == 0)
        throw TSecurityException(QStringLiteral("Záznam: \"%1\" v tabulce: \"%2\" neexistuje!").arg(oldName, m_table));
}

void TSubjectAdministration::deleteRow(const QString &name)
{
    // Unlike renameRow, this does not look at the number of rows, so deleting a name that is not
    // there passes silently.
    connection(m_security).execute(
        QStringLiteral("delete from %1 where (applicationID = :applicationID) and (%2 = :name)").arg(m_table, m_nameColumn),
        {applicationID(m_security), name});
}

void TSubjectAdministration::addMembership(const QString &user, const QString &group)
{
    // The hook comes first, so an override that raises prevents the insert. The names are used
    // exactly as given, which leaves normalising to the callers.
    m_hooks.afterGroupMemberAdded(user, group);
    connection(m_security).execute(
        QStringLiteral("insert into %1 (applicationID, GroupName, UserName) values (:a, :g, :u)").arg(SYS_GRPM),
        {applicationID(m_security), group, user});
}

void TSubjectAdministration::removeMembership(const QString &user, const QString &group)
{
    // Same order as in addMembership: an exception from the hook leaves the membership in place.
    m_hooks.afterGroupMemberRemoved(user, group);
    connection(m_security).execute(
        QStringLiteral("delete from %1 where (applicationID = :a) and (GroupName = :g) and (UserName = :u)").arg(SYS_GRPM),
        {applicationID(m_security), group, user});
}

// --- users

TUsersAdministration::TUsersAdministration(TSecurity &security, TSecurityHooks &hooks)
    : TSubjectAdministration(security, hooks, SYS_USR, QStringLiteral("UserName"),
                             QStringLiteral("Uživatel s takovým názvem již existuje!"))
{
}

const QList<QPair<QString, QString>> &TUsersAdministration::ownedObjectTables()
{
    // Built on the first call and kept, so the returned reference stays valid. deleteUser walks
    // this list, and a new table whose rows should pass to the implicit user needs an entry here
    // with its owner column, which is UserName in four tables and OwnerName in two.
    static const QList<QPair<QString, QString>> tables = {
        {SYS_FLT, QStringLiteral("UserName")},   {SYS_RPT, QStringLiteral("UserName")},
        {SYS_EXPT, QStringLiteral("UserName")},  {SYS_RMCF, QStringLiteral("UserName")},
        {SYS_RMRC, QStringLiteral("OwnerName")}, {SYS_RMRE, QStringLiteral("OwnerName")},
    };
    return tables;
}

QString TUsersAdministration::createUser(const QString &typedName, const QString &password, bool asCopy,
                                         const QString &templateName)
{
    // All checks and the hashing are done before the hook, so an override is not told of a user
    // whose name, password or template is refused.
    const QString name = checkedNewName(typedName);
    UserPasswords::checkNotEmpty(password);
    // Without asCopy the template name is ignored; the empty source makes insertRow skip the
    // template.
    const QString source = asCopy ? normalizedName(templateName) : QString();
    if (asCopy)
        checkExists(source);
    const QByteArray hash = PasswordHash::hash(password);
    m_hooks.afterUserCreated(name, asCopy, source);
    ::inTransaction(connection(m_security), [&] {
        // Passwd is given explicitly and so overrides the template's password in a copy. GAdmin is
        // set to 0 only for a plain user; in a copy it is left out of the map, which lets
        // insertRow take the template's flag.
        QVariantMap columns{{QStringLiteral("Passwd"), hash}};
        if (!asCopy)
            columns.insert(QStringLiteral("GAdmin"), 0);
        insertRow(name, source, columns);
        // The memberships are inserted directly and not through addMembership, so
        // afterGroupMemberAdded is not called for them; an override learns of the copy from the
        // arguments of afterUserCreated. The user's row is written first, and a failure in any
        // insert undoes the whole copy.
        if (asCopy)
            for (const QString &group : groupsOfUser(source))
                connection(m_security).execute(
                    QStringLiteral("insert into %1 (applicationID, GroupName, UserName) values (:a, :g, :u)")
                        .arg(SYS_GRPM),
                    {applicationID(m_security), group, name});
    });
    return name;
}

void TUsersAdministration::checkNotLoggedIn(const QString &name, const QString &message) const
{
    // Both sides are normalised, so a difference that normalising removes cannot hide that this is
    // the logged-in user.
    if (normalizedName(name) == normalizedName(m_security.userName()))
        throw TSecurityException(message);
}

void TUsersAdministration::checkCanRename(const QString &name) const
{
    checkNotLoggedIn(name, QStringLiteral("Nelze přejmenovat aktuálního uživatele!"));
}

void TUsersAdministration::checkCanDelete(const QString &name) const
{
    // The checks that only compare names come before those that query the database. The last one
    // keeps at least one named administrator in the application.
    const QString user = normalizedName(name);
    checkNotLoggedIn(user, QStringLiteral("Nelze zrušit aktuálního uživatele!"));
    if (user == kImplicitUser)
        throw TSecurityException(QStringLiteral("Implicitního uživatele nelze zrušit!"));
    checkExists(user);
    if (isLastAdministrator(user))
        throw TSecurityException(
            QStringLiteral("Uživatel: \"%1\" je posledním správcem a nelze jej zrušit!").arg(user));
}

bool TUsersAdministration::renameUser(const QString &oldName, const QString &typedNewName)
{
    const QString old = normalizedName(oldName);
    checkCanRename(old);
    const QString name = normalizedName(typedNewName);
    if (name.isEmpty())
        throw TSecurityException(QStringLiteral("Název musí být zadán"));
    // This must come before checkedNewName, which would find the user's own row and report the
    // name as already taken.
    if (name == old)
        return false;
    // Called only for its exceptions, as name is already normalised.
    checkedNewName(name);
    m_hooks.afterUserRenamed(old, name);
    renameRow(old, name);
    return true;
}

bool TUsersAdministration::isLastAdministrator(const QString &name) const
{
    // The implicit user is not counted, even with the flag set. With administrators A and B the
    // answer is false for both; with A alone it is true for A and false for everyone else.
    const QStringList admins =
        column(connection(m_security),
               QStringLiteral("select UserName from %1 where (applicationID = :applicationID) and (GAdmin = 1) "
                              "and (UserName <> :implicitUser)")
                   .arg(SYS_USR),
               {{QStringLiteral("applicationID"), applicationID(m_security)},
                {QStringLiteral("implicitUser"), kImplicitUser}});
    return admins.size() == 1 && admins.first() == normalizedName(name);
}

void TUsersAdministration::checkAdministratorFlag(const QString &name, bool admin) const
{
    // Granting the flag is never refused, and the query runs only when it is being taken away.
    // Nothing is stored here; the caller writes the flag after this check.
    if (!admin && isLastAdministrator(name))
        throw TSecurityException(QStringLiteral("Uživatel: \"%1\" je posledním správcem. Příznak \"Správce\" mu "
                                                "nelze odebrat!")
                                     .arg(normalizedName(name)));
}

void TUsersAdministration::moveRowsToImplicitUser(const QString &user, const QString &table, const QString &column)
{
    // Table and column go into the SQL as text, so they may come only from fixed lists such as
    // ownedObjectTables, never from user input. The names are bound.
    connection(m_security).execute(
        QStringLiteral("update %1 set %2 = :implicitUser where (%2 = :userName) and (applicationID = :applicationID)")
            .arg(table, column),
        {kImplicitUser, user, applicationID(m_security)});
}

void TUsersAdministration::deleteUser(const QString &name)
{
    const QString user = normalizedName(name);
    // Checked again here even if the editor has already called checkCanDelete, since the
    // administrators may have changed while it was asking the user.
    checkCanDelete(user);
    ::inTransaction(connection(m_security), [&] {
        // The hook runs inside the transaction but before the first write, so its exception ends
        // the deletion with nothing changed.
        m_hooks.afterUserDeleted(user);
        // The owned rows move before the user's row goes, so that they never name an owner who no
        // longer exists.
        for (const auto &[table, column] : ownedObjectTables())
            moveRowsToImplicitUser(user, table, column);
        deleteRow(user);
    });
}

QStringList TUsersAdministration::groupsWithoutUser(const QString &user) const
{
    // Lists the groups for which no membership row of this user exists. The application is bound
    // separately for the group and for the membership, so a membership under the same names in
    // another application does not hide a group.
    return column(connection(m_security),
                  QStringLiteral("select G.GroupName from %1 G where (G.applicationID = :applicationID) "
                                 "and (not exists(select * from %2 M where (M.applicationID = :memberApplicationID) "
                                 "and (M.GroupName = G.GroupName) and (M.UserName = :userName))) "
                                 "order by %3")
                      .arg(SYS_GRP, SYS_GRPM, nameOrderItem(connection(m_security), QStringLiteral("G.GroupName"))),
                  {{QStringLiteral("applicationID"), applicationID(m_security)},
                   {QStringLiteral("memberApplicationID"), applicationID(m_security)},
                   {QStringLiteral("userName"), normalizedName(user)}});
}

QStringList TUsersAdministration::groupsOfUser(const QString &user) const
{
    // Reads the membership table alone, without joining the groups. createUser also uses this list
    // to copy the template's memberships.
    return column(connection(m_security),
                  QStringLiteral("select GroupName from %1 where (applicationID = :applicationID) "
                                 "and (UserName = :userName) order by %2")
                      .arg(SYS_GRPM, nameOrderItem(connection(m_security), QStringLiteral("GroupName"))),
                  {{QStringLiteral("applicationID"), applicationID(m_security)},
                   {QStringLiteral("userName"), normalizedName(user)}});
}

void TUsersAdministration::addUserToGroups(const QString &user, const QStringList &groups,
                                          const std::function<void(int, const QString &)> &progress)
{
    const QString name = normalizedName(user);
    // No transaction is opened here, so each membership stands by itself. If the second of three
    // groups fails, the first remains and the third is not tried.
    for (int i = 0; i < groups.size(); ++i) {
        // The callback is optional and an empty one must not be called. It gets the zero-based
        // index, so the first group is reported as 0.
        if (progress)
            progress(i, groups[i]);
        addMembership(name, groups[i]);
    }
}

void TUsersAdministration::removeUserFromGroup(const QString &user, const QString &group)
{
    removeMembership(normalizedName(user), normalizedName(group));
}

// --- groups

TGroupsAdministration::TGroupsAdministration(TSecurity &security, TSecurityHooks &hooks)
    : TSubjectAdministration(security, hooks, SYS_GRP, QStringLiteral("GroupName"),
                             QStringLiteral("Skupina s takovým názvem již existuje!"))
{
}

QString TGroupsAdministration::createGroup(const QString &typedName, bool asCopy, const QString &templateName)
{
    const QString name = checkedNewName(typedName);
    const QString source = asCopy ? normalizedName(templateName) : QString();
    // The template is verified before the hook, so an override is not told of a copy that cannot
    // be made.
    if (asCopy)
        checkExists(source);
    m_hooks.afterGroupCreated(name, asCopy, source);
    // The empty map means that nothing but the application and the name is overridden: a plain
    // group gets just these two columns, a copy also the template's other ones. This single insert
    // needs no transaction.
    insertRow(name, source, {});
    return name;
}

bool TGroupsAdministration::renameGroup(const QString &oldName, const QString &typedNewName)
{
    const QString old = normalizedName(oldName);
    const QString name = normalizedName(typedNewName);
    if (name.isEmpty())
        throw TSecurityException(QStringLiteral("Název musí být zadán"));
    // As in renameUser, an unchanged name has to leave before checkedNewName, which would
    // otherwise refuse it as existing.
    if (name == old)
        return false;
    checkedNewName(name);
    m_hooks.afterGroupRenamed(old, name);
    renameRow(old, name);
    return true;
}

void TGroupsAdministration::deleteGroup(const QString &name)
{
    const QString group = normalizedName(name);
    // The group is not checked for existence, so the hook is called even for a name that has no
    // row.
    m_hooks.afterGroupDeleted(group);
    deleteRow(group);
}

QStringList TGroupsAdministration::usersWithoutGroup(const QString &group) const
{
    // The counterpart of groupsWithoutUser: users without a membership row in this group. The
    // implicit user is excluded in the SQL, so he is not offered as a member.
    return column(connection(m_security),
                  QStringLiteral("select U.UserName from %1 U where (U.applicationID = :applicationID) "
                                 "and (U.UserName <> :implicitUser) "
                                 "and (not exists(select * from %2 M where (M.applicationID = :memberApplicationID) "
                                 "and (M.UserName = U.UserName) and (M.GroupName = :groupName))) "
                                 "order by %3")
                      .arg(SYS_USR, SYS_GRPM, nameOrderItem(connection(m_security), QStringLiteral("U.UserName"))),
                  {{QStringLiteral("applicationID"), applicationID(m_security)},
                   {QStringLiteral("implicitUser"), kImplicitUser},
                   {QStringLiteral("memberApplicationID"), applicationID(m_security)},
                   {QStringLiteral("groupName"), normalizedName(group)}});
}

QStringList TGroupsAdministration::membersOfGroup(const QString &group) const
{
    // Members are read from the membership table, in the order nameOrderItem gives for the user
    // names.
    return column(connection(m_security),
                  QStringLiteral("select UserName from %1 where (applicationID = :applicationID) "
                                 "and (GroupName = :groupName) order by %2")
                      .arg(SYS_GRPM, nameOrderItem(connection(m_security), QStringLiteral("UserName"))),
                  {{QStringLiteral("applicationID"), applicationID(m_security)},
                   {QStringLiteral("groupName"), normalizedName(group)}});
}

void TGroupsAdministration::addMembersToGroup(const QString &group, const QStringList &users,
                                              const std::function<void(int, const QString &)> &progress)
{
    const QString name = normalizedName(group);
    // Works like addUserToGroups: progress hears of each user before the insert, and an exception
    // stops the loop but keeps the members already added.
    for (int i = 0; i < users.size(); ++i) {
        if (progress)
            progress(i, users[i]);
        // addMembership takes the user first, while this method takes the group first; both are
        // plain strings, so the compiler would not notice a swap.
        addMembership(users[i], name);
    }
}

void TGroupsAdministration::removeMemberFromGroup(const QString &group, const QString &user)
{
    // The arguments change places here for the same reason, and both names are normalised to match
    // the stored rows.
    removeMembership(normalizedName(user), normalizedName(group));
}
