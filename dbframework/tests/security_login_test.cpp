// The login of the three security types, the settings it depends on and the
// stored passwords.
#include "GStrUtil.h"
#include "GSysUtil.h"
#include "AnsiCodePage.h"
#include "PasswordHash.h"
#include "ProgramSwitches.h"
#include "SecurityFixture.h"
#include "TDataSet.h"

#include <QSettings>

namespace {

using Answer = std::optional<std::pair<QString, QString>>;

// Builds the answer a scripted login dialog gives: the name and the password, decoded from UTF-8
// so that Czech literals survive. In the cases below std::nullopt takes the place of such a pair
// when the dialog is cancelled.
Answer typed(const char *name, const char *password)
{
    return std::make_pair(QString::fromUtf8(name), QString::fromUtf8(password));
}

// Decodes the literals from UTF-8 for ProgramSwitches::setArguments, because a switch such as
// /U:novák carries an accented name.
QStringList args(std::initializer_list<const char *> list)
{
    QStringList out;
    for (const char *a : list)
        out << QString::fromUtf8(a);
    return out;
}

// The single-byte stored form of older versions (the inverse of UnscrambleAnsiStr).
QByteArray scrambleAnsi(const QString &text)
{
    // The rotation works on code-page bytes, so the text is converted before the loop and the
    // position counted there is that of a byte.
    QByteArray bytes = toAnsi(text);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // Positions count from one and wrap at 256 before the remainder gives a rotation of 0 to 6
        // bits: the first byte rotates by 1, the sixth by 6, the seventh by 0 and the eighth by 1
        // again.
        const int amount = int((i + 1) & 0xFF) % 7;
        // Read as unsigned, because a negative char would be sign-extended and bring ones into the
        // right shift below.
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Rotates left: the bits pushed out at the top come back at the bottom, and the mask drops
        // what the int arithmetic keeps above the byte. As the first byte, 0xC1 becomes 0x83.
        bytes[i] = static_cast<char>(amount == 0 ? b : (b << amount | b >> (8 - amount)) & 0xFF);
    }
    return bytes;
}

// Gives the shared SecurityTest fixture a name of its own, so that these tests can be instantiated
// for the backends separately from the other security tests.
class LoginTest : public SecurityTest {};

// Each case replaces the content of SYS_VAR, loads the settings and tries a login. The refusal
// must bring one error box and come before anyone is asked for a name or a password.
TEST_P(LoginTest, SecuritySettingsThatCannotBeReadRefuseEveryLogin)
{
    struct Case {
        const char *label;
        const char *value; // nullptr: no row
        // A fragment the error message must contain; for a bad value it includes that value in
        // quotes.
        const char *reason;
    };
    const Case cases[] = {
        {"no SecurityType row", nullptr, "SecurityType"},
        {"unknown type", "7", "\"7\" není platný"},
        {"not a number", "dva", "\"dva\" není platný"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Removes the value of the previous case, and leaves the first case without a row.
        conn->execute(QStringLiteral("delete from SYS_VAR"));
        if (c.value)
            setVariable(QStringLiteral("SecurityType"), QString::fromUtf8(c.value));
        errors.clear();
        // Set beforehand, so that the check after the login proves the flag was cleared and not
        // merely that nobody had set it.
        security->setAdmin(true);
        security->loadSecuritySettingsFromDatabase();
        EXPECT_FALSE(security->login(true));
        EXPECT_FALSE(security->admin());
        // ASSERT rather than EXPECT, since errors[0] is read next and does not exist in an empty
        // list.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.reason))) << errors[0].toStdString();
        EXPECT_TRUE(namesShownInDialog.isEmpty());
        EXPECT_EQ(passwordPrompts, 0);
    }

    // A table that cannot be read says so too.
    conn->execute(QStringLiteral("drop table SYS_VAR"));
    errors.clear();
    security->loadSecuritySettingsFromDatabase();
    // The load does not throw when the table is missing. It leaves the reason in
    // securitySettingsError, and the load and the login together show one box.
    EXPECT_FALSE(security->securitySettingsError().isEmpty());
    EXPECT_FALSE(security->login(true));
    EXPECT_EQ(errors.size(), 1);
}

// No user is added and no answer is queued, so the login has to succeed from the setting alone.
TEST_P(LoginTest, TypeZeroLogsInTheImplicitUserAsAdministrator)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("0"));
    security->loadSecuritySettingsFromDatabase();
    ASSERT_TRUE(security->login(true));
    EXPECT_EQ(security->userName(), QStringLiteral("¤"));
    EXPECT_TRUE(security->admin());
    EXPECT_TRUE(security->getCustomRight(QStringLiteral("Edit_scripts")));
    // Neither count can be negative, so a sum of zero proves that both the password prompt and the
    // dialog stayed closed.
    EXPECT_EQ(passwordPrompts + namesShownInDialog.size(), 0);
}

// The cases share one stored user and differ in the switches, the queued answers and the expected
// counts. A password from /P: is tried first, then the prompt, with a question after a failed
// attempt.
TEST_P(LoginTest, TypeOneAsksThePasswordOfTheImplicitUser)
{
    struct Case {
        const char *label;
        QStringList arguments;
        std::deque<std::optional<QString>> passwords;
        // Answers to the question after a failure: true goes on to another attempt, false gives
        // up. Three wrong passwords queue only two, since the third failure ends the login.
        std::deque<bool> questions;
        bool loggedIn;
        int prompts;
        // Counts wrong attempts, one made through the switch included; a cancelled prompt adds
        // none.
        int failuresLogged;
        // The third failure in a row brings the box. Giving up after one wrong password, or
        // cancelling, brings none.
        int errorBoxes;
    };
    const Case cases[] = {
        {"right /P:", args({"/P:Tajne"}), {}, {}, true, 0, 0, 0},
        {"lower-case -p:", args({"-p:Tajne"}), {}, {}, true, 0, 0, 0},
        {"wrong /P: then the right one asked", args({"/P:x"}), {QStringLiteral("Tajne")}, {true}, true, 1, 1, 0},
        {"another letter case is wrong", {}, {QStringLiteral("TAJNE")}, {false}, false, 1, 1, 0},
        {"three wrong", {}, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, {true, true}, false, 3, 3, 1},
        {"cancelled", {}, {std::nullopt}, {}, false, 1, 0, 0},
    };
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("1"));
    addUser(QStringLiteral("¤"), PasswordHash::hash(QStringLiteral("Tajne")), false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The log, the switches, the queues and the counters are set anew for each case, because
        // the expected numbers belong to one login.
        conn->execute(QStringLiteral("delete from SYS_LOG"));
        ProgramSwitches::setArguments(c.arguments);
        passwordAnswers = c.passwords;
        questionAnswers = c.questions;
        passwordPrompts = 0;
        errors.clear();
        security->loadSecuritySettingsFromDatabase();
        EXPECT_EQ(security->login(true), c.loggedIn);
        // The user was not added as an administrator, yet a successful login of type 1 makes him
        // one. A failed login must also clear the flag that the successful case before it left
        // set.
        EXPECT_EQ(security->admin(), c.loggedIn);
        EXPECT_EQ(security->userName(), QStringLiteral("¤"));
        EXPECT_EQ(passwordPrompts, c.prompts);
        EXPECT_EQ(loginFailuresLogged(), c.failuresLogged);
        EXPECT_EQ(errors.size(), c.errorBoxes);
    }
}

// Without the row there is no password to compare, so the login ends with its error before the
// prompt opens.
TEST_P(LoginTest, TypeOneWithoutTheImplicitUserLetsNobodyIn)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("1"));
    security->loadSecuritySettingsFromDatabase();
    EXPECT_FALSE(security->login(true));
    EXPECT_FALSE(security->admin());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Nenalezen záznam implicitního uživatele")));
    EXPECT_EQ(passwordPrompts, 0);
}

TEST_P(LoginTest, TypeTwoNamedUsers)
{
    struct Case {
        const char *label;
        QStringList arguments;
        // Passed on to login; with false the /U: and /P: switches are ignored and the dialog
        // opens.
        bool allowCommandLine;
        std::deque<Answer> dialog;
        std::deque<bool> questions;
        bool loggedIn;
        // The name as stored, in upper case, even when it was typed as Novák. After a failure it
        // is still the implicit user's.
        const char *user;
        // The name the dialog was opened with, one item for each opening. Novák with three wrong
        // passwords gives an empty name first and then novák twice; a name that failed in /U: is
        // offered at the first opening.
        QStringList shownNames;
        int failuresLogged;
    };
    const Case cases[] = {
        {"/U: and /P:", args({"/U:novák", "/P:Heslo"}), true, {}, {}, true, "NOVÁK", {}, 0},
        {"switches ignored on a re-login", args({"/U:novák", "/P:Heslo"}), false, {typed("správce", "")}, {}, true,
         "SPRÁVCE", {QString()}, 0},
        {"/U: of an unknown user, then the dialog with that name", args({"/U:nikdo"}), true,
         {typed("Novák", "Heslo")}, {true}, true, "NOVÁK", {QStringLiteral("nikdo")}, 1},
        {"a value of a path stays whole", args({"/U:a/b-c", "/P:x"}), true, {std::nullopt}, {true}, false, "¤",
         {QStringLiteral("a/b-c")}, 1},
        {"a quote in the name is a name", {}, true, {typed("x' or '1'='1", "")}, {false}, false, "¤",
         {QString()}, 1},
        {"the password's letter case counts", {}, true, {typed("novák", "heslo")}, {false}, false, "¤", {QString()}, 1},
        {"three wrong passwords", {}, true, {typed("novák", "a"), typed("novák", "b"), typed("novák", "c")},
         {true, true}, false, "¤", {QString(), QStringLiteral("novák"), QStringLiteral("novák")}, 3},
        {"cancelled", {}, true, {std::nullopt}, {}, false, "¤", {QString()}, 0},
    };
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    addUser(QStringLiteral("NOVÁK"), PasswordHash::hash(QStringLiteral("Heslo")), false);
    // An empty stored password is matched by an empty typed one, which is how the re-login case
    // gets in as správce.
    addUser(QStringLiteral("SPRÁVCE"), QByteArray(), true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        conn->execute(QStringLiteral("delete from SYS_LOG"));
        // Clears the saved settings, so that a user name remembered by an earlier case is not
        // proposed; the cases without switches expect the dialog to open empty.
        QSettings(QStringLiteral("Torven"), QStringLiteral("KVORIX")).clear();
        ProgramSwitches::setArguments(c.arguments);
        dialogAnswers = c.dialog;
        questionAnswers = c.questions;
        namesShownInDialog.clear();
        // A successful case leaves its user's name behind, while the failing ones expect the
        // implicit user's, so it is put back first.
        security->setUserName(QStringLiteral("¤"));
        security->loadSecuritySettingsFromDatabase();
        EXPECT_EQ(security->login(c.allowCommandLine), c.loggedIn);
        EXPECT_EQ(security->userName(), QString::fromUtf8(c.user));
        EXPECT_EQ(namesShownInDialog, c.shownNames);
        EXPECT_EQ(loginFailuresLogged(), c.failuresLogged);
        EXPECT_EQ(security->admin(), c.loggedIn && QString::fromUtf8(c.user) == QStringLiteral("SPRÁVCE"));
    }
    // Checked once after the loop, which does not clear errors between the cases.
    EXPECT_TRUE(errors.contains(QStringLiteral("Chybné přihlášení uživatele, přístup do systému odepřen!")));
}

// The remembered name is the one typed, Správce, not the stored upper-case form. With -nsu the
// dialog opens empty and the login leaves the remembered name alone.
TEST_P(LoginTest, LastUserIsProposedUnlessNSU)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    addUser(QStringLiteral("SPRÁVCE"), QByteArray(), true);
    security->loadSecuritySettingsFromDatabase();
    security->rememberLastUserName(QStringLiteral("Novák"));

    dialogAnswers = {typed("Správce", "")};
    ASSERT_TRUE(security->login(true));
    EXPECT_EQ(namesShownInDialog, QStringList{QStringLiteral("Novák")});
    EXPECT_EQ(security->getLastUserName(), QStringLiteral("Správce"));

    ProgramSwitches::setArguments(args({"-nsu"}));
    namesShownInDialog.clear();
    // Written again, because the login above replaced it by Správce; only so can an untouched name
    // be told from a rewritten one.
    security->rememberLastUserName(QStringLiteral("Novák"));
    dialogAnswers = {typed("Správce", "")};
    // The false shuts out the user and password switches, yet -nsu still takes effect.
    ASSERT_TRUE(security->login(false));
    EXPECT_EQ(namesShownInDialog, QStringList{QString()});
    EXPECT_EQ(security->getLastUserName(), QStringLiteral("Novák"));
}

TEST_P(LoginTest, SystemUserLogsInOnceWithoutPasswordOnlyWhenSwitchedOn)
{
    const QString systemUser = getWindowsUserName();
    // The user added below gets this name, so the test has no sense without one.
    ASSERT_FALSE(systemUser.isEmpty());
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    // The password is typed nowhere in this test, so only the system account can bring this user
    // in.
    addUser(czechUpper(systemUser), PasswordHash::hash(QStringLiteral("x")), false);

    // Off: the dialog asks.
    security->loadSecuritySettingsFromDatabase();
    EXPECT_FALSE(security->login(true));
    EXPECT_EQ(namesShownInDialog.size(), 1);

    // On, in a new run: the account the program runs as is taken without a password.
    setVariable(QStringLiteral("UseCurrentSystemUser"), QStringLiteral("1"));
    TGConfigurationContainer settings;
    // A second TSecurity over the same database stands for the new run, since the first has
    // already been through a login.
    TSecurity fresh(conn.get(), &settings, structure.get());
    TLoginPrompts prompts;
    int dialogs = 0;
    // The comma counts the opening and then returns false, so a login that reaches this dialog
    // fails.
    prompts.loginDialog = [&](QString &, QString &) { return ++dialogs, false; };
    fresh.setLoginPrompts(prompts);
    fresh.loadSecuritySettingsFromDatabase();
    ASSERT_TRUE(fresh.login(true));
    EXPECT_EQ(fresh.userName(), czechUpper(systemUser));
    EXPECT_EQ(dialogs, 0);
    // A later login of the same run asks.
    EXPECT_FALSE(fresh.login(false));
    EXPECT_EQ(dialogs, 1);
}

// Stores one user in each of the two old forms. A login with the right password must accept both
// and put a hash in their place.
TEST_P(LoginTest, OldStoredPasswordsAreAcceptedOnceAndReplacedByAHash)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    addUser(QStringLiteral("NOVÁK"), ScrambleStr(QStringLiteral("Heslo1")), false);
    addUser(QStringLiteral("DVOŘÁK"), scrambleAnsi(QStringLiteral("Žluť")), false);
    security->loadSecuritySettingsFromDatabase();

    dialogAnswers = {typed("novák", "heslo1")};
    EXPECT_FALSE(security->login(true)) << "compared exactly";
    // A failed login must not trigger the replacement, so the old form is still there.
    EXPECT_FALSE(PasswordHash::isHash(storedPassword(QStringLiteral("NOVÁK"))));

    for (const auto &[user, password] : {std::pair{"NOVÁK", "Heslo1"}, std::pair{"DVOŘÁK", "Žluť"}}) {
        SCOPED_TRACE(user);
        dialogAnswers = {typed(user, password)};
        ASSERT_TRUE(security->login(true));
        const QByteArray stored = storedPassword(QString::fromUtf8(user));
        EXPECT_TRUE(PasswordHash::isHash(stored));
        EXPECT_FALSE(stored.contains(QByteArray(password)));
        EXPECT_EQ(PasswordHash::verify(stored, QString::fromUtf8(password)), TPasswordCheck::Right);
        dialogAnswers = {typed(user, password)};
        EXPECT_TRUE(security->login(true)) << "the hash is accepted afterwards";
    }
}

// Converts the passwords without a login and then logs in to prove that they still work. Rows with
// a hash or with no password must stay as they were.
TEST_P(LoginTest, OldStoredPasswordsBecomeHashesAtOnce)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    const struct {
        const char *user, *password;
        QByteArray stored;
    } users[] = {
        {"NOVÁK", "Heslo1", ScrambleStr(QStringLiteral("Heslo1"))},
        {"DVOŘÁK", "Žluť", scrambleAnsi(QStringLiteral("Žluť"))},
        // Digits read as text in both old forms: either may be the password.
        {"SVOBODA", "1234", scrambleAnsi(QStringLiteral("1234"))},
    };
    for (const auto &u : users)
        addUser(QString::fromUtf8(u.user), u.stored, false);
    addUser(QStringLiteral("SPRÁVCE"), PasswordHash::hash(QStringLiteral("Správce")), true);
    addUser(QStringLiteral("HOST"), QByteArray(), false);
    // Hashes are salted, so hashing the same password once more would give another value; equality
    // later proves the row was not touched.
    const QByteArray adminHash = storedPassword(QStringLiteral("SPRÁVCE"));

    // Three of the five rows hold an old form: SPRÁVCE already has a hash and HOST has no
    // password.
    EXPECT_EQ(security->hashOldStoredPasswords(), 3);
    EXPECT_EQ(security->hashOldStoredPasswords(), 0) << "done once";
    EXPECT_EQ(storedPassword(QStringLiteral("SPRÁVCE")), adminHash);
    EXPECT_TRUE(storedPassword(QStringLiteral("HOST")).isEmpty());
    security->loadSecuritySettingsFromDatabase();
    for (const auto &u : users) {
        SCOPED_TRACE(u.user);
        const QString user = QString::fromUtf8(u.user), password = QString::fromUtf8(u.password);
        const QByteArray hashes = storedPassword(user);
        EXPECT_FALSE(PasswordHash::isScrambled(hashes));
        EXPECT_FALSE(hashes.contains(u.stored));
        // Unscrambling the new value must not bring the password back; -1 means it was not found.
        EXPECT_EQ(UnscrambleStr(hashes).indexOf(password), -1);
        dialogAnswers = {typed(u.user, "špatně")};
        // The wrong password goes first, while the converted value is still stored, so that both a
        // refusal and an acceptance are tested against it.
        EXPECT_FALSE(security->login(true));
        // The login replaces the hashes of the old form by the password's own.
        dialogAnswers = {typed(u.user, u.password)};
        ASSERT_TRUE(security->login(true));
        EXPECT_TRUE(PasswordHash::isHash(storedPassword(user)));
        EXPECT_EQ(PasswordHash::verify(storedPassword(user), password), TPasswordCheck::Right);
    }
}

TEST_P(LoginTest, AFailedLoginLogsOnlyTheNamesOfUsers)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    addUser(QStringLiteral("NOVÁK"), PasswordHash::hash(QStringLiteral("Heslo")), false);
    security->loadSecuritySettingsFromDatabase();
    // A password typed into the name field, then a wrong password of a user.
    dialogAnswers = {typed("Tajné heslo 7", ""), typed("novák", "x")};
    // The first answer leads to the second attempt, the other one ends the login after it.
    questionAnswers = {true, false};
    EXPECT_FALSE(security->login(true));
    TDataSet log(conn.get());
    // Sorting by the text makes the order independent of when the rows were written: neznámého
    // comes before uživatele.
    log.setSQL(QStringLiteral("select GDecription from SYS_LOG order by GDecription"));
    log.open();
    QStringList descriptions;
    for (log.first(); !log.eof(); log.next())
        descriptions << log.field(0)->asString();
    EXPECT_EQ(descriptions, (QStringList{QStringLiteral("Chybný pokus o přihlášení neznámého uživatele!"),
                                         QStringLiteral("Chybný pokus o přihlášení uživatele: novák !")}));
}

// Logs in with a password from the switches, stores the state in a container and loads it into a
// second TSecurity, which must know the user without having the password.
TEST_P(LoginTest, NoPasswordIsHandedOver)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    addUser(QStringLiteral("NOVÁK"), PasswordHash::hash(QStringLiteral("Heslo")), true);
    security->loadSecuritySettingsFromDatabase();
    ProgramSwitches::setArguments(args({"/U:Novák", "/P:Heslo"}));
    ASSERT_TRUE(security->login(true));

    TGConfigurationContainer handOver;
    security->storeToContainer(handOver);
    // Looks through the serialized bytes too, not just for an element called password, so the name
    // under which a value is stored does not matter.
    EXPECT_FALSE(handOver.saveToByteArray().contains(QByteArray("Heslo")));
    EXPECT_EQ(handOver.currentFindElement(QStringLiteral("password")), nullptr);

    TGConfigurationContainer settings;
    TSecurity library(conn.get(), &settings, structure.get());
    library.loadFromContainer(handOver);
    // The second object has made no login; the name, the admin flag, the type and the custom
    // rights come from the container.
    EXPECT_EQ(library.userName(), QStringLiteral("NOVÁK"));
    EXPECT_TRUE(library.admin());
    EXPECT_EQ(library.typeOfSecurity(), 2);
    EXPECT_EQ(library.customRightsDefinition().size(), security->customRightsDefinition().size());

    // A container without this element is refused by an exception instead of being read with a
    // default.
    handOver.currentDeleteItem(QStringLiteral("admin"));
    EXPECT_THROW(library.loadFromContainer(handOver), TGContainerException);
}

// Needs no database, so it is a plain TEST and runs once, outside the backend parameters.
TEST(PasswordHash, HashesAreSaltedAndComparedExactly)
{
    // Comes before the first hash, because the hashes below are to be made at this cost.
    PasswordHash::useMinimalCostForTests();
    const QByteArray a = PasswordHash::hash(QStringLiteral("Heslo")), b = PasswordHash::hash(QStringLiteral("Heslo"));
    // Equal passwords give different hashes, so a stored value has to be checked by verify and not
    // compared with a new hash.
    EXPECT_NE(a, b);
    EXPECT_EQ(PasswordHash::verify(a, QStringLiteral("Heslo")), TPasswordCheck::Right);
    EXPECT_EQ(PasswordHash::verify(a, QStringLiteral("heslo")), TPasswordCheck::Wrong);
    // An empty stored value means no password: it accepts the empty text and refuses x. Hashing an
    // empty text gives this same empty value.
    EXPECT_EQ(PasswordHash::verify(QByteArray(), QString()), TPasswordCheck::Right);
    EXPECT_EQ(PasswordHash::verify(QByteArray(), QStringLiteral("x")), TPasswordCheck::Wrong);
    EXPECT_EQ(PasswordHash::verify(a, QString()), TPasswordCheck::Wrong);
    EXPECT_TRUE(PasswordHash::hash(QString()).isEmpty());
}

// Runs each TEST_P of LoginTest once on SQLite and once on Firebird; testBackendName supplies the
// ending of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, LoginTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
