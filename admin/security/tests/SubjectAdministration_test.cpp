// Users and groups: create, copy, rename, delete, memberships; on SQLite and Firebird.
#include "AdminSecurityFixture.h"

#include "PasswordHash.h"
#include "TSubjectAdministration.h"

namespace {

// Drives the two administration classes over the fixture's security object and hooks. Both share
// the same hooks, so hooks.calls collects what either of them reports, in order. Results are
// checked through the classes' own lists and also by reading the tables directly.
class SubjectAdministrationTest : public AdminSecurityTest {
protected:
    void SetUp() override
    {
        // The base has to run first, because it supplies the security object that is dereferenced
        // below.
        AdminSecurityTest::SetUp();
        // A skip or a fatal failure inside the base SetUp only returns from that function, so it
        // has to be checked here before its objects are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        users = std::make_unique<TUsersAdministration>(*security, hooks);
        groups = std::make_unique<TGroupsAdministration>(*security, hooks);
    }
    // Reads the table itself, so the implicit user '¤' is included, which names() leaves out. The
    // order is the database's, not the Czech one.
    QStringList usersInDatabase()
    {
        return column(QStringLiteral("select UserName from SYS_USR order by UserName"));
    }
    // A row in every table whose rows a deleted user hands over.
    void addOwnedObjects(const QString &user)
    {
        conn->execute(QStringLiteral("insert into SYS_FLT (applicationID, UserName, TypeNumber, BrowserClassName, "
                                     "FilterName) values ('KVORIX', ?, 0, 'TOsobaBrowser', 'Moje')"),
                      {user});
        conn->execute(QStringLiteral("insert into SYS_RPT (applicationID, UserName, BrowserClassName, ReportName) "
                                     "values ('KVORIX', ?, 'TOsobaBrowser', 'Přehled')"),
                      {user});
        conn->execute(QStringLiteral("insert into SYS_EXPT (applicationID, UserName, BrowserClassName, ReportName) "
                                     "values ('KVORIX', ?, 'TOsobaBrowser', 'Export')"),
                      {user});
        // This table and SYS_RMRE hold the owner in OwnerName, the others in UserName. That is why
        // ownedObjectTables() yields pairs of table and column.
        conn->execute(QStringLiteral("insert into SYS_RMRC (applicationID, ManagerNumber, CategoryName, OwnerName) "
                                     "values ('KVORIX', 0, 'Kategorie', ?)"),
                      {user});
        conn->execute(QStringLiteral("insert into SYS_RMRE (applicationID, ManagerNumber, CategoryName, ReportName, "
                                     "OwnerName) values ('KVORIX', 0, 'Kategorie', 'Sestava', ?)"),
                      {user});
        conn->execute(QStringLiteral("insert into SYS_RMCF (applicationID, UserName, TypeNumber, BrowserClassName, "
                                     "FilterName) values ('KVORIX', ?, 0, 'Kategorie', 'Filtr')"),
                      {user});
        // The exception among these rows: deleting the user removes it instead of handing it over.
        conn->execute(QStringLiteral("insert into SYS_RMCC (applicationID, UserName, ManagerNumber) values ('KVORIX', ?, 0)"),
                      {user});
    }
    // Gives one text per table, such as "SYS_FLT=JAN", or "SYS_EXPT=" followed by both names when
    // two users own rows there. Owners are sorted within a table, so two snapshots can be compared
    // as whole lists. The tables come from the class under test, so a table added there is covered
    // without a change here.
    QStringList ownersOfObjects()
    {
        QStringList owners;
        for (const auto &[table, column] : TUsersAdministration::ownedObjectTables())
            owners << table + u'=' + this->column(QStringLiteral("select %1 from %2 order by %1").arg(column, table)).join(u',');
        return owners;
    }

    // Both pointers stay empty when SetUp leaves early; a skipped test has no administration
    // objects.
    std::unique_ptr<TUsersAdministration> users;
    std::unique_ptr<TGroupsAdministration> groups;
};

// Names are trimmed and upper-cased before anything else is checked, and the result is the form
// that gets stored. newNameError only answers, with an empty text for a usable name, while
// createUser applies the checks itself and throws.
TEST_P(SubjectAdministrationTest, NewNamesAreNormalisedAndCheckedAgainstEveryUser)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("x"), false);
    // "  jan " becomes JAN, which is taken, and a lone tab trims to nothing. '¤' is taken too,
    // although no list shows that user. The alphabet has 26 letters, one over the limit. Inner
    // spaces, Czech letters and apostrophes are allowed.
    const std::pair<const char *, const char *> cases[] = {
        {"  jan ", "Uživatel s takovým názvem již existuje!"},
        {"\t", "Název musí být zadán"},
        {"¤", "Uživatel s takovým názvem již existuje!"},
        {"abcdefghijklmnopqrstuvwxyz", "Název může mít nejvýše 25 znaků!"},
        {" petr čermák\t", ""},
        {"o'brien", ""},
    };
    for (const auto &[typed, error] : cases)
        EXPECT_EQ(users->newNameError(QString::fromUtf8(typed)), QString::fromUtf8(error)) << typed;

    // createUser returns the stored form of the name, which a caller needs for direct comparisons
    // with the table.
    EXPECT_EQ(users->createUser(QStringLiteral(" petr čermák\t"), QStringLiteral("p"), false, QString()),
              QStringLiteral("PETR ČERMÁK"));
    EXPECT_EQ(users->createUser(QStringLiteral("o'brien"), QStringLiteral("p"), false, QString()),
              QStringLiteral("O'BRIEN"));
    // Looking a name up ignores letter case in the same way as creating it.
    EXPECT_TRUE(users->exists(QStringLiteral("o'Brien")));
    EXPECT_EQ(users->names(), (QStringList{QStringLiteral("JAN"), QStringLiteral("O'BRIEN"),
                                           QStringLiteral("PETR ČERMÁK"), QStringLiteral("SPRÁVCE")}));
    // Calling createUser without asking newNameError first does not get round the check for
    // duplicates.
    EXPECT_THROW(users->createUser(QStringLiteral("jan"), QStringLiteral("p"), false, QString()), TSecurityException);
}

// The refused attempt comes first, so the checks after it also show that it left neither a user
// nor a hook call.
TEST_P(SubjectAdministrationTest, ANewUserNeedsAPasswordAndIsNoAdministrator)
{
    EXPECT_THROW(users->createUser(QStringLiteral("Eva"), QString(), false, QString()), TSecurityException);
    EXPECT_FALSE(users->exists(QStringLiteral("EVA")));
    users->createUser(QStringLiteral("Eva"), QStringLiteral("Heslo1"), false, QString());
    EXPECT_EQ(column(QStringLiteral("select GAdmin from SYS_USR where UserName = 'EVA'")), QStringList{"0"});
    EXPECT_EQ(PasswordHash::verify(passwordOf(QStringLiteral("EVA")), QStringLiteral("Heslo1")), TPasswordCheck::Right);
    // The last field is empty because there is no user to copy from; a copy names its source
    // there.
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("afterUserCreated(EVA, new, )")});
}

// JAN is given a value in each thing a copy takes over: the administrator flag, personal data, a
// comment, rights and two memberships. A third group without him shows that only his own groups
// are copied.
TEST_P(SubjectAdministrationTest, ACopyTakesEverythingButThePassword)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), true);
    conn->execute(QStringLiteral("update SYS_USR set FirstName = 'Jan', Surname = 'Novák', GComment = 'vedoucí' "
                                 "where UserName = 'JAN'"));
    TGConfigurationContainer rights;
    rights.currentSetBoolean(QStringLiteral("Edit_scripts"), true, true);
    setRights(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), QStringLiteral("JAN"),
              QStringLiteral("CustomRightsCCF"), rights);
    addGroup(QStringLiteral("MISTŘI"), {QStringLiteral("JAN")});
    addGroup(QStringLiteral("SKLAD"), {QStringLiteral("JAN")});
    addGroup(QStringLiteral("ÚČTÁRNA"));

    // The third argument asks for a copy and the fourth names the source. KAREL's administrator
    // flag therefore comes from JAN, whereas a user created without a source starts with 0.
    users->createUser(QStringLiteral("Karel"), QStringLiteral("karel"), true, QStringLiteral("JAN"));
    EXPECT_EQ(column(QStringLiteral("select GAdmin from SYS_USR where UserName = 'KAREL'")), QStringList{"1"});
    EXPECT_EQ(column(QStringLiteral("select Surname from SYS_USR where UserName = 'KAREL'")), QStringList{"Novák"});
    EXPECT_EQ(column(QStringLiteral("select GComment from SYS_USR where UserName = 'KAREL'")), QStringList{"vedoucí"});
    EXPECT_TRUE(rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), QStringLiteral("KAREL"),
                         QStringLiteral("CustomRightsCCF"))
                    ->currentIsEqual(rights));
    // Both passwords are tried, since KAREL must get in with his own and not with the one of his
    // model.
    const QByteArray password = passwordOf(QStringLiteral("KAREL"));
    EXPECT_EQ(PasswordHash::verify(password, QStringLiteral("karel")), TPasswordCheck::Right);
    EXPECT_EQ(PasswordHash::verify(password, QStringLiteral("jan")), TPasswordCheck::Wrong);
    // The two lists complement each other: a group is in one or the other, so together they show
    // all three.
    EXPECT_EQ(users->groupsOfUser(QStringLiteral("KAREL")), (QStringList{QStringLiteral("MISTŘI"), QStringLiteral("SKLAD")}));
    EXPECT_EQ(users->groupsWithoutUser(QStringLiteral("KAREL")), QStringList{QStringLiteral("ÚČTÁRNA")});
    // One entry in all, so the memberships copied along add no call of their own.
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("afterUserCreated(KAREL, copy, JAN)")});
}

// The refused and the idle renames come first. The single hook entry expected at the end therefore
// also proves that none of them got as far as the hook.
TEST_P(SubjectAdministrationTest, RenamingCarriesMembershipsAndObjectsAlong)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    addGroup(QStringLiteral("SKLAD"), {QStringLiteral("JAN")});
    addOwnedObjects(QStringLiteral("JAN"));

    // " jan " normalises to the present name, so there is nothing to do. The method returns false
    // instead of reporting a duplicate.
    EXPECT_FALSE(users->renameUser(QStringLiteral("JAN"), QStringLiteral(" jan ")));
    EXPECT_TRUE(hooks.calls.isEmpty());
    EXPECT_THROW(users->renameUser(QStringLiteral("JAN"), QStringLiteral("správce")), TSecurityException);
    EXPECT_THROW(users->renameUser(QStringLiteral("JAN"), QString()), TSecurityException);
    try {
        // The logged-in user is recognised although his name is typed in mixed case.
        users->renameUser(QStringLiteral("Správce"), QStringLiteral("Boss"));
        FAIL();
    } catch (const TSecurityException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nelze přejmenovat aktuálního uživatele!"));
    }

    EXPECT_TRUE(users->renameUser(QStringLiteral("JAN"), QStringLiteral("Jan Novák")));
    EXPECT_EQ(usersInDatabase(), (QStringList{QStringLiteral("JAN NOVÁK"), QStringLiteral("SPRÁVCE"), QStringLiteral("¤")}));
    EXPECT_EQ(groups->membersOfGroup(QStringLiteral("SKLAD")), QStringList{QStringLiteral("JAN NOVÁK")});
    // The filters stand in for the owned objects here; the deletion test looks at every table in
    // the list.
    EXPECT_EQ(column(QStringLiteral("select UserName from SYS_FLT")), QStringList{QStringLiteral("JAN NOVÁK")});
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("afterUserRenamed(JAN, JAN NOVÁK)")});
}

// Owned objects outlive their user and pass to '¤', while memberships and the SYS_RMCC row
// disappear with him.
TEST_P(SubjectAdministrationTest, DeletingHandsTheObjectsToTheImplicitUser)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    addGroup(QStringLiteral("SKLAD"), {QStringLiteral("JAN")});
    addOwnedObjects(QStringLiteral("JAN"));

    users->deleteUser(QStringLiteral("jan"));
    EXPECT_EQ(usersInDatabase(), (QStringList{QStringLiteral("SPRÁVCE"), QStringLiteral("¤")}));
    // Each table held a single row, so the text has to be exactly the table and '¤'. A row left
    // with JAN or a table that lost its row would both be noticed: "SYS_FLT=" does not end in
    // "=¤".
    for (const QString &owners : ownersOfObjects())
        EXPECT_TRUE(owners.endsWith(QStringLiteral("=¤"))) << owners.toStdString();
    EXPECT_TRUE(groups->membersOfGroup(QStringLiteral("SKLAD")).isEmpty());
    EXPECT_EQ(column(QStringLiteral("select count(*) from SYS_RMCC")), QStringList{"0"});
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("afterUserDeleted(JAN)")});
}

// A deletion is all or nothing. It is broken at two points, once by the database in the middle of
// the hand-over and once by the hook at its end, and each time the user and the owners must be as
// before.
TEST_P(SubjectAdministrationTest, AFailedHandOverLeavesEverythingAsItWas)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    addOwnedObjects(QStringLiteral("JAN"));
    // The implicit user already has an export of the same key: the hand-over
    // fails at the exports, after the filters and reports have moved.
    conn->execute(QStringLiteral("insert into SYS_EXPT (applicationID, UserName, BrowserClassName, ReportName) "
                                 "values ('KVORIX', '¤', 'TOsobaBrowser', 'Export')"));
    // Taken after the conflicting row was added, so SYS_EXPT already lists both owners.
    const QStringList before = ownersOfObjects();
    EXPECT_THROW(users->deleteUser(QStringLiteral("JAN")), TGException);
    EXPECT_TRUE(users->exists(QStringLiteral("JAN")));
    // The filters and reports moved before the error have to be back with JAN, which needs the
    // whole hand-over to be undone together.
    EXPECT_EQ(ownersOfObjects(), before);

    // A hook that refuses stops the deletion too.
    conn->execute(QStringLiteral("delete from SYS_EXPT where UserName = '¤'"));
    // A fresh snapshot is needed because the conflicting row is gone. With it out of the way, only
    // the hook can stop the second attempt.
    const QStringList unconflicted = ownersOfObjects();
    // Although named "after", the hook has to run while the deletion can still be undone, or its
    // refusal would come too late.
    hooks.refuse = QStringLiteral("afterUserDeleted");
    EXPECT_THROW(users->deleteUser(QStringLiteral("JAN")), TSecurityException);
    EXPECT_TRUE(users->exists(QStringLiteral("JAN")));
    EXPECT_EQ(ownersOfObjects(), unconflicted);
}

// Two rules protect a user and are taken apart here by changing who is logged in and how many
// administrators exist.
TEST_P(SubjectAdministrationTest, TheLoggedInUserAndTheLastAdministratorStay)
{
    addUser(QStringLiteral("BOSS"), QStringLiteral("b"), true);
    logIn(QStringLiteral("BOSS"), true);
    EXPECT_TRUE(users->isLastAdministrator(QStringLiteral("SPRÁVCE")) == false);
    // Passes by not throwing: BOSS is an administrator as well, so SPRÁVCE may lose the flag.
    users->checkAdministratorFlag(QStringLiteral("SPRÁVCE"), false);
    // SPRÁVCE is still an administrator at this point, so BOSS is refused for being logged in, not
    // for being the last.
    EXPECT_THROW(users->deleteUser(QStringLiteral("boss")), TSecurityException);

    users->deleteUser(QStringLiteral("SPRÁVCE"));
    EXPECT_TRUE(users->isLastAdministrator(QStringLiteral("BOSS")));
    EXPECT_THROW(users->checkAdministratorFlag(QStringLiteral("BOSS"), false), TSecurityException);
    // Only taking the flag away is refused; keeping it set is fine even for the last
    // administrator.
    users->checkAdministratorFlag(QStringLiteral("BOSS"), true);
    // Logged in as someone else, the last administrator still cannot go.
    addUser(QStringLiteral("EVA"), QStringLiteral("e"), false);
    // With EVA logged in, the rule about the current user no longer applies to BOSS. The message
    // then confirms that the other rule answered.
    logIn(QStringLiteral("EVA"), false);
    try {
        users->deleteUser(QStringLiteral("BOSS"));
        FAIL();
    } catch (const TSecurityException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Uživatel: \"BOSS\" je posledním správcem a nelze jej zrušit!"));
    }
    // The implicit user cannot go: he is the one who inherits the objects of deleted users.
    EXPECT_THROW(users->deleteUser(QStringLiteral("¤")), TSecurityException);
}

// The groups are added out of order and one has an apostrophe, so both the sorting and the passing
// of names to the database are exercised.
TEST_P(SubjectAdministrationTest, MembershipsOfAUser)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    for (const char *group : {"C", "A'B", "B"})
        addGroup(QString::fromUtf8(group));
    addGroup(QStringLiteral("D"), {QStringLiteral("JAN")});
    EXPECT_EQ(users->groupsWithoutUser(QStringLiteral("JAN")), (QStringList{"A'B", "B", "C"}));
    QStringList progress;
    // The callback is given a zero-based index and the group, once per group in the order of the
    // list passed in.
    users->addUserToGroups(QStringLiteral("JAN"), {"A'B", "C"},
                           [&](int index, const QString &group) { progress << QString::number(index) + group; });
    EXPECT_EQ(progress, (QStringList{"0A'B", "1C"}));
    EXPECT_EQ(users->groupsOfUser(QStringLiteral("JAN")), (QStringList{"A'B", "C", "D"}));
    // A membership that exists already fails; the groups before it stay.
    EXPECT_THROW(users->addUserToGroups(QStringLiteral("JAN"), {"B", "C", "D"}), TGException);
    // B was new and was added, then C failed because JAN already belonged to it. Each membership
    // stands by itself, unlike a deletion, which is undone as a whole.
    EXPECT_EQ(users->groupsOfUser(QStringLiteral("JAN")), (QStringList{"A'B", "B", "C", "D"}));
    users->removeUserFromGroup(QStringLiteral("JAN"), QStringLiteral("A'B"));
    EXPECT_EQ(users->groupsOfUser(QStringLiteral("JAN")), (QStringList{"B", "C", "D"}));
    EXPECT_TRUE(hooks.calls.contains(QStringLiteral("afterGroupMemberRemoved(JAN, A'B)")));
}

// The groups follow the naming rules of the users. Later steps reuse the groups left by earlier
// ones, so the order of the blocks matters.
TEST_P(SubjectAdministrationTest, GroupsAreCreatedCopiedRenamedAndDeleted)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    addUser(QStringLiteral("EVA"), QStringLiteral("eva"), false);
    addGroup(QStringLiteral("SKLAD"), {QStringLiteral("JAN")});
    conn->execute(QStringLiteral("update SYS_GRP set GComment = 'sklad' where GroupName = 'SKLAD'"));
    TGConfigurationContainer rights;
    rights.currentSetBoolean(QStringLiteral("mi_Osoby"), true, true);
    setRights(QStringLiteral("SYS_GRP"), QStringLiteral("GroupName"), QStringLiteral("SKLAD"),
              QStringLiteral("MenuRightsCCF"), rights);

    EXPECT_EQ(groups->newNameError(QStringLiteral("sklad")), QStringLiteral("Skupina s takovým názvem již existuje!"));
    // " sklad 2 " loses its outer spaces only; the inner one is part of the name.
    EXPECT_EQ(groups->createGroup(QStringLiteral(" sklad 2 "), true, QStringLiteral("SKLAD")), QStringLiteral("SKLAD 2"));
    EXPECT_EQ(column(QStringLiteral("select GComment from SYS_GRP where GroupName = 'SKLAD 2'")), QStringList{"sklad"});
    EXPECT_TRUE(rightsOf(QStringLiteral("SYS_GRP"), QStringLiteral("GroupName"), QStringLiteral("SKLAD 2"),
                         QStringLiteral("MenuRightsCCF"))
                    ->currentIsEqual(rights));
    // A copied group takes the comment and the rights but no members, whereas a copied user does
    // take his memberships.
    EXPECT_TRUE(groups->membersOfGroup(QStringLiteral("SKLAD 2")).isEmpty());
    // The implicit user is left out here as well, although he belongs to no group.
    EXPECT_EQ(groups->usersWithoutGroup(QStringLiteral("SKLAD")), (QStringList{"EVA", "SPRÁVCE"}));

    EXPECT_TRUE(groups->renameGroup(QStringLiteral("SKLAD"), QStringLiteral("Expedice")));
    // Finding JAN under the new name shows that the membership rows were renamed along with the
    // group.
    EXPECT_EQ(groups->membersOfGroup(QStringLiteral("EXPEDICE")), QStringList{"JAN"});
    EXPECT_FALSE(groups->renameGroup(QStringLiteral("EXPEDICE"), QStringLiteral("expedice")));
    EXPECT_THROW(groups->renameGroup(QStringLiteral("EXPEDICE"), QStringLiteral("sklad 2")), TSecurityException);

    // JAN now belongs to both groups, so deleting one must remove only his row for that group.
    groups->addMembersToGroup(QStringLiteral("SKLAD 2"), {"EVA", "JAN"});
    groups->deleteGroup(QStringLiteral("EXPEDICE"));
    EXPECT_EQ(groups->names(), QStringList{"SKLAD 2"});
    // Read from the table directly, since rows left behind for a group that no longer exists need
    // not show in any list.
    EXPECT_EQ(column(QStringLiteral("select count(*) from SYS_GRPM where GroupName = 'EXPEDICE'")), QStringList{"0"});
    EXPECT_EQ(groups->membersOfGroup(QStringLiteral("SKLAD 2")), (QStringList{"EVA", "JAN"}));
    groups->removeMemberFromGroup(QStringLiteral("SKLAD 2"), QStringLiteral("EVA"));
    EXPECT_EQ(groups->membersOfGroup(QStringLiteral("SKLAD 2")), QStringList{"JAN"});
}

// Each method that lists users or groups has to sort by the Czech rules, not just names(). The
// expected lists are the same for both databases, so the result must not depend on the order in
// which either returns its rows.
TEST_P(SubjectAdministrationTest, UsersAndGroupsAreListedInCzechOrder)
{
    // The order of code points puts Č, Š, Ž last and CH before CI.
    for (const char *user : {"ŽÁK", "CHALUPA", "ČECH", "HORÁK", "CIBULKA"})
        addUser(QString::fromUtf8(user), QStringLiteral("x"), false);
    // The members are given out of order too, to keep the insertion order from passing for the
    // sorted one.
    for (const char *group : {"ŠATNA", "SKLAD", "CHODBA", "HALA", "ČISTÍRNA"})
        addGroup(QString::fromUtf8(group), {QStringLiteral("ŽÁK"), QStringLiteral("ČECH"), QStringLiteral("CHALUPA")});
    addGroup(QStringLiteral("CESTY"));
    // Č is a letter of its own after C, so ČECH follows CIBULKA. CH counts as one letter after H,
    // which puts CHALUPA behind HORÁK.
    const QStringList czechUsers{"CIBULKA", "ČECH", "HORÁK", "CHALUPA", "SPRÁVCE", "ŽÁK"};
    EXPECT_EQ(users->names(), czechUsers);
    EXPECT_EQ(groups->names(), (QStringList{"CESTY", "ČISTÍRNA", "HALA", "CHODBA", "SKLAD", "ŠATNA"}));
    EXPECT_EQ(users->groupsOfUser(QStringLiteral("ŽÁK")), (QStringList{"ČISTÍRNA", "HALA", "CHODBA", "SKLAD", "ŠATNA"}));
    // CESTY was created without members so that this list has something to show.
    EXPECT_EQ(users->groupsWithoutUser(QStringLiteral("ŽÁK")), QStringList{"CESTY"});
    EXPECT_EQ(groups->membersOfGroup(QStringLiteral("HALA")), (QStringList{"ČECH", "CHALUPA", "ŽÁK"}));
    EXPECT_EQ(groups->usersWithoutGroup(QStringLiteral("HALA")), (QStringList{"CIBULKA", "HORÁK", "SPRÁVCE"}));
}

INSTANTIATE_TEST_SUITE_P(Db, SubjectAdministrationTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
