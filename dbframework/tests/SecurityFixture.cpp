/*
 * Builds the surroundings in which the security tests run: system tables, an employee table, a
 * structure that describes them and a TSecurity object on top. SetUp works from the bottom up,
 * since each object is built on the ones before it, and TearDown releases the objects from the top
 * down. Password prompts, the login dialog and message boxes are answered from queues that a test
 * fills beforehand, and what was asked is recorded for it to check. The remaining methods write
 * and read rows by direct SQL, and the system rows they insert carry the same application ID as
 * the structure.
 */
#include "SecurityFixture.h"

#include "PasswordHash.h"
#include "ProgramSwitches.h"
#include "SystemTableNames.h"
#include "TSystemTables.h"

#include <QSettings>

using namespace SystemTableNames;

namespace {

void addField(TGConfigurationContainer *fields, const char *name, const char *type, bool primary = false)
{
    TGConfigurationContainer *f = fields->setContext(QString::fromUtf8(name), true);
    f->currentSetString(QStringLiteral("Type"), QString::fromUtf8(type), true);
    f->currentSetString(QStringLiteral("Title"), QString::fromUtf8(name), true);
    // A key field is marked as required too, in line with the not null key column that SetUp
    // creates.
    if (primary) {
        f->currentSetBoolean(QStringLiteral("Primary"), true, true);
        f->currentSetBoolean(QStringLiteral("Required"), true, true);
    }
}

// A null pointer becomes a null value of byte array type, which lets addUser leave a rights column
// NULL. An existing container is serialized even if nothing was put into it.
QVariant blob(const TGConfigurationContainer *container)
{
    if (!container)
        return QVariant(QMetaType(QMetaType::QByteArray));
    return container->saveToByteArray();
}

} // namespace

void SecurityTest::SetUp()
{
    DbFrameworkTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that method, so without this
    // check the code below would run on a fixture that is not ready.
    if (IsSkipped() || HasFatalFailure())
        return;
    PasswordHash::useMinimalCostForTests();
    // Sends user settings to the test's own directory. QSettings applies a new path only to
    // objects created later, so this has to come before any code that opens the settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.filePath(QStringLiteral("settings")));
    ProgramSwitches::setArguments(QStringList());
    if (prepareTables()) {
        for (const QString &table : {SYS_DDEF, SYS_USR, SYS_GRP, SYS_GRPM, SYS_VAR, SYS_LOG})
            createSystemTable(table);
        // The ID must equal the one given to TDBStructure below and the one written by the insert
        // methods.
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
    }

    TGConfigurationContainer tables;
    TSystemTables::addSystemTablesDefinition(tables);
    TGConfigurationContainer *employees = tables.setContext(QStringLiteral("Zamestnanec"), true);
    employees->currentSetInteger(QStringLiteral("Number"), 500, true);
    employees->currentSetString(QStringLiteral("Title"), QStringLiteral("Zaměstnanci"), true);
    TGConfigurationContainer *fields = employees->setUnSortedContext(QStringLiteral("Fields"), true);
    // The names must match the columns of the create table statement below. The types are the
    // structure's own: Plat is FLOAT here but double or double precision in the database.
    addField(fields, "Kod", "INTEGER", true);
    addField(fields, "Jmeno", "CHAR(60)");
    addField(fields, "Plat", "FLOAT");
    addField(fields, "Narozen", "DATE");
    addField(fields, "Aktivni", "BOOLEAN");
    tables.setContext(QString(), false);
    structure = std::make_unique<TDBStructure>(conn.get(), QStringLiteral("KVORIX"));
    structure->setDefinition(tables);
    // Booleans are kept as 1 and 0 in a small integer on Firebird.
    if (prepareTables())
        conn->execute(QStringLiteral("create table Zamestnanec (Kod integer not null primary key, Jmeno varchar(60), "
                                 "Plat %1, Narozen %2, Aktivni %3)")
                      .arg(firebird() ? QStringLiteral("double precision") : QStringLiteral("double"),
                           firebird() ? QStringLiteral("date") : QStringLiteral("datetime"),
                           firebird() ? QStringLiteral("smallint") : QStringLiteral("boolean")));

    // Gets plain pointers to the connection, the settings and the structure, so all three must
    // outlive it.
    security = std::make_unique<TSecurity>(conn.get(), &userSettings, structure.get());
    TLoginPrompts prompts;
    prompts.askPassword = [this](QString &password) {
        ++passwordPrompts;
        // An empty queue or an empty optional at its front means that the user cancels, so a test
        // that queues too few answers gets a refusal and does not wait. With one password queued,
        // the first call returns it and the second returns false, yet passwordPrompts is 2.
        if (passwordAnswers.empty() || !passwordAnswers.front()) {
            if (!passwordAnswers.empty())
                passwordAnswers.pop_front();
            return false;
        }
        password = *passwordAnswers.front();
        passwordAnswers.pop_front();
        return true;
    };
    prompts.loginDialog = [this](QString &userName, QString &password) {
        // Recorded before the answer overwrites it, so a test sees the name that the dialog was
        // opened with.
        namesShownInDialog << userName;
        if (dialogAnswers.empty() || !dialogAnswers.front()) {
            if (!dialogAnswers.empty())
                dialogAnswers.pop_front();
            return false;
        }
        userName = dialogAnswers.front()->first;
        password = dialogAnswers.front()->second;
        dialogAnswers.pop_front();
        return true;
    };
    security->setLoginPrompts(prompts);
    // Errors are recorded and confirmed without using up a queued answer. Every other kind of
    // message counts as a question and takes one.
    m_oldHandler = setMessageHandler([this](const TMessageRequest &request) -> std::optional<TMsgButton> {
        if (request.kind == TMsgKind::Error) {
            errors << request.text;
            return TMsgButton::Ok;
        }
        questions << request.text;
        // Unlike the prompts above, an empty queue means consent here. With a single false queued,
        // the first question is declined and the later ones are accepted.
        const bool yes = questionAnswers.empty() || questionAnswers.front();
        if (!questionAnswers.empty())
            questionAnswers.pop_front();
        if (request.buttons.contains(TMsgButton::Yes))
            return yes ? TMsgButton::Yes : TMsgButton::No;
        return yes ? TMsgButton::Ok : TMsgButton::Cancel;
    });
}

void SecurityTest::TearDown()
{
    // The handler captures this fixture, so it must be replaced before the fixture is destroyed,
    // or a later message would write into dead lists.
    setMessageHandler(m_oldHandler);
    ProgramSwitches::setArguments(std::nullopt);
    // Security goes before the structure it points to, and both go before the base class tears
    // down the connection they were built on.
    security.reset();
    structure.reset();
    DbFrameworkTest::TearDown();
}

void SecurityTest::setVariable(const QString &name, const QString &value)
{
    conn->execute(QStringLiteral("insert into SYS_VAR (applicationID, Name, Val) values ('KVORIX', ?, ?)"),
                  {name, value});
}

// The password is stored exactly as passed, with no hashing here, so the caller supplies the bytes
// that Passwd should hold. An empty one is stored as NULL.
void SecurityTest::addUser(const QString &name, const QByteArray &password, bool admin,
                           const TGConfigurationContainer *databaseRights,
                           const TGConfigurationContainer *customRights)
{
    conn->execute(QStringLiteral("insert into SYS_USR (applicationID, UserName, Passwd, GAdmin, DBRightsCCF, "
                                 "CustomRightsCCF, FirstName) values ('KVORIX', ?, ?, ?, ?, ?, ?)"),
                  {name, password.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(password),
                   admin ? 1 : 0, blob(databaseRights), blob(customRights), QStringLiteral("Jan")});
}

void SecurityTest::addGroup(const QString &name, const TGConfigurationContainer &databaseRights,
                            const TGConfigurationContainer &customRights,
                            const TGConfigurationContainer &reportManagerRights, const QStringList &members)
{
    conn->execute(QStringLiteral("insert into SYS_GRP (applicationID, GroupName, DBRightsCCF, CustomRightsCCF, "
                                 "RMRightsCCF) values ('KVORIX', ?, ?, ?, ?)"),
                  {name, blob(&databaseRights), blob(&customRights), blob(&reportManagerRights)});
    // Only the membership is written. A member who is to have a user row needs a call of addUser
    // as well.
    for (const QString &member : members)
        conn->execute(QStringLiteral("insert into SYS_GRPM (applicationID, GroupName, UserName) "
                                     "values ('KVORIX', ?, ?)"),
                      {name, member});
}

// A NULL password comes back as an empty array, the same as a stored empty value.
QByteArray SecurityTest::storedPassword(const QString &user)
{
    return scalar(QStringLiteral("select Passwd from SYS_USR where UserName = ?"), {user}).toByteArray();
}

// Counts by category alone, whichever user a row belongs to. The text must equal the category that
// the program writes, accents included.
int SecurityTest::loginFailuresLogged()
{
    return scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = ?"),
                  {QStringLiteral("Přihlášení/odh. uživatele")})
        .toInt();
}

// The code is the primary key, so each call within a test needs a different one. The other values
// are variants, so a null one can be passed to leave its column NULL.
void SecurityTest::addEmployee(int code, const QVariant &name, const QVariant &salary, const QVariant &born,
                               const QVariant &active)
{
    conn->execute(QStringLiteral("insert into Zamestnanec (Kod, Jmeno, Plat, Narozen, Aktivni) values (?,?,?,?,?)"),
                  {code, name, salary, born, active});
}
