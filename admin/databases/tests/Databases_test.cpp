// The database list, the connection settings and the connected computers.
#include "DbTestDatabase.h"
#include "GStrUtil.h"
#include "SystemTableNames.h"
#include "ConnectionRows.h"
#include "TComputerRoster.h"
#include "TConnectionSettings.h"
#include "TDatabaseSelector.h"
#include "TDbTypes.h"
#include "TGConfigurationContainer.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// Checks the parts below the windows: the stored form of a connection string, its masking, its
// split into settings and back, the selector's rules, and the list of connected computers with its
// descriptions. Most tests work on a bare TGConfigurationContainer and look both at what the
// classes answer and at the items they leave in it. The selector gets callbacks that record
// questions, errors and opened strings and that can play a failing server, so no Firebird server
// is needed for it. The computer list runs on real databases, once with SQLite, where connections
// are rows of a table, and once with Firebird, where they are the server's attachments.
TEST(DatabaseConnectionParameters, ReadsEveryStoredFormAndWritesTheScrambledOne)
{
    TGConfigurationContainer entry;
    TDatabaseConnectionParameters parameters(&entry);
    EXPECT_TRUE(parameters.getConnectionString().isEmpty());
    entry.currentSetString(QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=/a.db"), true);
    EXPECT_EQ(parameters.getConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/a.db"));
    // The older single-byte scrambled form.
    entry.currentDeleteItem(QStringLiteral("ConnectionString"));
    // Scrambles the text with an extra "x" in front and drops the first byte of the result; what
    // is stored has to read back as the string without that "x".
    entry.currentSetBinaryObject(QStringLiteral("ConnectionString"),
                                 ScrambleStr(QStringLiteral("xProvider=SQLite;Data Source=/b.db")).mid(1), true);
    EXPECT_EQ(parameters.getConnectionString(), QStringLiteral("Provider=SQLite;Data Source=/b.db"));

    // Writing uses the item "ConnectionStr", not the older "ConnectionString" used above.
    parameters.setConnectionString(QStringLiteral("Provider=Firebird;Password=tajné"));
    EXPECT_EQ(parameters.getConnectionString(), QStringLiteral("Provider=Firebird;Password=tajné"));
    // Looks at the raw stored bytes. The search text stops before "é", so the check does not
    // depend on how that letter is encoded.
    EXPECT_FALSE(entry.currentGetBinaryObject(QStringLiteral("ConnectionStr")).contains("Password=tajn"));
    // A damaged entry reads as empty.
    entry.currentDeleteItem(QStringLiteral("ConnectionStr"));
    // An integer where a binary value belongs plays the damage; reading has to give an empty
    // string and not raise.
    entry.currentSetInteger(QStringLiteral("ConnectionStr"), 5, true);
    EXPECT_TRUE(parameters.getConnectionString().isEmpty());

    parameters.setMDBDatabasePath(QStringLiteral("/x.db"));
    EXPECT_EQ(parameters.getMDBDatabasePath(), QStringLiteral("/x.db"));
    // An empty path deletes the item instead of storing an empty value, hence the index -1 below.
    parameters.setMDBDatabasePath(QString());
    EXPECT_EQ(entry.currentIndexOf(QStringLiteral("MDBDatabasePath")), -1);
}

TEST(DatabaseConnectionParameters, PasswordsAreMaskedWhenShownAndKeptWhenLeftMasked)
{
    // The password contains a semicolon and is therefore quoted. Masking has to treat "a;b" as one
    // value; stopping at the semicolon would leave a part of it readable.
    const QString stored = QStringLiteral("Provider=Firebird;Data Source=h:/d.fdb;User ID=SYSDBA;Password=\"a;b\"");
    const QString shown = maskedConnectionString(stored);
    EXPECT_FALSE(shown.contains(QStringLiteral("a;b")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Password=********")));
    // An untouched mask means the password is unchanged, and the result matches the stored string
    // exactly, quotes included.
    EXPECT_EQ(unmaskedConnectionString(shown, stored), stored);
    // replace() works in place and shown is const, so a copy is edited.
    const QString edited = QString(shown).replace(QStringLiteral("h:/d.fdb"), QStringLiteral("k:/e.fdb"));
    EXPECT_EQ(unmaskedConnectionString(edited, stored),
              QStringLiteral("Provider=Firebird;Data Source=k:/e.fdb;User ID=SYSDBA;Password=\"a;b\""));
    // A password that is not the mask is taken as typed. Nothing else is filled in from the stored
    // string: its Data Source and User ID do not come back.
    EXPECT_EQ(unmaskedConnectionString(QStringLiteral("Provider=Firebird;Password=nové"), stored),
              QStringLiteral("Provider=Firebird;Password=nové"));
}

TEST(ConnectionSettings, ConnectionStringsBothWays)
{
    using K = TConnectionSettings::TKind;
    struct Case {
        const char *text;
        K kind;
        const char *file, *host, *port, *database, *user, *password;
        const char *written; // empty: the text itself
    };
    // "srv/3051:/db/k.fdb" splits into host "srv", port "3051" and database "/db/k.fdb";
    // "srv:kvorix" has no port, and "/db/k.fdb" names no host at all. In "C:\db\k.fdb" the colon
    // belongs to the drive, so the whole text is the database. A server in Data Source with the
    // database in Initial Catalog is read too, but written back in the joined form.
    const Case cases[] = {
        {"Provider=SQLite;Data Source=/data/kvorix.db", K::SQLite, "/data/kvorix.db", "", "", "", "", "", ""},
        {"Provider=Firebird;Data Source=srv/3051:/db/k.fdb;User ID=SYSDBA;Password=x", K::Firebird, "", "srv", "3051",
         "/db/k.fdb", "SYSDBA", "x", ""},
        {"Provider=Firebird;Data Source=srv:kvorix;User ID=U;Password=\"p;q\"", K::Firebird, "", "srv", "", "kvorix",
         "U", "p;q", ""},
        {"Provider=Firebird;Data Source=/db/k.fdb;User ID=U;Password=p", K::Firebird, "", "", "", "/db/k.fdb", "U", "p", ""},
        {"Provider=Firebird;Data Source=C:\\db\\k.fdb;UID=U;PWD=p", K::Firebird, "", "", "", "C:\\db\\k.fdb", "U", "p",
         "Provider=Firebird;Data Source=C:\\db\\k.fdb;User ID=U;Password=p"},
        {"Provider=Firebird;Data Source=srv/3050;Initial Catalog=/db/k.fdb;User ID=U;Password=p", K::Firebird, "",
         "srv", "3050", "/db/k.fdb", "U", "p", "Provider=Firebird;Data Source=srv/3050:/db/k.fdb;User ID=U;Password=p"},
        {"Provider=SQLOLEDB.1;Data Source=srv;Initial Catalog=k", K::Other, "", "", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        // Adds the string under test to each failure message, since all the cases share the same
        // checks.
        SCOPED_TRACE(c.text);
        const TConnectionSettings s = TConnectionSettings::fromConnectionString(QString::fromUtf8(c.text));
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.file, QString::fromUtf8(c.file));
        EXPECT_EQ(s.host, QString::fromUtf8(c.host));
        EXPECT_EQ(s.port, QString::fromUtf8(c.port));
        EXPECT_EQ(s.database, QString::fromUtf8(c.database));
        EXPECT_EQ(s.user, QString::fromUtf8(c.user));
        EXPECT_EQ(s.password, QString::fromUtf8(c.password));
        // Writing uses one spelling, so UID and PWD come back as User ID and Password. A string of
        // kind Other fills none of the fields and still has to come back whole.
        EXPECT_EQ(s.toConnectionString(), QString::fromUtf8(*c.written ? c.written : c.text));
    }
    TConnectionSettings firebird;
    firebird.kind = K::Firebird;
    const std::pair<const char *, const char *> incomplete[] = {
        {"", "Není zadána databáze na serveru!"},
        {"70000", "Port serveru musí být číslo od 1 do 65535!"},
        {"x", "Port serveru musí být číslo od 1 do 65535!"},
    };
    for (const auto &[port, reason] : incomplete) {
        firebird.port = QString::fromLatin1(port);
        // Only the first case leaves the database empty, to get the message about it. The other
        // two name a database, so the port is the sole reason left: 70000 is above 65535 and "x"
        // is not a number.
        firebird.database = *port ? QStringLiteral("k.fdb") : QString();
        EXPECT_EQ(firebird.incompleteReason(), QString::fromUtf8(reason)) << port;
    }
    // Default settings are a SQLite connection without a file, so the file is what they lack.
    EXPECT_EQ(TConnectionSettings().incompleteReason(), QStringLiteral("Není zadán soubor databáze!"));
}

TEST(ConnectionSettings, ATestOpensTheDatabaseAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.db"));
    // SQLite by default creates a missing file when it opens one, so the test of a connection has
    // to refuse the path itself; the next check makes sure that no file was left behind.
    EXPECT_THROW(TConnectionSettings::testConnection(QStringLiteral("Provider=SQLite;Data Source=") + missing), TGException);
    EXPECT_FALSE(QFile::exists(missing));
    const QString garbage = dir.filePath(QStringLiteral("garbage.db"));
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes that do not begin with a SQLite header. SQLite reads the file only when it is
    // first needed, so a test that merely opened the connection could miss this.
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(TConnectionSettings::testConnection(QStringLiteral("Provider=SQLite;Data Source=") + garbage), TGException);

    // The rest needs a Firebird server, named by the environment; without one the test ends here,
    // after the SQLite checks.
    const QString host = qEnvironmentVariable("KVORIX_FB_HOST");
    if (host.isEmpty())
        return;
    // The server answers a wrong password with an error that does not repeat it.
    const QString source = QStringLiteral("%1/%2:/nowhere.fdb").arg(host, qEnvironmentVariable("KVORIX_FB_PORT"));
    // A try block and not EXPECT_THROW, because the message of the exception is examined. FAIL()
    // reports the case in which nothing was raised.
    try {
        TConnectionSettings::testConnection(QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=Zly1Pwd")
                                                .arg(source, qEnvironmentVariable("KVORIX_FB_USER")));
        FAIL();
    } catch (const TGException &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("Zly1Pwd")));
    }
}

// A selector on an otherwise empty list, with the user and the server replaced by fields: answer
// and serverFailure are set by a test beforehand, while questions, errors and opened collect what
// the selector did.
class DatabaseSelectorTest : public testing::Test {
protected:
    // The callbacks capture this, so selectors made in one test share the list and the records.
    // The empty third member is waitForServer; the work then runs directly.
    TDatabaseSelector selector(bool offer = true)
    {
        return TDatabaseSelector(list, offer,
                                 {[this](const QString &q) {
                                      questions << q;
                                      return answer;
                                  },
                                  [this](const QString &e) { errors << e; },
                                  {},
                                  [this](const QString &connectionString) {
                                      // Recorded before the failure is raised, so a refused
                                      // attempt is counted as well.
                                      opened << connectionString;
                                      if (!serverFailure.isEmpty())
                                          throw EDatabaseError(serverFailure);
                                  }});
    }
    QTemporaryDir dir;
    TGConfigurationContainer list;
    QStringList questions, errors;
    // The user declines unless a test says otherwise, so no file is created by accident.
    bool answer = false;
    // The server's database as the selector opens it: the strings tried, and
    // the failure it answers (none: it opens).
    QStringList opened;
    QString serverFailure;
};

TEST_F(DatabaseSelectorTest, RegistersAndRemovesDatabasesByName)
{
    TDatabaseSelector s = selector();
    // Constructing the selector is enough to create the list container; no database has been added
    // yet.
    EXPECT_GE(list.currentIndexOf(QStringLiteral("ListOfDatabases")), 0);
    EXPECT_TRUE(s.items().empty());
    for (const char *name : {"Alfa", "Beta", "Gama"})
        s.addDatabase(QString::fromLatin1(name));
    EXPECT_EQ(s.newNameError(QStringLiteral("beta")),
              QStringLiteral("Databáze s takovým názvem již v seznamu existuje, zadejte jiný název!"));
    // A name made only of blanks counts as empty.
    EXPECT_EQ(s.newNameError(QStringLiteral(" ")), QStringLiteral("Databáze nesmí mít prázdný název!"));
    // newNameError only answers the reason, while addDatabase raises it.
    EXPECT_THROW(s.addDatabase(QStringLiteral("GAMA")), TGException);
    // "Gama" was row 2 of Alfa, Beta, Gama. Row 2 no longer exists after the removal, so the
    // selection moves to row 1. Removing "Alfa" at row 0 then moves "Beta" up into row 0, which
    // stays selected.
    EXPECT_EQ(s.removeDatabase(QStringLiteral("Gama")), 1); // the new last
    EXPECT_EQ(s.removeDatabase(QStringLiteral("Alfa")), 0); // the new first
    EXPECT_EQ(s.removeDatabase(QStringLiteral("Beta")), -1);
    EXPECT_EQ(s.selectedIndex(), -1);
}

TEST_F(DatabaseSelectorTest, ConnectsOnlyWithParametersAndAnExistingOrNewFile)
{
    TDatabaseSelector s = selector();
    s.addDatabase(QStringLiteral("Firma"));
    // An entry without a connection string is refused with an error, and connect answers an empty
    // string.
    EXPECT_TRUE(s.connect(QStringLiteral("Firma")).isEmpty());
    EXPECT_EQ(errors, QStringList{QStringLiteral("K databázi : \"Firma\" se nelze připojit, nejsou nastaveny parametry "
                                                 "databáze!")});

    // The folders firmy/nova do not exist in the fresh temporary directory, so creating the
    // database later has to create them too.
    const QString file = dir.filePath(QStringLiteral("firmy/nova/firma.db"));
    const QString connectionString = QStringLiteral("Provider=SQLite;Data Source=") + file;
    answer = false;
    EXPECT_TRUE(s.setConnectionString(QStringLiteral("Firma"), connectionString)); // stored although declined
    // The same string a second time is no change, although the file is still missing.
    EXPECT_FALSE(s.setConnectionString(QStringLiteral("Firma"), connectionString));
    // For SQLite the path is also kept as an item of its own, next to the connection string.
    EXPECT_EQ(s.parameters(QStringLiteral("Firma")).getMDBDatabasePath(), file);
    // Connecting asks about the missing file again, is declined again, and therefore creates
    // nothing.
    EXPECT_TRUE(s.connect(QStringLiteral("Firma")).isEmpty());
    EXPECT_FALSE(QFile::exists(file));
    // The same entry now connects because the user agrees: the file is made, the string is
    // returned and the name becomes the selected database.
    answer = true;
    EXPECT_EQ(s.connect(QStringLiteral("Firma")), connectionString);
    EXPECT_TRUE(QFile::exists(file));
    // Only the last question is compared, since the declined attempts above were recorded too.
    EXPECT_EQ(questions.last(), QStringLiteral("Soubor databáze: \"%1\" neexistuje, má být vytvořen?").arg(file));
    EXPECT_EQ(list.currentGetString(QStringLiteral("selectedDatabase")), QStringLiteral("Firma"));
    EXPECT_EQ(s.selectedIndex(), 0);
    const std::vector<TDatabaseListItem> items = s.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].provider, QStringLiteral("SQLite"));
    EXPECT_EQ(items[0].dataSource, file);
    EXPECT_EQ(items[0].icon, QStringLiteral("SQLite"));

    // Without the offer a missing file is an error.
    TDatabaseSelector strict = selector(false);
    // This selector works on the same list as s, and its errors go to the same record. Storing the
    // string already checks the file, so the test looks at the last error, the one from connect.
    strict.addDatabase(QStringLiteral("Jiná"));
    strict.setConnectionString(QStringLiteral("Jiná"), QStringLiteral("Provider=SQLite;Data Source=/nikde/x.db"));
    EXPECT_TRUE(strict.connect(QStringLiteral("Jiná")).isEmpty());
    EXPECT_EQ(errors.last(), QStringLiteral("K databázi : \"Jiná\" se nelze připojit, Soubor databáze: \"/nikde/x.db\" "
                                            "neexistuje!"));
}

TEST_F(DatabaseSelectorTest, AnOlderPlainConnectionStringIsUsedUntilTheNextSetUp)
{
    TDatabaseSelector s = selector();
    s.addDatabase(QStringLiteral("Stará"));
    // Writes straight into the entry's container, because the selector itself stores only the
    // newer form.
    TGConfigurationContainer *entry = s.databases().currentFindElement(QStringLiteral("Stará"));
    entry->currentSetString(QStringLiteral("ConnectionString"),
                            QStringLiteral("Provider=Firebird;Data Source=srv:/k.fdb;User ID=U;Password=p"), true);
    // The icon and the data source have to be derived from the older item as well, before any
    // set-up has rewritten it.
    EXPECT_EQ(s.items()[0].icon, QStringLiteral("Firebird"));
    EXPECT_EQ(s.items()[0].dataSource, QStringLiteral("srv:/k.fdb"));
    // serverFailure is empty here, so the recording callback lets the server database open.
    EXPECT_EQ(s.connect(QStringLiteral("Stará")), QStringLiteral("Provider=Firebird;Data Source=srv:/k.fdb;User ID=U;Password=p"));
    // Setting the entry up writes "ConnectionStr". From then on the new path /j.fdb is read, not
    // the older /k.fdb.
    s.setConnectionString(QStringLiteral("Stará"), QStringLiteral("Provider=Firebird;Data Source=srv:/j.fdb;User ID=U;Password=p"));
    EXPECT_GE(entry->currentIndexOf(QStringLiteral("ConnectionStr")), 0);
    EXPECT_EQ(s.parameters(QStringLiteral("Stará")).getConnectionString(),
              QStringLiteral("Provider=Firebird;Data Source=srv:/j.fdb;User ID=U;Password=p"));
}

TEST_F(DatabaseSelectorTest, AServerDatabaseIsOpenedBeforeItIsChosenAndAMissingOneIsOfferedToBeMade)
{
    TDatabaseSelector s = selector();
    s.addDatabase(QStringLiteral("Server"));
    const QString connectionString = QStringLiteral("Provider=Firebird;Data Source=srv/3051:/data/nova.fdb;User ID=U;Password=p");
    s.setConnectionString(QStringLiteral("Server"), connectionString);
    // Each case gives the server's failure, whether the database is chosen, and the question and
    // error expected. A refused login is shown as an error and asks nothing. The third text, which
    // says that the file does not exist, leads to the offer to create the database, and declining
    // it shows no further error.
    const struct {
        const char *failure;
        bool chosen;
        const char *question, *error;
    } cases[] = {
        {"", true, "", ""},
        {"Server databáze nepřijal jméno uživatele nebo heslo.", false, "",
         "K databázi : \"Server\" se nelze připojit!\rServer databáze nepřijal jméno uživatele nebo heslo."},
        // The user does not want it made: nothing more.
        {"I/O error during \"open\" operation for file \"/data/nova.fdb\"\nError while trying to open file\n"
         "No such file or directory",
         false, "Databáze: \"srv/3051:/data/nova.fdb\" na serveru neexistuje, má být vytvořena?", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failure);
        questions.clear();
        errors.clear();
        opened.clear();
        // Resets the selection left by the previous case, so the check at the end shows whether
        // this connect set it.
        list.currentSetString(QStringLiteral("selectedDatabase"), QString(), true);
        serverFailure = QString::fromUtf8(c.failure);
        answer = false;
        EXPECT_EQ(s.connect(QStringLiteral("Server")), c.chosen ? connectionString : QString());
        // One attempt with the entry's own string; declining the creation must not cause a second
        // one.
        EXPECT_EQ(opened, QStringList{connectionString});
        // value(0) of an empty list is an empty string, so "" in the table means that nothing was
        // asked or reported.
        EXPECT_EQ(questions.value(0), QString::fromUtf8(c.question));
        EXPECT_EQ(errors.value(0), QString::fromUtf8(c.error));
        EXPECT_EQ(list.currentGetString(QStringLiteral("selectedDatabase")), c.chosen ? QStringLiteral("Server") : QString());
    }
}

// --- connected computers

class ComputerRosterTest : public DbFrameworkTest {};

TEST_P(ComputerRosterTest, ListsTheConnectionsMarksTheProgramsOwnAndEndsOthers)
{
    TGConfigurationContainer descriptions;
    TComputerDescriptions names(descriptions);
    names.add(QStringLiteral("PC-SKLAD"), QStringLiteral("Sklad"));
    const QString ownPid = QString::number(QCoreApplication::applicationPid());
    // The SQLite half works on rows it writes itself, so it can compare the complete list; it
    // returns before the Firebird half.
    if (!firebird()) {
        // Every copy of a program of the family keeps its row, of whichever application.
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_VAR_CONTEXT);
        // Two applications in one database: the list must contain the connections of both, not
        // just those of KVORIX.
        for (const char *application : {"KVORIX", "JINA"})
            conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values (?)"), {QString::fromLatin1(application)});
        // A row is named computer:process id. "KANCELAR" has no id, and "pc-sklad" differs from
        // "PC-SKLAD" only in case, yet must find the same description.
        const std::pair<const char *, const char *> rows[] = {
            {"KVORIX", "PC-SKLAD:31"}, {"JINA", "pc-sklad:32"}, {"KVORIX", "KANCELAR"}};
        for (const auto &[application, computer] : rows)
            conn->execute(QStringLiteral("insert into SYS_VAR_CONTEXT (applicationID, GContext, Name, Val) "
                                         "values (?, 'CONNECTION', ?, '1.1.2024')"),
                          {QString::fromLatin1(application), QString::fromLatin1(computer)});
        ConnectionRows::registerOwn(*conn, QStringLiteral("KVORIX"));
        const QString own = ConnectionRows::ownRowName();
        QList<TConnectedComputer> expected{{"KANCELAR", "", "", "KANCELAR", false},
                                           {"PC-SKLAD", "Sklad", "31", "PC-SKLAD:31", false},
                                           {"pc-sklad", "Sklad", "32", "pc-sklad:32", false},
                                           {ConnectionRows::parseName(own).computer, "", ownPid, own, true}};
        // The name of the computer running the test is not known beforehand, so the place of the
        // own row is found by sorting. "PC-SKLAD" and "pc-sklad" compare as equal; a stable sort
        // keeps 31 before 32.
        std::stable_sort(expected.begin(), expected.end(), [](const TConnectedComputer &a, const TConnectedComputer &b) {
            return a.computer.compare(b.computer, Qt::CaseInsensitive) < 0;
        });
        QList<TConnectedComputer> listed = ComputerRoster::list(*conn, descriptions);
        EXPECT_EQ(listed, expected);
        // A row left behind goes; the program's own stays.
        ComputerRoster::disconnect(*conn, expected.first());
        EXPECT_EQ(ComputerRoster::list(*conn, descriptions).size(), expected.size() - 1);
        // The program's own row must be refused, because ending it would remove the record of the
        // connection in use.
        for (const TConnectedComputer &c : expected)
            if (c.own)
                EXPECT_THROW(ComputerRoster::disconnect(*conn, c), TGException);
        // Four rows were expected at first; one has been disconnected and one is the program's
        // own, which leaves two others.
        EXPECT_EQ(ComputerRoster::others(*conn).size(), expected.size() - 2);
        return;
    }
    // The test's own attachments are this program's; another program's is not.
    auto second = newConnection();
    // A separate process is needed, because every connection opened by the test itself carries the
    // test's process id and counts as its own.
    const std::unique_ptr<QProcess> other = attachAnotherProgram();
    ASSERT_TRUE(other) << "isql-fb could not attach";
    const QString otherPid = QString::number(other->processId());
    QList<TConnectedComputer> computers = ComputerRoster::list(*conn, descriptions);
    int own = 0;
    const TConnectedComputer *foreign = nullptr;
    for (const TConnectedComputer &c : computers) {
        EXPECT_FALSE(c.computer.isEmpty());
        if (c.own) {
            ++own;
            EXPECT_EQ(c.pid, ownPid);
        } else if (c.pid == otherPid) {
            // Points into computers, which must stay unchanged until foreign has been used for the
            // last time.
            foreign = &c;
        }
    }
    // At least two, conn and second. The exact number is left open, since further attachments of
    // this process would count as well.
    EXPECT_GE(own, 2);
    ASSERT_NE(foreign, nullptr);
    EXPECT_EQ(ComputerRoster::others(*conn).size(), computers.size() - own);
    for (const TConnectedComputer &c : computers)
        if (c.own)
            EXPECT_THROW(ComputerRoster::disconnect(*conn, c), TGException);
    ComputerRoster::disconnect(*conn, *foreign);
    // A fresh list has to be exactly one shorter: the foreign attachment is gone and the program's
    // own are all still there.
    EXPECT_EQ(int(ComputerRoster::list(*conn, descriptions).size()), int(computers.size()) - 1);
    // Ending the attachment does not end the process, so it is killed and waited for here.
    other->kill();
    other->waitForFinished();
}

INSTANTIATE_TEST_SUITE_P(Db, ComputerRosterTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

TEST(ComputerRoster, TheConnectionIdIsANumberOrNothing)
{
    // Blanks around the number are accepted, but not inside it, as "5 6" below shows.
    EXPECT_EQ(ComputerRoster::parseProcessId(QStringLiteral(" 57 ")), 57);
    // The id becomes part of a statement's text, as in "kill 57", so whatever is not a plain
    // positive whole number has to raise, including 0, a sign, a fraction, hexadecimal and
    // trailing text.
    for (const char *bad : {"", "57; drop table Osoba", "-1", "0", "1.5", "0x10", "5 6"})
        EXPECT_THROW(ComputerRoster::parseProcessId(QString::fromLatin1(bad)), TGException) << bad;
    EXPECT_EQ(ComputerRoster::sqlServerKillStatement(57), QStringLiteral("kill 57"));
}

TEST(ComputerDescriptions, ADuplicateIsRefusedAndEveryChangeReported)
{
    TGConfigurationContainer container;
    TComputerDescriptions descriptions(container);
    EXPECT_FALSE(descriptions.changed());
    // The name is stored trimmed, as "PC1", which the item list further down confirms.
    descriptions.add(QStringLiteral(" PC1 "), QStringLiteral("Recepce"));
    try {
        // Trimmed and compared without regard to case, this is "PC1" again. The refusal quotes the
        // name as typed, with its two blanks.
        descriptions.add(QStringLiteral("  pc1"), QStringLiteral("jiný"));
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Mapování popisu pro počítač: \"  pc1\" již existuje!"));
    }
    // The refused call left the first description as it was and added nothing.
    EXPECT_EQ(descriptions.items(), (QList<QPair<QString, QString>>{{"PC1", "Recepce"}}));
    EXPECT_TRUE(descriptions.changed());
    // A second container with its own object, so that changed() can be true only because of the
    // removal. The item is put in directly, since add() would report a change itself.
    TGConfigurationContainer other;
    TComputerDescriptions removing(other);
    other.currentSetString(QStringLiteral("PC2"), QStringLiteral("x"), true);
    // Removing ignores case too: "pc2" deletes "PC2" and leaves the container empty.
    removing.remove(QStringLiteral("pc2"));
    EXPECT_TRUE(removing.changed());
    EXPECT_EQ(other.currentGetCountOfElements(), 0);
}

} // namespace
