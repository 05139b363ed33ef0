// The start of the program through the family data module, headless: the
// first start, a second start, an older stored definition, /NCD, newer
// shipped reports, and the security types with the switches of the login.
#include "DataModuleFixture.h"
#include "QtPrinters.h"
#include "PasswordHash.h"
#include "ProgramFolder.h"
#include "PublicVariables.h"
#include "RestructuringFixture.h"
#include "ScopedFullDisk.h"
#include "SystemErrorText.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

using Answer = std::optional<std::pair<QString, QString>>;

// The stamp of the shipped files as SetUp writes them. The version check compares such stamps, so
// a file saved with the later one below counts as newer than a database made from these.
const TDateTime kFirst = EncodeDate(2025, 1, 10);
const TDateTime kSecondStamp = EncodeDate(2025, 6, 1);

// Shipped reports: one script under its version stamp.
void saveReports(TDateTime stamp)
{
    TGConfigurationContainer rdf;
    rdf.currentSetString(QStringLiteral("ApplicationID"), QStringLiteral("KVORIX"), true);
    rdf.currentSetString(QStringLiteral("ApplicationTitle"), QStringLiteral("Kvorix"), true);
    rdf.currentSetDateTime(QStringLiteral("VersionTimeStamp"), stamp, true);
    rdf.setContext(QStringLiteral("ReportManagerStructure"), true);
    rdf.setContext(QStringLiteral("FormReports"), true);
    // One path creates the three levels down to the script. This is the single script that the
    // tests later count in SYS_SCR.
    TGConfigurationContainer *script = rdf.setContext(QStringLiteral("Scripts\\Import\\Nacti"), true);
    script->currentSetString(QStringLiteral("Comment"), QStringLiteral("Načte osoby"), true);
    script->currentSetString(QStringLiteral("Source"), QStringLiteral("begin end."), true);
    // The calls above moved the current context, so it goes back to the root before the container
    // is saved.
    rdf.setContext(QString(), false);
    rdf.saveToFile(programSiblingFile(QStringLiteral(".rdf")));
}

// Puts the shipped definition and reports beside the program for each test and records what the
// start shows. A test either lets the start create the database or calls prepareDatabase, then
// runs startModule and looks at the questions, the errors and the stored stamp.
class StartupTest : public DataModuleTest {
protected:
    // The tables are left to the program's own restructuring, which is part of what is tested.
    bool prepareTables() const override { return false; }
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Both files get the same stamp, so a database made from them is up to date until a test
        // saves a newer file.
        smallDefinition(kFirst).save(programSiblingFile(QStringLiteral(".sdf")));
        saveReports(kFirst);
        // Keeps the caption alone, which is enough to tell whether a list was shown.
        dataModuleDialogs().stringListViewer = [this](const QString &caption, const QStringList &) {
            shownLists << caption;
        };
    }
    void TearDown() override
    {
        // The dialog hooks live longer than the fixture, and the functions put there capture it or
        // locals of a test. They are emptied here so that no later call reaches a destroyed
        // object.
        dataModuleDialogs().stringListViewer = nullptr;
        dataModuleDialogs().databaseFile = nullptr;
        DataModuleTest::TearDown();
    }
    // The test database made by the program's restructuring from the shipped files.
    void prepareDatabase()
    {
        // The structure comes first, because the reports and scripts are stored in tables that it
        // creates.
        TDBStructure made(conn.get(), QStringLiteral("KVORIX"));
        made.restructureDatabase(conn.get(), QStringLiteral("SPRÁVCE"), 1, true, true, false);
        made.restoreReportsAndScripts(conn.get(), QStringLiteral("SPRÁVCE"), false);
        useTestDatabase();
        // The program is the only one connected (Firebird changes no table
        // another attachment holds); the test's connection opens again when used.
        conn->close();
    }
    // Reads the stamp through a structure object of its own, so the answer comes from the database
    // and not from what a module keeps in memory.
    TDateTime storedVersion(TConnection &connection)
    {
        TDBStructure stored(&connection, QStringLiteral("KVORIX"));
        stored.loadFromDatabase();
        return stored.databaseVersionTimeStamp();
    }
    // The questions asked, by their first words.
    QStringList asked() const
    {
        QStringList out;
        // Sections 0 to 2 between spaces are the first three words: "one two three four" gives
        // "one two three". The expected texts in the tests have this length.
        for (const QString &q : questions)
            out << q.section(QLatin1Char(' '), 0, 2);
        return out;
    }
    // Empties what was recorded, but not the queues of prepared answers; a test assigns those
    // itself before the next start.
    void clearScript()
    {
        questions.clear();
        errors.clear();
        shownLists.clear();
        namesShownInDialog.clear();
        passwordPrompts = 0;
    }

    QStringList shownLists;
};

TEST_P(StartupTest, FirstStartCreatesTheDatabaseAndTheSecondAsksNothing)
{
    if (firebird())
        GTEST_SKIP() << "only a database file is made at the first start";
    const QString database = programDir.filePath(QStringLiteral("data.db"));

    startModule();
    EXPECT_FALSE(started.terminate);
    // No answer is queued here, and the start still goes on and makes the file after this single
    // question.
    EXPECT_EQ(asked(), QStringList{QStringLiteral("Toto je první")});
    ASSERT_TRUE(QFileInfo(database).isFile());
    ASSERT_TRUE(module->connection().connected());
    EXPECT_EQ(module->security()->userName(), QStringLiteral("¤")) << "no security on a new database";
    EXPECT_TRUE(module->security()->admin());
    EXPECT_EQ(storedVersion(module->connection()), kFirst);
    // Sets a column to itself, so nothing changes, and the number of rows touched serves as the
    // count of scripts.
    EXPECT_EQ(module->connection().execute(QStringLiteral("update SYS_SCR set GModified = GModified")), 1)
        << "the shipped script was restored";
    EXPECT_TRUE(QFileInfo(TAbstractDataModule::applicationCCFFileName()).isFile());

    // A second start of the program finds the database and asks nothing.
    module.reset();
    // The configuration is static and outlives the module. It is cleared and read back from the
    // file, so the second start knows the database only from what the first one saved.
    TAbstractDataModule::getConfigurationContainer().currentClear();
    ASSERT_TRUE(TAbstractDataModule::loadApplicationCCF());
    clearScript();
    startModule();
    EXPECT_FALSE(started.terminate);
    EXPECT_TRUE(module->connection().connected());
    EXPECT_EQ(module->getMDBDatabasePath(), database);
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_P(StartupTest, FirstStartChoices)
{
    if (firebird())
        GTEST_SKIP() << "only a database file is made at the first start";
    // Another file chosen, then the choice cancelled: the program ends.
    questionAnswers = {false};
    // An empty optional stands for a cancelled file choice.
    dataModuleDialogs().databaseFile = [](const QString &, bool) { return std::optional<QString>(); };
    startModule();
    EXPECT_TRUE(started.terminate);
    EXPECT_FALSE(QFileInfo::exists(programDir.filePath(QStringLiteral("data.db"))));

    // An existing file chosen and not made anew: only its path is kept and it is opened.
    prepareDatabase();
    // With the configuration empty the program takes this for a first start again, although a
    // database file now exists.
    TAbstractDataModule::getConfigurationContainer().currentClear();
    clearScript();
    const QString existing = dir.filePath(QStringLiteral("data.db"));
    dataModuleDialogs().databaseFile = [&](const QString &, bool) { return std::optional<QString>(existing); };
    // The first refusal turns down the offered place and leads to the file choice, the second
    // turns down making the chosen file anew.
    questionAnswers = {false, false};
    startModule();
    EXPECT_FALSE(started.terminate);
    EXPECT_EQ(asked(), (QStringList{QStringLiteral("Toto je první"), QStringLiteral("Byla zvolena již")}));
    EXPECT_EQ(module->getMDBDatabasePath(), existing);
    EXPECT_TRUE(module->connection().connected());

    // /NCD: neither the first start nor the version check.
    module.reset();
    TAbstractDataModule::getConfigurationContainer().currentClear();
    clearScript();
    // Written with a dash and in small letters here and as /NCD in the next test; both spellings
    // have to work. With no configured database and no first start there is nothing to connect to.
    startModule({QStringLiteral("-ncd")});
    EXPECT_FALSE(started.terminate);
    EXPECT_FALSE(module->connection().connected());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_P(StartupTest, VersionCheckOffersTheUpgradeAndTheShippedReports)
{
    // One row sets which shipped files are newer and how the questions are answered, in order; the
    // members from asked on are the expected outcome.
    struct Case {
        const char *label;
        bool newerDefinition;
        bool newerReports;
        QStringList arguments;
        std::deque<bool> answers;
        QStringList asked;
        TDateTime versionAfter;
        bool reportsRestored;
        bool changeListShown;
    };
    const QString upgrade = QStringLiteral("Verze struktury akt.");
    const QString reports = QStringLiteral("Verze definice sestav");
    // Upgrade and reports depend on each other. Refusing the upgrade ends the check, so newer
    // reports are not offered; accepting it restores them without a second question. The reports
    // are asked about separately when the definition is not newer.
    const Case cases[] = {
        {"equal stamps", false, false, {}, {}, {}, kFirst, false, false},
        {"upgrade refused, reports not asked", true, true, {}, {false}, {upgrade}, kFirst, false, false},
        {"upgrade accepted, reports restored", true, true, {}, {true}, {upgrade}, kSecondStamp, true, true},
        {"/NCD", true, true, {QStringLiteral("/NCD")}, {}, {}, kFirst, false, false},
        {"newer reports only, accepted", false, true, {}, {true}, {reports}, kFirst, true, false},
        {"newer reports only, refused", false, true, {}, {false}, {reports}, kFirst, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case on a database of its own.
        TearDown();
        // The file is removed between TearDown and SetUp, while the fixture holds no connection to
        // it. Calling the two by hand keeps them paired: the framework's own TearDown closes the
        // last SetUp.
        QFile::remove(dir.filePath(QStringLiteral("data.db")));
        SetUp();
        prepareDatabase();
        clearScript();
        // prepareDatabase has already stored the script. Without this delete the count below would
        // be 1 even if the start restored nothing.
        conn->execute(QStringLiteral("delete from SYS_SCR"));
        // The newer files are written after the database was made, so the database keeps the older
        // stamp. SetUp puts the first versions back for the next case.
        if (c.newerDefinition)
            smallDefinitionV2(kSecondStamp).save(programSiblingFile(QStringLiteral(".sdf")));
        if (c.newerReports)
            saveReports(kSecondStamp);
        // Written in every case, so an unshown list is due to the decision at the start and not to
        // a missing file.
        QFile changes(programSiblingFile(QStringLiteral(".VER")));
        ASSERT_TRUE(changes.open(QIODevice::WriteOnly));
        changes.write("1.1: nový sloupec\n");
        changes.close();
        questionAnswers = c.answers;
        startModule(c.arguments);
        EXPECT_FALSE(started.terminate);
        EXPECT_TRUE(module->connection().connected());
        EXPECT_EQ(asked(), c.asked);
        // The module goes before the test's own connection reads the outcome, so that the two are
        // not attached together.
        module.reset();
        EXPECT_EQ(storedVersion(*conn), c.versionAfter);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_SCR")).toInt(), c.reportsRestored ? 1 : 0);
        EXPECT_EQ(shownLists.size(), c.changeListShown ? 1 : 0);
    }
}

// An upgrade at the start on a disk that cannot hold the compaction's copy:
// the message says why in the system's words, not SQLite's "disk I/O error".
// (No file may grow past a size here, as on a full disk; a disk that is
// really full is named by the words of ENOSPC in the same place.)
TEST_P(StartupTest, AnUpgradeTheDiskCannotHoldSaysWhy)
{
    if (firebird())
        GTEST_SKIP() << "the compaction is that of a database file";
    prepareDatabase();
    smallDefinitionV2(kSecondStamp).save(programSiblingFile(QStringLiteral(".sdf")));
    clearScript();
    questionAnswers = {true};
    {
        // Half the size of the database is too little for a copy of it: with a file of 100 KB no
        // file may grow past 50 KB. The limit ends with the block, before the stored stamp is
        // read.
        const ScopedFullDisk full(QFileInfo(dir.filePath(QStringLiteral("data.db"))).size() / 2);
        startModule();
    }
    module.reset();
    ASSERT_EQ(errors.size(), 1) << errors.join(u'\n').toStdString();
    // Exceeding a limit on file size is reported as EFBIG, so its words are expected. The text
    // goes through PrepareMsgText to have the form in which the message is shown.
    EXPECT_EQ(errors.first(), PrepareMsgText(QStringLiteral("Při komprimaci a opravě databáze nastala chyba!\r") +
                                             systemErrorInWords(EFBIG)))
        << errors.first().toStdString();
    EXPECT_EQ(storedVersion(*conn), kFirst) << "nothing was changed";
}

TEST_P(StartupTest, SecurityTypesAndSwitchesAtTheStart)
{
    prepareDatabase();
    // The passwords are stored as hashes, one for the named user and one for the user ¤. The
    // connection closed in prepareDatabase opens again with this call.
    conn->execute(QStringLiteral("update SYS_USR set Passwd = ? where UserName = 'SPRÁVCE'"),
                  {PasswordHash::hash(QStringLiteral("Tajne"))});
    conn->execute(QStringLiteral("update SYS_USR set Passwd = ? where UserName = ?"),
                  {PasswordHash::hash(QStringLiteral("Jedno")), QStringLiteral("¤")});
    // dialog holds the answers to the login with name and password, passwords those to the prompt
    // for a password alone. An empty optional means cancelled in both.
    struct Case {
        const char *label;
        const char *type;
        QStringList arguments;
        std::deque<Answer> dialog;
        std::deque<std::optional<QString>> passwords;
        std::deque<bool> answers;
        bool runs;
        const char *user;
    };
    // Type 1 asks for a password only and runs as ¤, type 2 wants a name as well. The name is
    // found in any case of letters, as "správce" and "Správce" show, while "tajne" is refused for
    // "Tajne". After a wrong password the queued true lets the user try again.
    const Case cases[] = {
        {"type 1, /P: right", "1", {QStringLiteral("/P:Jedno")}, {}, {}, {}, true, "¤"},
        {"type 1, /P: wrong, then cancelled", "1", {QStringLiteral("/P:x")}, {}, {std::nullopt}, {true}, false, ""},
        {"type 2, /U: and /P:", "2", {QStringLiteral("/U:správce"), QStringLiteral("-P:Tajne")}, {}, {}, {}, true,
         "SPRÁVCE"},
        {"type 2, wrong password, then right", "2", {},
         {std::make_pair(QStringLiteral("Správce"), QStringLiteral("tajne")),
          std::make_pair(QStringLiteral("Správce"), QStringLiteral("Tajne"))},
         {}, {true}, true, "SPRÁVCE"},
        {"type 2, cancelled", "2", {}, {std::nullopt}, {}, {}, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The type is stored before the start that is to read it. The cases share one database,
        // since this variable is all that the loop itself changes there.
        SetPublicVarValue(conn.get(), QStringLiteral("KVORIX"), QStringLiteral("SecurityType"), QString::fromUtf8(c.type),
                          QString());
        clearScript();
        dialogAnswers = c.dialog;
        passwordAnswers = c.passwords;
        questionAnswers = c.answers;
        startModule(c.arguments);
        EXPECT_EQ(started.terminate, !c.runs);
        if (c.runs)
            EXPECT_EQ(module->security()->userName(), QString::fromUtf8(c.user));
        module.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, StartupTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
