// Two users, each on a connection of their own, store what their report
// managers read earlier: a favourite, the window's settings and a category's
// settings. The second store of a row read before the first was stored is
// refused in the system's words and the first stands; a row the other deleted
// is not made again, nor is one made twice.

#include "FavouriteLists.h"
#include "ReportManagerSettings.h"
#include "ReportManagerTestSupport.h"
#include "TDataSet.h"
#include "TField.h"
#include "UserSettingsStores.h"

namespace {

QString messageOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const TGException &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

class ConcurrentStoresDb : public ReportManagerDbTest {
protected:
    void SetUp() override
    {
        ReportManagerDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        other = newConnection();
        category = addCategory(QStringLiteral("Osoby"));
        report = addReport(category, QStringLiteral("Přehled"));
        TFavouriteLists(0).insertRow(QStringLiteral("Měsíční"));
    }
    void TearDown() override
    {
        session.db = conn.get();
        other.reset();
        ReportManagerDbTest::TearDown();
    }
    // What follows runs as the first user (on conn) or the second (on other).
    void asFirst() { session.db = conn.get(); }
    void asSecond() { session.db = other.get(); }

    // The favourite as a manager opened now reads it.
    std::unique_ptr<TFavouriteReport> readFavourite(const QString &name)
    {
        auto ds = std::make_unique<TDataSet>(session.db);
        ds->setSQL(QStringLiteral("select * from SYS_RMFR where FavouriteReportName = :n"));
        ds->parameters()[0].setValue(name);
        ds->open();
        return ds->isEmpty() ? nullptr : TFavouriteReport::LoadFromDataSetRecord(report, *ds);
    }
    // The favourite as stored, read on the other connection than the last action's.
    std::unique_ptr<TFavouriteReport> storedFavourite(const QString &name)
    {
        TConnection *acting = session.db;
        session.db = acting == conn.get() ? other.get() : conn.get();
        auto stored = readFavourite(name);
        session.db = acting;
        return stored;
    }
    QString storedWindowSetting(const QString &key)
    {
        TGConfigurationContainer settings;
        ReportManagerSettings::load(settings, 0);
        return settings.currentGetStringDefault(key, QString());
    }

    std::unique_ptr<TConnection> other;
    TReportCategory *category = nullptr;
    TReport *report = nullptr;
};

TEST_P(ConcurrentStoresDb, AFavouriteChangedOrDeletedByAnotherIsNeitherOverwrittenNorMadeAgain)
{
    asFirst();
    TFavouriteReport made(QStringLiteral("Výplaty"), QStringLiteral("Měsíční"), report, {}, false, 1);
    made.storeToDatabase();
    auto first = readFavourite(QStringLiteral("Výplaty"));
    asSecond();
    auto second = readFavourite(QStringLiteral("Výplaty"));
    ASSERT_TRUE(first && second);

    // The first sets copies and a note in the properties and saves.
    asFirst();
    services.favouriteCopies = 3;
    first->setDescription(QStringLiteral("Pro mzdovou účetní"));
    EXPECT_TRUE(first->editProperties());
    EXPECT_EQ(storedFavourite(QStringLiteral("Výplaty"))->numberOfCopies(), 3);

    // The second, whose manager was open before, saves "Tisknout pouze součty".
    asSecond();
    second->setPrintOnlySums(true);
    EXPECT_EQ(messageOf([&] { second->storeToDatabase(); }), rowNotLocatedMessage());
    auto stored = storedFavourite(QStringLiteral("Výplaty"));
    EXPECT_EQ(stored->numberOfCopies(), 3);
    EXPECT_EQ(stored->description(), QStringLiteral("Pro mzdovou účetní"));
    EXPECT_FALSE(stored->printOnlySums());
    // Its properties refused, it shows again what it read, not the change lost.
    services.favouriteCopies = 5;
    EXPECT_EQ(messageOf([&] { second->editProperties(); }), rowNotLocatedMessage());
    EXPECT_EQ(second->numberOfCopies(), 1);
    // Read again, its change is stored beside the first one's.
    second = readFavourite(QStringLiteral("Výplaty"));
    second->setPrintOnlySums(true);
    EXPECT_EQ(messageOf([&] { second->storeToDatabase(); }), QStringLiteral("<no error>"));
    stored = storedFavourite(QStringLiteral("Výplaty"));
    EXPECT_TRUE(stored->printOnlySums());
    EXPECT_EQ(stored->numberOfCopies(), 3);

    // Deleted by the first, the second's save does not make it again, nor
    // does its rename.
    asFirst();
    first = readFavourite(QStringLiteral("Výplaty"));
    services.answerYes = true;
    EXPECT_TRUE(first->deleteFromDatabase());
    EXPECT_EQ(count(QStringLiteral("SYS_RMFR")), 0);
    asSecond();
    second->setNumberOfCopies(2);
    EXPECT_EQ(messageOf([&] { second->storeToDatabase(); }), rowNotLocatedMessage());
    services.inputs = {QStringLiteral("Roční výplaty")};
    EXPECT_NE(messageOf([&] { second->rename(); }), QStringLiteral("<no error>"));
    EXPECT_EQ(count(QStringLiteral("SYS_RMFR")), 0);

    // Two new favourites of one name: the second is not written over the first.
    asFirst();
    TFavouriteReport mine(QStringLiteral("Nová"), QStringLiteral("Měsíční"), report, {}, false, 4);
    asSecond();
    TFavouriteReport theirs(QStringLiteral("Nová"), QStringLiteral("Měsíční"), report, {}, true, 1);
    asFirst();
    mine.storeToDatabase();
    asSecond();
    EXPECT_EQ(messageOf([&] { theirs.storeToDatabase(); }), rowNotLocatedMessage());
    EXPECT_EQ(storedFavourite(QStringLiteral("Nová"))->numberOfCopies(), 4);
}

TEST_P(ConcurrentStoresDb, TheWindowsAndTheCategorysSettingsAreStoredOnlyAsRead)
{
    // The same user in two programs: each read his settings when its manager opened.
    TGConfigurationContainer firstWindow, secondWindow;
    asFirst();
    TRowAsRead firstRead = ReportManagerSettings::load(firstWindow, 0);
    asSecond();
    TRowAsRead secondRead = ReportManagerSettings::load(secondWindow, 0);
    TGConfigurationContainer idleWindow;
    TRowAsRead idleRead = ReportManagerSettings::load(idleWindow, 0);
    // Neither had a row: the first made stands, the second is not written over it.
    asFirst();
    firstWindow.currentSetString(QStringLiteral("CurrFavouriteList"), QStringLiteral("Měsíční"), true);
    ReportManagerSettings::store(firstWindow, 0, firstRead);
    EXPECT_EQ(storedWindowSetting(QStringLiteral("CurrFavouriteList")), QStringLiteral("Měsíční"));
    asSecond();
    secondWindow.currentSetString(QStringLiteral("CurrFavouriteList"), QStringLiteral("Roční"), true);
    EXPECT_EQ(messageOf([&] { ReportManagerSettings::store(secondWindow, 0, secondRead); }), rowNotLocatedMessage());
    EXPECT_EQ(storedWindowSetting(QStringLiteral("CurrFavouriteList")), QStringLiteral("Měsíční"));
    EXPECT_EQ(count(QStringLiteral("SYS_RMCC")), 1);
    // A program whose settings are as it read them stores nothing and is not refused.
    EXPECT_EQ(messageOf([&] { ReportManagerSettings::store(idleWindow, 0, idleRead); }), QStringLiteral("<no error>"));
    EXPECT_EQ(storedWindowSetting(QStringLiteral("CurrFavouriteList")), QStringLiteral("Měsíční"));
    // Both read the row; the first stores twice (its own store is as read), the second is refused.
    secondRead = ReportManagerSettings::load(secondWindow, 0);
    secondWindow.currentSetString(QStringLiteral("SavingDestDir"), QStringLiteral("/home/druhy"), true);
    asFirst();
    firstWindow.currentSetString(QStringLiteral("SavingDestDir"), QStringLiteral("/srv/sestavy"), true);
    ReportManagerSettings::store(firstWindow, 0, firstRead);
    ReportManagerSettings::store(firstWindow, 0, firstRead);
    asSecond();
    EXPECT_EQ(messageOf([&] { ReportManagerSettings::store(secondWindow, 0, secondRead); }), rowNotLocatedMessage());
    EXPECT_EQ(storedWindowSetting(QStringLiteral("SavingDestDir")), QStringLiteral("/srv/sestavy"));

    // A category's settings: the second program's category read them before the first stored.
    asFirst();
    category->setPrintOnlySums(true);
    TReportManager secondManager(0, TRecordingReport::cls(), nullptr);
    asSecond();
    TReportCategory *secondCategory =
        TReportCategory::Create(&secondManager, false, false, category->categoryName(), category->categoryTitle(),
                                QStringLiteral("NOVAK"), false, nullptr, category->originalSQLText());
    EXPECT_FALSE(secondCategory->printOnlySums());
    TReportManager idleManager(0, TRecordingReport::cls(), nullptr);
    TReportCategory *idleCategory =
        TReportCategory::Create(&idleManager, false, false, category->categoryName(), category->categoryTitle(),
                                QStringLiteral("NOVAK"), false, nullptr, category->originalSQLText());
    idleCategory->getSettingsCCF();
    asFirst();
    category->storeSettingsCCFToDatabase();
    EXPECT_EQ(count(QStringLiteral("SYS_RMCS")), 1);
    asSecond();
    EXPECT_EQ(messageOf([&] { idleCategory->storeSettingsCCFToDatabase(); }), QStringLiteral("<no error>"));
    secondCategory->getSettingsCCF().currentSetString(QStringLiteral("Poznamka"), QStringLiteral("druhá"), true);
    EXPECT_EQ(messageOf([&] { secondCategory->storeSettingsCCFToDatabase(); }), rowNotLocatedMessage());
    secondCategory->loadSettingsCCFFromDatabase();
    EXPECT_TRUE(secondCategory->printOnlySums()) << "the first one's change stands";
    secondCategory->setPrintOnlySums(false);
    EXPECT_EQ(messageOf([&] { secondCategory->storeSettingsCCFToDatabase(); }), QStringLiteral("<no error>"));
    asFirst();
    category->loadSettingsCCFFromDatabase();
    EXPECT_FALSE(category->printOnlySums());
}

// The same user's manager open in two programs: the one that stores later is
// not written over the other's settings; it is told once, in words naming what
// was not stored, and goes on from what is stored.
TEST_P(ConcurrentStoresDb, SettingsNotStoredAreToldOnceAndReadAgain)
{
    const QString notStored = QStringLiteral(
        "Neuložilo se %1: mezitím je změnil nebo smazal jiný program, nejspíš manažer sestav otevřený pod stejným "
        "uživatelem v jiném okně nebo na jiném počítači. Platí to, co uložil ten program. Chcete-li své změny, "
        "proveďte je znovu.");
    const QString categorySettings = QStringLiteral("nastavení kategorie „Osoby“ (uspořádání, filtr a seskupení)");
    asSecond();
    TReportManager secondManager(0, TRecordingReport::cls(), nullptr);
    TReportCategory *secondCategory =
        TReportCategory::Create(&secondManager, false, false, category->categoryName(), category->categoryTitle(),
                                QStringLiteral("NOVAK"), false, nullptr, category->originalSQLText());
    secondManager.setCurrentCategory(secondCategory);
    TGConfigurationContainer secondWindow;
    TRowAsRead secondWindowRead = ReportManagerSettings::load(secondWindow, 0);
    asFirst();
    manager->setCurrentCategory(category);
    category->setPrintOnlySums(true);
    manager->setCurrentCategory(nullptr);
    TGConfigurationContainer firstWindow;
    TRowAsRead firstWindowRead = ReportManagerSettings::load(firstWindow, 0);
    firstWindow.currentSetString(QStringLiteral("SavingDestDir"), QStringLiteral("/srv/sestavy"), true);
    ReportManagerSettings::store(firstWindow, 0, firstWindowRead);
    EXPECT_TRUE(services.errors.isEmpty());

    // Leaving the category: told once, it then holds the first one's settings.
    asSecond();
    secondCategory->getSettingsCCF().currentSetString(QStringLiteral("Poznamka"), QStringLiteral("druhá"), true);
    secondManager.setCurrentCategory(nullptr);
    EXPECT_EQ(services.errors, QStringList{notStored.arg(categorySettings)});
    EXPECT_TRUE(secondCategory->printOnlySums());
    // Its next change is stored.
    secondManager.setCurrentCategory(secondCategory);
    secondCategory->getSettingsCCF().currentSetString(QStringLiteral("Poznamka"), QStringLiteral("třetí"), true);
    secondManager.setCurrentCategory(nullptr);
    EXPECT_EQ(services.errors.size(), 1);
    asFirst();
    category->loadSettingsCCFFromDatabase();
    EXPECT_EQ(category->getSettingsCCF().currentGetStringDefault(QStringLiteral("Poznamka"), QString()),
              QStringLiteral("třetí"));
    EXPECT_TRUE(category->printOnlySums());

    // The close of the second, after the first stored both again: one text naming both.
    asSecond();
    secondManager.setCurrentCategory(secondCategory);
    asFirst();
    manager->setCurrentCategory(category);
    category->setPrintOnlySums(false);
    manager->setCurrentCategory(nullptr);
    asSecond();
    services.errors.clear();
    secondCategory->getSettingsCCF().currentSetString(QStringLiteral("Poznamka"), QStringLiteral("čtvrtá"), true);
    secondWindow.currentSetString(QStringLiteral("SavingDestDir"), QStringLiteral("/home/druhy"), true);
    UserSettingsStores closing;
    closing.store(UserSettingsStores::managerSettings(),
                  [&] { ReportManagerSettings::store(secondWindow, 0, secondWindowRead); });
    secondManager.leaveCurrentCategory(closing);
    EXPECT_EQ(closing.notStoredText(),
              notStored.arg(QStringLiteral("nastavení manažeru sestav ani ") + categorySettings));
    EXPECT_EQ(secondManager.currentCategory(), nullptr);
    asFirst();
    category->loadSettingsCCFFromDatabase();
    EXPECT_FALSE(category->printOnlySums()) << "the first one's change stands";
    EXPECT_EQ(storedWindowSetting(QStringLiteral("SavingDestDir")), QStringLiteral("/srv/sestavy"));
    EXPECT_TRUE(services.errors.isEmpty());
}

REPORTS_DB_TEST_SUITE(ConcurrentStoresDb);

} // namespace
