// The database list in the user's own file: an older list moves out of the
// application configuration, and only the owner can read what is written.
#include "DatabaseListFile.h"
#include "GMessags.h"
#include "GStrUtil.h"
#include "TConnectionString.h"
#include "TQORAbstractDataModule.h"
#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool listed(const TGConfigurationContainer &list, const QString &name)
{
    const TGConfigurationContainer *databases = list.currentFindElement(QStringLiteral("ListOfDatabases"));
    return databases && databases->currentFindElement(name);
}

class DatabaseListFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldHome); }

    QTemporaryDir home;
    QByteArray m_oldHome;
};

TEST_F(DatabaseListFileTest, AnOlderListMovesIntoTheOwnersFile)
{
    EXPECT_EQ(DatabaseListFile::fileName(), home.path() + QStringLiteral("/kvorix/databases.ccf"));
    TGConfigurationContainer configuration;
    configuration.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Firma"), true)
        ->currentSetBinaryObject(QStringLiteral("ConnectionStr"), QByteArray("scrambled"), true);
    configuration.setContext(QString(), false);
    configuration.currentSetString(QStringLiteral("Other"), QStringLiteral("kept"), true);

    TGConfigurationContainer list;
    DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList"));
    EXPECT_EQ(configuration.currentIndexOf(QStringLiteral("DatabaseList")), -1);
    EXPECT_EQ(configuration.currentGetStringDefault(QStringLiteral("Other"), QString()), QStringLiteral("kept"));
    ASSERT_TRUE(listed(list, QStringLiteral("Firma")));

    DatabaseListFile::save(list);
    const QFileInfo file(DatabaseListFile::fileName());
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser
                                                                 | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Once the file exists it alone counts; a list left in a configuration stays there.
    TGConfigurationContainer later, again;
    later.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Jiná"), true);
    later.setContext(QString(), false);
    DatabaseListFile::load(again, later, QStringLiteral("DatabaseList"));
    EXPECT_TRUE(listed(again, QStringLiteral("Firma")));
    EXPECT_FALSE(listed(again, QStringLiteral("Jiná")));
}

TEST_F(DatabaseListFileTest, ADamagedFileIsKeptAsideAndNeverWrittenOver)
{
    QDir().mkpath(home.path() + QStringLiteral("/kvorix"));
    const QByteArray damaged("this is no container, but firms and passwords may be read from it");
    {
        QFile file(DatabaseListFile::fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    TGConfigurationContainer configuration, list;
    list.currentSetString(QStringLiteral("Old"), QStringLiteral("gone"), true);
    const DatabaseListFile::TLoadProblem problem = DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList"));
    EXPECT_TRUE(problem.damaged());
    EXPECT_EQ(list.currentGetCountOfElements(), 0);
    ASSERT_FALSE(problem.keptAs.isEmpty());
    EXPECT_TRUE(problem.keptAs.startsWith(DatabaseListFile::fileName() + QStringLiteral(".poskozeny-")));
    QFile kept(problem.keptAs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    // The next list written is a new file; the damaged one stays aside.
    list.setContext(QStringLiteral("\\ListOfDatabases\\Nová"), true);
    list.setContext(QString(), false);
    DatabaseListFile::save(list);
    TGConfigurationContainer again;
    EXPECT_FALSE(DatabaseListFile::load(again, configuration, QStringLiteral("DatabaseList")).damaged());
    EXPECT_TRUE(listed(again, QStringLiteral("Nová")));
    EXPECT_TRUE(QFileInfo::exists(problem.keptAs));
}

TEST_F(DatabaseListFileTest, TheDataModuleWarnsOfADamagedListAndWritesANewOneBesideIt)
{
    QDir().mkpath(home.path() + QStringLiteral("/kvorix"));
    {
        QFile file(DatabaseListFile::fileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("damaged");
    }
    QStringList shown;
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &r) -> std::optional<TMsgButton> {
        shown << r.text;
        return r.defaultButton;
    });
    TAbstractDataModule::getConfigurationContainer().currentClear();
    {
        TQORAbstractDataModule module;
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
    const QStringList aside = QDir(home.path() + QStringLiteral("/kvorix")).entryList({QStringLiteral("databases.ccf.poskozeny-*")});
    EXPECT_EQ(aside.size(), 1);
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

// The selector's first list starts with the database the program made at its
// first start; an entry the user removed stays removed.
TEST_F(DatabaseListFileTest, TheFirstListStartsWithTheProgramsDatabase)
{
    const QString file = home.path() + QStringLiteral("/data.db");
    QFile(file).open(QIODevice::WriteOnly);
    TAbstractDataModule::getConfigurationContainer().currentClear();
    QStringList shownNames, shownStrings;
    TDataModuleDialogs &dialogs = dataModuleDialogs();
    const auto previous = dialogs.databaseSelector;
    dialogs.databaseSelector = [&](TGConfigurationContainer &list, bool, bool) {
        shownNames.clear();
        shownStrings.clear();
        const TGConfigurationContainer *databases = list.currentFindElement(QStringLiteral("ListOfDatabases"));
        for (int i = 0; databases && i < databases->currentGetCountOfElements(); ++i) {
            shownNames << databases->currentGetNameOfElement(i);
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
        module.setMDBDatabasePath(file);
        module.showDatabaseSelector();
        EXPECT_TRUE(shownNames.isEmpty()) << shownNames.join(u',').toStdString();
    }
    dialogs.databaseSelector = previous;
    TAbstractDataModule::getConfigurationContainer().currentClear();
}

} // namespace
