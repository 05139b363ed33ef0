// The database list in the user's own file: an older list moves out of the
// application configuration, and only the owner can read what is written.
#include "DatabaseListFile.h"
#include "GMessags.h"
#include "GStrUtil.h"
#include "ProgramFolder.h"
#include "TConnectionString.h"
#include "TQORAbstractDataModule.h"
#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Looks directly below ListOfDatabases, searching from the element the container currently stands
// on, so the caller has to leave the list at its root. A list without that element counts as not
// holding the name.
bool listed(const TGConfigurationContainer &list, const QString &name)
{
    const TGConfigurationContainer *databases = list.currentFindElement(QStringLiteral("ListOfDatabases"));
    return databases && databases->currentFindElement(name);
}

// The program runs from a folder of the test's own (portable, so the list lies
// beside it); the user's configuration folder is the test's too.
class DatabaseListFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("XDG_CONFIG_HOME");
        // qgetenv gives an empty array for a variable that is unset as well as for one set to
        // nothing, so this flag is what tells TearDown whether to restore or to unset.
        m_hadHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
        setProgramFolder(home.path());
    }
    void TearDown() override
    {
        // The program folder and the environment belong to the whole process, while the temporary
        // folders go with the fixture object right after this. Both must stop pointing there
        // before the next test.
        setProgramFolder(QString());
        if (m_hadHome)
            qputenv("XDG_CONFIG_HOME", m_oldHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

    // gtest builds a new fixture for each test, so each one starts with two empty folders and
    // without a list file.
    QTemporaryDir home;
    QTemporaryDir configHome;
    QByteArray m_oldHome;
    bool m_hadHome = false;
};

TEST_F(DatabaseListFileTest, AnOlderListMovesIntoTheOwnersFile)
{
    EXPECT_EQ(DatabaseListFile::fileName(), home.path() + QStringLiteral("/databases.ccf"));
    TGConfigurationContainer configuration;
    // The path is made as it is walked, and the value goes into the element that setContext
    // returns, here the entry Firma.
    configuration.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Firma"), true)
        ->currentSetBinaryObject(QStringLiteral("ConnectionStr"), QByteArray("scrambled"), true);
    // Back to the root, so that Other is set beside DatabaseList and not inside the entry Firma.
    configuration.setContext(QString(), false);
    configuration.currentSetString(QStringLiteral("Other"), QStringLiteral("kept"), true);

    TGConfigurationContainer list;
    DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList"));
    // Index -1 means the element is gone: load takes the list out of the configuration, not just a
    // copy of it, and leaves the neighbouring Other alone.
    EXPECT_EQ(configuration.currentIndexOf(QStringLiteral("DatabaseList")), -1);
    EXPECT_EQ(configuration.currentGetStringDefault(QStringLiteral("Other"), QString()), QStringLiteral("kept"));
    ASSERT_TRUE(listed(list, QStringLiteral("Firma")));

    DatabaseListFile::save(list);
    const QFileInfo file(DatabaseListFile::fileName());
    // Qt reports the rights of the current user beside those of the owner. They are masked out, so
    // what is left must be exactly read and write for the owner; a single bit for group or others
    // fails the comparison.
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // Once the file exists it alone counts; a list left in a configuration stays there.
    TGConfigurationContainer later, again;
    // The file now holds Firma and this configuration holds Jiná, so the names found in the result
    // tell which of the two sources was read.
    later.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Jiná"), true);
    later.setContext(QString(), false);
    DatabaseListFile::load(again, later, QStringLiteral("DatabaseList"));
    EXPECT_TRUE(listed(again, QStringLiteral("Firma")));
    EXPECT_FALSE(listed(again, QStringLiteral("Jiná")));
}

// Follows a file that does not parse through load and the next save: load renames it and reports
// the new name in keptAs, after which the usual file name is free for a new list.
TEST_F(DatabaseListFileTest, ADamagedFileIsKeptAsideAndNeverWrittenOver)
{
    const QByteArray damaged("this is no container, but firms and passwords may be read from it");
    {
        // The inner block closes the file, which flushes the bytes to disk before load opens it.
        QFile file(DatabaseListFile::fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    TGConfigurationContainer configuration, list;
    // An element put in beforehand shows that a failed load empties the container as well, instead
    // of leaving old entries that a later save would write out.
    list.currentSetString(QStringLiteral("Old"), QStringLiteral("gone"), true);
    const DatabaseListFile::TLoadProblem problem = DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList"));
    EXPECT_TRUE(problem.damaged());
    EXPECT_EQ(list.currentGetCountOfElements(), 0);
    ASSERT_FALSE(problem.keptAs.isEmpty());
    // Only the beginning of the name is checked; what follows the dash is left open.
    EXPECT_TRUE(problem.keptAs.startsWith(DatabaseListFile::fileName() + QStringLiteral(".poskozeny-")));
    QFile kept(problem.keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // The next list written is a new file; the damaged one stays aside.
    list.setContext(QStringLiteral("\\ListOfDatabases\\Nová"), true);
    list.setContext(QString(), false);
    DatabaseListFile::save(list);
    TGConfigurationContainer again;
    // The configuration passed in is empty, so Nová can only come from the newly written file, and
    // the missing problem shows that this file parses.
    EXPECT_FALSE(DatabaseListFile::load(again, configuration, QStringLiteral("DatabaseList")).damaged());
    EXPECT_TRUE(listed(again, QStringLiteral("Nová")));
    EXPECT_TRUE(QFileInfo::exists(problem.keptAs));
}

TEST_F(DatabaseListFileTest, TheDataModuleWarnsOfADamagedListAndWritesANewOneBesideIt)
{
    {
        QFile file(DatabaseListFile::fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("damaged");
    }
    QStringList shown;
    // Collects the texts and answers with the default button, so the test waits for no one. The
    // lambda holds a reference to the local list, which is why the previous handler is put back
    // before the test ends.
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &r) -> std::optional<TMsgButton> {
        shown << r.text;
        return r.defaultButton;
    });
    // This container is static and shared by the modules of the process; emptied, it cannot hand
    // the new module a list left by an earlier test.
    TAbstractDataModule::getConfigurationContainer().currentClear();
    {
        TQORAbstractDataModule module;
        // Even after a damaged file the module offers a ListOfDatabases element, only an empty
        // one, so it can be used here without a null check.
        EXPECT_EQ(module.databaseList().currentFindElement(QStringLiteral("ListOfDatabases"))->currentGetCountOfElements(), 0);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("Seznam databází"))) << shown[0].toStdString();
        EXPECT_TRUE(shown[0].contains(QStringLiteral("byl uschován"))) << shown[0].toStdString();
        module.setSelectedDatabaseName(QStringLiteral("Nová"));
        EXPECT_TRUE(module.saveDatabaseList());
    }
    setMessageHandler(previous);
    TGConfigurationContainer configuration, list;
    EXPECT_FALSE(DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList")).damaged());
    EXPECT_EQ(list.currentGetStringDefault(QStringLiteral("selectedDatabase"), QString()), QStringLiteral("Nová"));
    // The pattern does not match databases.ccf itself. One hit means that saving the new list set
    // nothing further aside.
    const QStringList aside = QDir(home.path()).entryList({QStringLiteral("databases.ccf.poskozeny-*")});
    EXPECT_EQ(aside.size(), 1);
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

// Installed, the list stays where the user's configuration is, in a folder
// closed to others; portable, it lies beside the program, whose folder is left
// as its owner made it.
TEST_F(DatabaseListFileTest, TheListLiesBesideTheUsersConfiguration)
{
    TGConfigurationContainer list;
    list.setContext(QStringLiteral("\\ListOfDatabases\\Firma"), true);
    list.setContext(QString(), false);
    // Tests the read and write bits of group and others; execute bits do not count. A new
    // QFileInfo is made on each call, so no permissions remembered from before the save are
    // compared.
    const auto closedToOthers = [](const QString &path) {
        return (QFileInfo(path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                 | QFileDevice::WriteGroup | QFileDevice::WriteOther))
            == QFileDevice::Permissions();
    };

    // QTemporaryDir makes its folder for the owner alone. It is opened to others first, as
    // otherwise the later check that save leaves the folder's rights unchanged could not be made.
    ASSERT_TRUE(QFile::setPermissions(home.path(), QFileInfo(home.path()).permissions() | QFileDevice::ReadOther
                                                       | QFileDevice::ExeOther));
    DatabaseListFile::save(list);
    EXPECT_TRUE(QFileInfo::exists(home.path() + QStringLiteral("/databases.ccf")));
    EXPECT_TRUE(closedToOthers(home.path() + QStringLiteral("/databases.ccf")));
    EXPECT_TRUE(QFileInfo(home.path()).permissions() & QFileDevice::ReadOther) << "the program's folder stays open";

    QTemporaryDir prefix;
    // With share/kvorix beside bin, the folder set below counts as an installed program, and the
    // file name moves from the program's folder to the configuration home.
    for (const char *folder : {"usr/bin", "usr/share/kvorix"})
        ASSERT_TRUE(QDir().mkpath(prefix.filePath(QLatin1String(folder))));
    setProgramFolder(prefix.filePath(QStringLiteral("usr/bin")));
    const QString installed = configHome.path() + QStringLiteral("/kvorix/databases.ccf");
    EXPECT_EQ(DatabaseListFile::fileName(), installed);
    // The test makes no kvorix folder in the configuration home, so both the folder and its narrow
    // rights checked below come from the program.
    DatabaseListFile::save(list);
    EXPECT_TRUE(closedToOthers(installed));
    EXPECT_EQ(QFileInfo(QFileInfo(installed).absolutePath()).permissions()
                  & (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
}

// Two copies of the program run from their folders: each has its own list
// and its own chosen database, and neither touches the installed program's.
TEST_F(DatabaseListFileTest, TwoPortableCopiesKeepTheirOwnListAndChoice)
{
    QTemporaryDir first, second;
    TAbstractDataModule::getConfigurationContainer().currentClear();
    // Plays one run of the program from the given folder. The names and the choice are noted
    // before the firm is added, so the result, such as "Výroba|Výroba", tells what the run found
    // at its start and not what it saved. An empty firm makes the run read only.
    const auto use = [](const QString &folder, const QString &firm) {
        setProgramFolder(folder);
        TQORAbstractDataModule module;
        const TGConfigurationContainer *databases =
            module.databaseList().currentFindElement(QStringLiteral("ListOfDatabases"));
        QStringList found;
        for (int i = 0; databases && i < databases->currentGetCountOfElements(); ++i)
            found << databases->currentGetNameOfElement(i);
        const QString chosen = module.getSelectedDatabase();
        if (!firm.isEmpty()) {
            // The pointer taken above is to a const container and serves for reading; the entry is
            // added through a fresh lookup.
            module.databaseList().currentFindElement(QStringLiteral("ListOfDatabases"))->currentChildContainer(firm, true);
            module.setSelectedDatabaseName(firm);
            EXPECT_TRUE(module.saveDatabaseList());
        }
        return found.join(u',') + u'|' + chosen;
    };
    EXPECT_EQ(use(first.path(), QStringLiteral("Výroba")), QStringLiteral("|"));
    // The shared configuration is not emptied between the runs, so a list or a choice kept there
    // would turn up here as the first copy's.
    EXPECT_EQ(use(second.path(), QStringLiteral("Sklad")), QStringLiteral("|")) << "the first copy's list is its own";
    EXPECT_EQ(use(first.path(), {}), QStringLiteral("Výroba|Výroba"));
    EXPECT_EQ(use(second.path(), {}), QStringLiteral("Sklad|Sklad"));
    EXPECT_TRUE(QDir(configHome.path()).isEmpty()) << "the user's own list is not touched";
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

// The selector's first list starts with the database the program made at its
// first start; an entry the user removed stays removed.
TEST_F(DatabaseListFileTest, TheFirstListStartsWithTheProgramsDatabase)
{
    const QString file = home.path() + QStringLiteral("/data.db");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);
    TAbstractDataModule::getConfigurationContainer().currentClear();
    QStringList shownNames, shownStrings;
    TDataModuleDialogs &dialogs = dataModuleDialogs();
    const auto previous = dialogs.databaseSelector;
    // Stands in for the selector dialog: it notes the names and data sources it is given and
    // leaves the list unchanged. Clearing first makes the notes those of the latest opening only.
    dialogs.databaseSelector = [&](TGConfigurationContainer &list, bool, bool) {
        shownNames.clear();
        shownStrings.clear();
        const TGConfigurationContainer *databases = list.currentFindElement(QStringLiteral("ListOfDatabases"));
        for (int i = 0; databases && i < databases->currentGetCountOfElements(); ++i) {
            shownNames << databases->currentGetNameOfElement(i);
            // The list keeps the connection string scrambled in a binary value, so it is
            // unscrambled and parsed before its data source can be compared with the path.
            shownStrings << TConnectionString(UnscrambleStr(databases->currentGetElement(i)->currentGetBinaryObject(
                                                  QStringLiteral("ConnectionStr"))))
                                .value(QStringLiteral("Data Source"));
        }
        return false;
    };
    {
        TQORAbstractDataModule module;
        module.setMDBDatabasePath(file);
        module.showDatabaseSelector();
        EXPECT_EQ(shownNames, QStringList{QStringLiteral("Výchozí databáze")});
        EXPECT_EQ(shownStrings, QStringList{file});
        // Removed by the user, it does not come back.
        module.databaseList()
            .currentFindElement(QStringLiteral("ListOfDatabases"))
            ->currentDeleteItem(QStringLiteral("Výchozí databáze"));
        EXPECT_TRUE(module.saveDatabaseList());
    }
    {
        TQORAbstractDataModule module;
        // The path is the same as in the first run; only the saved list, now without the entry,
        // makes the difference.
        module.setMDBDatabasePath(file);
        module.showDatabaseSelector();
        // The names noted in the first run are still there until the selector opens again, so an
        // empty list also proves that it was opened.
        EXPECT_TRUE(shownNames.isEmpty()) << shownNames.join(u',').toStdString();
    }
    // The replacement refers to local variables of this test and must not outlive them.
    dialogs.databaseSelector = previous;
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

} // namespace
