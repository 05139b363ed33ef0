// The main window's host over the program's data module, on SQLite and
// Firebird: the descriptions of connected computers (a missing variable is an
// empty set, a stored one comes back), the user lists in stored order, the
// backup-at-closing setting and whether the database list is in use.

#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDBAppHost.h"
#include "TGConfigurationContainer.h"
#include "TQORAbstractDataModule.h"
#include "TUserBrowserDefinition.h"

#include "DbTestDatabase.h"
#include "ProgramFolder.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with its own SYS_DDEF and SYS_BVAR tables, a cleared configuration container
// and a new data module, which SetUp publishes through the global pointers AbstractDataModule and
// QORAbstractDataModule. The test then changes state through the module, its connection or the
// shared configuration and asks the TDBAppHost singleton what it sees. The configuration, the
// program folder and the two pointers outlive a single test, so TearDown resets them.
class DataModuleAppHost : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before conn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The program runs from the test's folder, its database list beside it.
        setProgramFolder(dir.path());
        createSystemTable(SystemTableNames::SYS_DDEF);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        createSystemTable(SystemTableNames::SYS_BVAR);
        TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
        // The container is reached through a static call and may still hold settings from an
        // earlier test; the first backupOnClose check needs it without them.
        TAbstractDataModule::getConfigurationContainer().currentClear();
        module = std::make_unique<TQORAbstractDataModule>();
        // The module opens a connection of its own from the fixture's connectionString and does
        // not borrow conn.
        module->connection().setConnectionString(connectionString);
        module->connection().open();
        AbstractDataModule = module.get();
        QORAbstractDataModule = module.get();
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped or failed SetUp, when no module was made.
        if (module)
            module->connection().close();
        // The global pointers own nothing, so they are cleared before the module they point to is
        // destroyed.
        AbstractDataModule = nullptr;
        QORAbstractDataModule = nullptr;
        module.reset();
        TAbstractDataModule::getConfigurationContainer().currentClear();
        setProgramFolder(QString());
        DbFrameworkTest::TearDown();
    }

    std::unique_ptr<TQORAbstractDataModule> module;
};

TEST_P(DataModuleAppHost, AnswersFromTheDataModule)
{
    TDBAppHost *host = TDBAppHost::instance();
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->connected());
    EXPECT_TRUE(host->productFamily());

    auto descriptions = TGConfigurationContainer::Create();
    host->loadComputerDescriptions(*descriptions);
    EXPECT_EQ(descriptions->currentGetCountOfElements(), 0);
    descriptions->currentSetString(QStringLiteral("PC1"), QStringLiteral("Kancelář"), true);
    host->storeComputerDescriptions(*descriptions);
    // A second, empty container is used for reading back, so the value can only come from the
    // database.
    auto loaded = TGConfigurationContainer::Create();
    host->loadComputerDescriptions(*loaded);
    EXPECT_EQ(loaded->currentGetStringDefault(QStringLiteral("PC1"), QString()), QStringLiteral("Kancelář"));

    auto lists = TGConfigurationContainer::Create();
    lists->setIsUnSortedContainer(true); // the lists keep the order they were defined in
    // Sorted by code, Absence would come first; with Smeny defined first, the comparison below
    // fails if the order is lost.
    for (const auto &[code, caption] : {std::pair{"Smeny", "Směny"}, std::pair{"Absence", "Nepřítomnost"}}) {
        auto list = TGConfigurationContainer::Create();
        TUserBrowserDefinition::SetCaption(list.get(), QString::fromUtf8(caption));
        lists->currentAddItem(QString::fromUtf8(code), std::move(list));
    }
    TUserBrowserDefinition::StoreDefinitions(&module->connection(), QStringLiteral("KVORIX"), *lists);
    const QList<std::pair<QString, QString>> expected{{QStringLiteral("Smeny"), QStringLiteral("Směny")},
                                                      {QStringLiteral("Absence"), QStringLiteral("Nepřítomnost")}};
    EXPECT_EQ(host->userLists(), expected);

    TGConfigurationContainer &config = TAbstractDataModule::getConfigurationContainer();
    EXPECT_FALSE(host->backupOnClose());
    config.setContext(QStringLiteral("\\BackupSetting"), true)
        ->currentSetBoolean(QStringLiteral("backupFormOnCloseApplication"), true, true);
    // The configuration is shared by the whole process, so the context chosen for the write is set
    // anew before the host is asked.
    config.setContext(QString(), false);
    EXPECT_TRUE(host->backupOnClose());

    EXPECT_FALSE(host->databaseListInUse());
    TGConfigurationContainer *databases =
        module->databaseList().currentFindElement(QStringLiteral("ListOfDatabases"));
    ASSERT_TRUE(databases);
    // One entry in ListOfDatabases is enough to turn the answer from false to true.
    databases->currentAddItem(QStringLiteral("Firma A"), TGConfigurationContainer::Create());
    EXPECT_TRUE(host->databaseListInUse());
}

INSTANTIATE_TEST_SUITE_P(Db, DataModuleAppHost, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
