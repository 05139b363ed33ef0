// The security set-up and the passwords, on SQLite and Firebird.
#include "AdminSecurityFixture.h"

#include "PasswordHash.h"
#include "TSecuritySetup.h"
#include "UserPasswords.h"

namespace {

// Adds nothing to the base fixture. The separate class gives these tests a suite name of their
// own, so the instantiation at the end can run each body once per backend.
class SecuritySetupTest : public AdminSecurityTest {};

TEST_P(SecuritySetupTest, StoresTheTypeAlwaysAndTheSystemUserRuleOnlyWhenOn)
{
    struct Case {
        int type;
        bool systemUser;
        const char *storedType;
        const char *storedSystemUser;
    };
    const Case cases[] = {
        {2, true, "2", "1"},
        {1, true, "1", "1"}, // the box's state is stored whatever the type
        {0, false, "0", "<none>"}, // "0" is stored: a missing type refuses every login
    };
    TSecuritySetup setup(*security);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        setup.store(c.type, c.systemUser, QStringLiteral("Typ %1").arg(c.type));
        // The raw rows are compared as text before the reading methods are asked, so matching
        // mistakes in writing and reading cannot cancel each other out.
        EXPECT_EQ(variable(QStringLiteral("SecurityType")), QLatin1String(c.storedType));
        EXPECT_EQ(variable(QStringLiteral("UseCurrentSystemUser")), QLatin1String(c.storedSystemUser));
        EXPECT_EQ(setup.storedSecurityType(), c.type);
        EXPECT_EQ(setup.storedUseCurrentSystemUser(), c.systemUser);
        EXPECT_EQ(eventLog().last(), QStringLiteral("Nastavení typu zabezpečení na: Typ %1").arg(c.type));
    }
    // The same type again is logged again.
    setup.store(0, false, QStringLiteral("Typ 0"));
    // The first of the two events comes from the last case of the loop, the second from the call
    // just made.
    EXPECT_EQ(eventLog().count(QStringLiteral("Nastavení typu zabezpečení na: Typ 0")), 2);
}

TEST_P(SecuritySetupTest, ReadsAnUnknownTypeAsNone)
{
    TSecuritySetup setup(*security);
    // A number above the known types, a text that is no number, and a negative number all fall
    // back to 0.
    for (const char *stored : {"7", "x", "-1"}) {
        // Emptying the table leaves exactly one SecurityType row per round, so the value read can
        // only be the one just inserted.
        conn->execute(QStringLiteral("delete from SYS_VAR"));
        conn->execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values ('KVORIX', 'SecurityType', ?)"),
                      {QString::fromLatin1(stored)});
        EXPECT_EQ(setup.storedSecurityType(), 0) << stored;
    }
    // The four flags go by position. Type 1 switches on only the first, type 2 the other three,
    // and type 0 equals a default struct.
    EXPECT_EQ(TSecuritySetup::actionsFor(1), (TSecuritySetupActions{true, false, false, false}));
    EXPECT_EQ(TSecuritySetup::actionsFor(2), (TSecuritySetupActions{false, true, true, true}));
    EXPECT_EQ(TSecuritySetup::actionsFor(0), TSecuritySetupActions{});
}

// One and the same user has to hold both the administrator flag and a password. At first each half
// exists, but on different users: SPRÁVCE keeps the flag without a password, JAN has a password
// without the flag, and type 2 is refused. Giving JAN the flag joins the halves and the same call
// goes through.
TEST_P(SecuritySetupTest, RefusesUsersAndRightsWithoutAnAdministratorWhoHasAPassword)
{
    conn->execute(QStringLiteral("update SYS_USR set Passwd = NULL where UserName = 'SPRÁVCE'"));
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    TSecuritySetup setup(*security);
    // The size is taken before the refused call, so the comparison shows that a refusal writes no
    // event, just as it stores no type.
    const int logged = eventLog().size();
    EXPECT_THROW(setup.store(2, false, QStringLiteral("Uživatelé")), TSecurityException);
    EXPECT_EQ(variable(QStringLiteral("SecurityType")), QStringLiteral("<none>"));
    EXPECT_EQ(eventLog().size(), logged);

    conn->execute(QStringLiteral("update SYS_USR set GAdmin = 1 where UserName = 'JAN'"));
    setup.store(2, false, QStringLiteral("Uživatelé"));
    EXPECT_EQ(variable(QStringLiteral("SecurityType")), QStringLiteral("2"));
}

// The implicit user is the SYS_USR row named '¤'. The steps build on one another: a refused
// change, a set password, a cleared one, and finally the row missing altogether.
TEST_P(SecuritySetupTest, SetsThePasswordOfTheImplicitUser)
{
    TSecuritySetup setup(*security);
    EXPECT_THROW(setup.setImplicitUserPassword(QStringLiteral("abc"), QStringLiteral("abd")), TSecurityException);
    // The refusal leaves the password empty but, unlike a refused type, does write an event.
    EXPECT_TRUE(passwordOf(QStringLiteral("¤")).isEmpty());
    EXPECT_TRUE(eventLog().contains(
        QStringLiteral("Chybný pokus o změnu hesla. Zadaná kontrola hesla neodpovídala nově zadanému heslu!")));

    setup.setImplicitUserPassword(QStringLiteral("Tajné"), QStringLiteral("Tajné"));
    const QByteArray stored = passwordOf(QStringLiteral("¤"));
    // isHash shows that the plain text is not what was stored. The second verify differs only in
    // the case of the first letter, so passwords are compared case-sensitively.
    EXPECT_TRUE(PasswordHash::isHash(stored));
    EXPECT_EQ(PasswordHash::verify(stored, QStringLiteral("Tajné")), TPasswordCheck::Right);
    EXPECT_EQ(PasswordHash::verify(stored, QStringLiteral("tajné")), TPasswordCheck::Wrong);
    EXPECT_EQ(eventLog().last(), QStringLiteral("Změněno heslo pro přístup do systému"));

    // An empty password is stored as NULL, not as the hash of an empty text. The count of 1 also
    // shows that the row itself survives.
    setup.setImplicitUserPassword(QString(), QString());
    EXPECT_EQ(column(QStringLiteral("select count(*) from SYS_USR where UserName = '¤' and Passwd is null")),
              QStringList{QStringLiteral("1")});

    // Without the row there is nothing to update, and the method has to report that instead of
    // quietly changing nothing.
    conn->execute(QStringLiteral("delete from SYS_USR where UserName = '¤'"));
    try {
        setup.setImplicitUserPassword(QStringLiteral("x"), QStringLiteral("x"));
        // Reached only when nothing was thrown. The try block is used in place of EXPECT_THROW
        // because the message is compared as well.
        FAIL();
    } catch (const TSecurityException &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Nenalezen záznam implicitního uživatele, je nutno provést restrukturalizaci databáze!"));
    }
}

// The logged-in user's own change, case by case.
TEST_P(SecuritySetupTest, ChangesTheLoggedInUsersPasswordByTheRules)
{
    struct Case {
        const char *name;
        int type;
        const char *oldPassword, *newPassword, *verification;
        const char *error; // empty: the change goes through
    };
    // Each refused case breaks a single rule and keeps the others. In the third, the new password
    // and its verification are both empty and therefore match, so only the rule against empty
    // passwords can refuse it. The accepted case has to come last, because it replaces the old
    // password that the cases before it rely on.
    const Case cases[] = {
        {"old password in other letter case", 2, "KV0R1X-SPRAVA", "Kv0r1x-nove", "Kv0r1x-nove",
         "Původní heslo je chybné. Heslo nebylo změněno!"},
        {"verification differs", 2, "Kv0r1x-sprava", "Kv0r1x-nove", "Kv0r1x-Nove",
         "Kontrola hesla neodpovídá nově zadanému heslu. Heslo nebylo změněno!"},
        {"empty password of a named user", 2, "Kv0r1x-sprava", "", "", "Heslo uživatele nesmí být prázdné. Heslo nebylo změněno!"},
        {"right", 2, "Kv0r1x-sprava", "Kv0r1x-nove", "Kv0r1x-nove", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Read anew for each case, so that a refusal can be shown to leave the stored bytes
        // untouched.
        const QByteArray before = passwordOf(QStringLiteral("SPRÁVCE"));
        TPasswordEntry entry;
        entry.oldPassword = QString::fromUtf8(c.oldPassword);
        entry.newPassword = QString::fromUtf8(c.newPassword);
        entry.verification = QString::fromUtf8(c.verification);
        if (*c.error) {
            try {
                UserPasswords::changeCurrentUserPassword(*security, entry);
                // Records the failure and goes on, whereas FAIL() would leave the test and skip
                // the remaining cases.
                ADD_FAILURE() << "accepted";
            } catch (const TSecurityException &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
            }
            EXPECT_EQ(passwordOf(QStringLiteral("SPRÁVCE")), before);
        } else {
            UserPasswords::changeCurrentUserPassword(*security, entry);
            EXPECT_EQ(PasswordHash::verify(passwordOf(QStringLiteral("SPRÁVCE")), entry.newPassword),
                      TPasswordCheck::Right);
            EXPECT_EQ(eventLog().last(), QStringLiteral("Změněno heslo uživatele: SPRÁVCE"));
        }
    }
    // No password ever reaches the log.
    for (const QString &row : eventLog())
        for (const char *password : {"Kv0r1x"})
            EXPECT_FALSE(row.contains(QString::fromUtf8(password), Qt::CaseInsensitive)) << row.toStdString();
}

// The same implicit user is logged in twice, first under type 1 and then under type 0; only the
// third argument of logIn differs.
TEST_P(SecuritySetupTest, OnePasswordMayBeEmptyAndNoSecurityChangesNothing)
{
    logIn(QStringLiteral("¤"), true, 1);
    EXPECT_TRUE(UserPasswords::canChangeCurrentUserPassword(*security));
    EXPECT_EQ(UserPasswords::currentUserPasswordCaption(*security), QStringLiteral("Změna hesla"));
    TPasswordEntry entry;
    // A default entry holds three empty texts. The empty old password is right because none is
    // set, and an empty new one is accepted here although a named user is refused it. The change
    // is logged even though nothing differs.
    UserPasswords::changeCurrentUserPassword(*security, entry); // empty to empty
    EXPECT_TRUE(passwordOf(QStringLiteral("¤")).isEmpty());
    EXPECT_EQ(eventLog().last(), QStringLiteral("Změněno heslo pro přístup do systému"));

    logIn(QStringLiteral("¤"), true, 0);
    EXPECT_FALSE(UserPasswords::canChangeCurrentUserPassword(*security));
    TPasswordEntry other;
    // The old password is right and the verification matches, so nothing but type 0 can stop this
    // change. The call then returns without an exception, a stored password or an event.
    other.newPassword = other.verification = QStringLiteral("x");
    const int logged = eventLog().size();
    UserPasswords::changeCurrentUserPassword(*security, other);
    EXPECT_TRUE(passwordOf(QStringLiteral("¤")).isEmpty());
    EXPECT_EQ(eventLog().size(), logged);
}

// No old password is asked for on this path, but the rules about an empty password and a differing
// verification still apply.
TEST_P(SecuritySetupTest, AnAdministratorSetsAUsersPassword)
{
    addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
    EXPECT_THROW(UserPasswords::setUserPassword(*security, hooks, QStringLiteral("JAN"), QString(), QString()),
                 TSecurityException);
    EXPECT_THROW(UserPasswords::setUserPassword(*security, hooks, QStringLiteral("JAN"), QStringLiteral("a"),
                                                QStringLiteral("b")),
                 TSecurityException);
    // Both refusals happen before the hook is called, so a listener never hears of a password that
    // was not stored.
    EXPECT_TRUE(hooks.calls.isEmpty());
    UserPasswords::setUserPassword(*security, hooks, QStringLiteral("JAN"), QStringLiteral("Nové"), QStringLiteral("Nové"));
    // The hook receives the name and the new password in plain text, not the hash.
    EXPECT_EQ(hooks.calls, QStringList{QStringLiteral("afterUserPasswordChanged(JAN, Nové)")});
    EXPECT_EQ(PasswordHash::verify(passwordOf(QStringLiteral("JAN")), QStringLiteral("Nové")), TPasswordCheck::Right);
    EXPECT_EQ(eventLog().last(), QStringLiteral("Změněno heslo uživatele: JAN"));
}

INSTANTIATE_TEST_SUITE_P(Db, SecuritySetupTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
