// Reports and categories in the database and in files: storing and loading,
// names compared as users see them, bodies read on first use, editors working
// on copies, renaming and deleting, the fixed ones, the user's settings, rights
// applied to what the manager loads, and export and import through files.

#include "ReportManagerTestSupport.h"

#include "TConnection.h"
#include "TDataSet.h"

#include <QDir>
#include <QFile>

namespace {

// Takes categories and reports through the database and files, checking the objects as well as the
// rows in the SYS_ tables. Each test builds its data with the fixture's helpers, sets the
// session's user and rights and the answers of the dialogs, and then acts through the objects.
// Several tests replace the manager by a new one over the same tables, so that what it holds comes
// from storage and not from memory; object pointers have to be fetched again after that. The
// recording generator stands in for the real editor and printing.
class ReportStore : public ReportManagerDbTest {};

TEST_P(ReportStore, NamesDifferingInCaseAreOneRow)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    addReport(c, QStringLiteral("Měsíční přehled"));
    // Another object of the same report in another letter case updates the row.
    TReport *twin = TReport::Create(TRecordingReport::cls(), c, false, false, TReport::kColumnal,
                                    QStringLiteral("MESICNIPREHLED"), QStringLiteral("MĚSÍČNÍ"),
                                    QStringLiteral("NOVAK"), true, true, QStringLiteral("popis"));
    // MESICNIPREHLED matches the stored Mesicniprehled, so this must update the row; an exact
    // comparison would insert a second one.
    twin->storeToDatabase();
    EXPECT_EQ(count(QStringLiteral("SYS_RMRE")), 1);
    // One row would also be left if the second store had written nothing, so the flag and the
    // description below show that the twin's values arrived.
    EXPECT_EQ(scalar(QStringLiteral("select GPublic from SYS_RMRE")).toInt(), 1);
    twin->reloadFromDatabase();
    // The row kept its first spelling through the update, and reloading gives it back to the twin
    // in place of the capitals it was created with.
    EXPECT_EQ(twin->reportName(), QStringLiteral("Mesicniprehled"));
    EXPECT_EQ(twin->description(), QStringLiteral("popis"));
    // The category too.
    TReportCategory *again = TReportCategory::Create(manager.get(), false, false, QStringLiteral("DOCHAZKA"),
                                                     QStringLiteral("X"), QStringLiteral("NOVAK"), true, nullptr,
                                                     QStringLiteral("select 1 a from TestOsoba"));
    again->storeToDatabase();
    EXPECT_EQ(count(QStringLiteral("SYS_RMRC")), 1);
    // A third spelling, in small letters, finds the same row.
    EXPECT_TRUE(manager->categoryExistsInDB(QStringLiteral("dochazka")));
}

TEST_P(ReportStore, HeaderOnlyReportsReadTheirBodyOnFirstUse)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    addReport(c, QStringLiteral("Přehled"));
    // A new manager holds no reports yet, so the body can come only from the database.
    manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
    manager->loadUserDefinedCategoriesFromDatabase();
    // The argument true loads headers only. Categories are loaded first because the reports are
    // placed under them.
    manager->loadUserDefinedReportsFromDatabase(true);
    ASSERT_EQ(manager->categories().size(), 1);
    ASSERT_EQ(manager->categories().first()->reports().size(), 1);
    TReport *r = manager->categories().first()->reports().first();
    EXPECT_FALSE(r->contentLoaded());
    try {
        // A report whose body has not been read refuses to be stored, so the stored body cannot be
        // replaced by one that is not there.
        r->storeToDatabase();
        ADD_FAILURE() << "stored a header";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Obsah sestavy není načten! Načtena je jen hlavička sestavy!")));
    }
    // The category and report must be current before prepareCategoryDataSet(), which takes no
    // category of its own; print() then gets that category's data set.
    manager->setCurrentCategory(manager->categories().first());
    manager->setCurrentReport(r);
    TGConfigurationContainer variables;
    manager->prepareCategoryDataSet(variables);
    // Printing is the first use that needs the body, so it has to load it unasked. The 2 is the
    // number of copies and comes back as "x2" in the recorded call.
    r->print(&variables, r->category()->dataSet(), false, -1, 2, QStringLiteral("Stredisko"), false);
    EXPECT_TRUE(r->contentLoaded());
    EXPECT_EQ(r->getReportCCF().currentGetString(QStringLiteral("Body")), QStringLiteral("Přehled"));
    // The generator is created by the report class when needed and the test holds no pointer to
    // it, which is why its records are static.
    EXPECT_EQ(TRecordingGenerator::calls, QStringList{QStringLiteral("print Přehled [Stredisko] x2")});
    EXPECT_EQ(TRecordingGenerator::rowsSeen, 3);
}

TEST_P(ReportStore, EditorsWorkOnACopyOfTheBody)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    TReport *r = addReport(c, QStringLiteral("Přehled"));
    session.grantedRights = {TReport::kEditRight};
    // The editor is given the category's data set, so its fields must be open before edit(); no
    // variables are needed for that.
    c->openStructureDataSet(nullptr);
    ASSERT_TRUE(c->dataSet().active());
    // Cancelled: neither the report nor a later save of its properties keeps the change.
    EXPECT_FALSE(r->edit(nullptr, false));
    // An index of -1 means that the element is absent. The change was made in a copy which the
    // cancelled edit threw away.
    EXPECT_EQ(r->getReportCCF().currentIndexOf(QStringLiteral("Edited")), -1);
    // Confirming the properties stores the report, so a change left over in memory would reach the
    // row here; the reload below would then bring it back.
    EXPECT_TRUE(r->editProperties(nullptr));
    r->reloadFromDatabase();
    EXPECT_EQ(r->getReportCCF().currentIndexOf(QStringLiteral("Edited")), -1);
    // Saved in the editor: stored.
    TRecordingGenerator::designSaves = true;
    EXPECT_TRUE(r->edit(nullptr, false));
    r->reloadFromDatabase();
    EXPECT_EQ(r->getReportCCF().currentGetString(QStringLiteral("Edited")), QStringLiteral("yes"));
    // The mark is still set after the reload, so it does not depend on the object that was edited.
    EXPECT_TRUE(r->modified());
}

TEST_P(ReportStore, RenameAndDelete)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    TReport *r = addReport(c, QStringLiteral("Měsíční přehled"));
    addReport(c, QStringLiteral("Roční"));
    session.grantedRights = {TReport::kEditRight};
    // The same name in other letters changes nothing.
    services.inputs = {QStringLiteral("Mesicni prehled")};
    // The new title gives the name Mesicniprehled, the one the report already has, so there is
    // nothing to rename.
    EXPECT_FALSE(r->rename());
    // A taken name and an empty one are refused and asked again; an apostrophe reaches the row as data.
    services.inputs = {QStringLiteral("ROČNÍ"), QStringLiteral(" ' "), QStringLiteral("Jiný 'název'")};
    // Each refusal takes the next queued input. ROČNÍ becomes ROCNI and meets Rocni whatever the
    // case, " ' " leaves an empty name, and the third title gives the free name Jinynazev.
    EXPECT_TRUE(r->rename());
    ASSERT_EQ(services.errors.size(), 2);
    EXPECT_TRUE(services.errors.at(0).startsWith(QStringLiteral("Sestava s názvem: \"ROČNÍ\" již v kategorii")));
    EXPECT_EQ(services.errors.at(1), QStringLiteral("Název sestavy musí být zadán!"));
    // The name has lost its apostrophes but the title keeps them. The value is trimmed because a
    // database may pad text of fixed length.
    EXPECT_EQ(scalar(QStringLiteral("select ReportTitle from SYS_RMRE where ReportName = ?"),
                     {QStringLiteral("Jinynazev")})
                  .toString()
                  .trimmed(),
              QStringLiteral("Jiný 'název'"));
    // Deleting asks; No keeps the row.
    EXPECT_FALSE(r->deleteReport());
    EXPECT_EQ(count(QStringLiteral("SYS_RMRE")), 2);
    services.answerYes = true;
    // This removes the row but leaves the object alive. The caller deletes it, and that takes it
    // out of its category's list, as the last check shows.
    EXPECT_TRUE(r->deleteReport());
    delete r;
    EXPECT_EQ(count(QStringLiteral("SYS_RMRE")), 1);
    EXPECT_EQ(c->reports().size(), 1);
}

TEST_P(ReportStore, CategoryKeepsItsReportsAndItsUsersSettings)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    addReport(c, QStringLiteral("Přehled"));
    session.grantedRights = {TReportCategory::kEditRight};
    // Yes is set beforehand, so the refusal below cannot come from an unanswered question.
    services.answerYes = true;
    // Reports hidden from the list still keep their category.
    manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
    // Only the categories are loaded. The category's own list is empty though a report row exists,
    // so deleteCategory() has to ask the database.
    manager->loadUserDefinedCategoriesFromDatabase();
    c = manager->categories().first();
    try {
        c->deleteCategory();
        ADD_FAILURE() << "deleted a category with reports";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Zrušit lze pouze prázdnou kategorii!")));
    }
    // Settings are the user's own.
    c->setPrintOnlySums(true);
    // Storing twice must update the user's row and not add another; the count of 1 further down
    // depends on it.
    c->storeSettingsCCFToDatabase();
    c->storeSettingsCCFToDatabase();
    session.user = QStringLiteral("DVORAK");
    // DVORAK has no stored settings, so loading must reset the object to the default. Otherwise
    // NOVAK's value would stay in it and show through.
    c->loadSettingsCCFFromDatabase();
    EXPECT_FALSE(c->printOnlySums());
    session.user = QStringLiteral("NOVAK");
    c->loadSettingsCCFFromDatabase();
    EXPECT_TRUE(c->printOnlySums());
    EXPECT_EQ(count(QStringLiteral("SYS_RMCS")), 1);
    // Renaming carries the reports and settings along.
    services.inputs = {QStringLiteral("Nová docházka")};
    // The reports are not loaded in this manager, so their rows must be changed in the database
    // and not through report objects.
    EXPECT_TRUE(c->rename());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_RMRE where CategoryName = ?"),
                     {QStringLiteral("Novadochazka")})
                  .toInt(),
              1);
}

TEST_P(ReportStore, FixedCategoriesAndReportsAreStoredOnce)
{
    auto query = std::make_unique<TDataSet>(conn.get());
    query->setSQL(QStringLiteral("select Kod, Prijmeni from TestOsoba"));
    // With fastRM() on, creating a fixed category writes no row, hence the count of 0.
    services.fast = true;
    TReportCategory::Create(manager.get(), true, true, QStringLiteral("Dochazka"), QStringLiteral("Docházka"),
                            QString(), false, query.get(), QString());
    EXPECT_EQ(count(QStringLiteral("SYS_RMRC")), 0);
    services.fast = false;
    // The category created in fast mode belongs to the old manager, so the same name can be
    // created afresh, this time with its row.
    manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
    TReportCategory *c = TReportCategory::Create(manager.get(), true, true, QStringLiteral("Dochazka"),
                                                 QStringLiteral("Docházka"), QString(), false, query.get(), QString());
    // The SQL argument was empty: the statement of a fixed category comes from the data set it is
    // given.
    EXPECT_EQ(c->originalSQLText(), query->sql());
    TReport *fixed = TReport::Create(TRecordingReport::cls(), c, true, true, TReport::kDesigned,
                                     QStringLiteral("Pevna"), QStringLiteral("Pevná"), TReport::kImplicitUser, false,
                                     false, QString());
    // Repeats what a second start of the program does: the same fixed category and report are
    // created again and must find their rows.
    manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
    c = TReportCategory::Create(manager.get(), true, true, QStringLiteral("Dochazka"), QStringLiteral("Docházka"),
                                QString(), false, query.get(), QString());
    fixed = TReport::Create(TRecordingReport::cls(), c, true, true, TReport::kDesigned, QStringLiteral("Pevna"),
                            QStringLiteral("Pevná"), TReport::kImplicitUser, false, false, QString());
    EXPECT_EQ(count(QStringLiteral("SYS_RMRC")), 1);
    EXPECT_EQ(count(QStringLiteral("SYS_RMRE")), 1);
    // Fixed ones are never changed, and a category holding one is not saved to a file.
    session.admin = true;
    // Admin lifts the owner's check and maintenance the system one, so neither of them is the
    // reason for the refusals below.
    session.maintenance = true;
    TGConfigurationContainer target;
    EXPECT_THROW(fixed->rename(), TGException);
    EXPECT_THROW(fixed->deleteReport(), TGException);
    EXPECT_THROW(fixed->storeToCCF(target), TGException);
    EXPECT_THROW(c->saveToFile(dir.path()), TGException);
    EXPECT_THROW(c->deleteCategory(), TGException);
}

TEST_P(ReportStore, ReportFileKeepsTheReportAsItWas)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    TReport *r = addReport(c, QStringLiteral("../Přehled"));
    ASSERT_TRUE(r->saveToFile(dir.path()));
    // The slash of the title became "_", so the file stays in the chosen folder and is not written
    // to its parent.
    const QString file = dir.filePath(QStringLiteral(".._Přehled.RMR"));
    ASSERT_TRUE(QFile::exists(file));
    // The parent and manager number are written to the file alone. Left in the report's own
    // container they would stay with it after the export.
    EXPECT_EQ(r->container().currentIndexOf(QStringLiteral("OwnerCategoryName")), -1);
    EXPECT_EQ(r->container().currentIndexOf(QStringLiteral("ManagerNumber")), -1);
    TGConfigurationContainer saved;
    saved.loadFromFile(file);
    // The parent is recorded by its name without accents, not by its title.
    EXPECT_EQ(saved.currentGetString(QStringLiteral("OwnerCategoryName")), QStringLiteral("Dochazka"));
    EXPECT_EQ(saved.currentGetInteger(QStringLiteral("ManagerNumber")), 0);
    // An existing file is overwritten only on Yes.
    QFile::resize(file, 0);
    // The file was emptied as a marker: with the answer No its size must stay 0, while any writing
    // would make it grow.
    EXPECT_FALSE(r->saveToFile(dir.path()));
    EXPECT_EQ(QFileInfo(file).size(), 0);
}

TEST_P(ReportStore, RightsDecideWhatTheManagerKeeps)
{
    TReportCategory *own = addCategory(QStringLiteral("Vlastní"), QStringLiteral("NOVAK"));
    TReportCategory *granted = addCategory(QStringLiteral("Povolená"), QStringLiteral("DVORAK"));
    TReportCategory *pub = addCategory(QStringLiteral("Veřejná"), QStringLiteral("DVORAK"));
    // The helper has already stored the category, so the flag needs a second store to reach the
    // row that later managers load.
    pub->setIsPublic(true);
    pub->storeToDatabase();
    addCategory(QStringLiteral("Skrytá"), QStringLiteral("DVORAK"));
    addReport(own, QStringLiteral("Cizí"), QStringLiteral("DVORAK"));
    addReport(own, QStringLiteral("Moje"), QStringLiteral("NOVAK"));
    addReport(granted, QStringLiteral("Povolená sestava"), QStringLiteral("DVORAK"));
    TReport *pubReport = addReport(granted, QStringLiteral("Veřejná sestava"), QStringLiteral("DVORAK"));
    pubReport->setIsPublic(true);
    pubReport->storeToDatabase();
    addReport(pub, QStringLiteral("Skrytá sestava"), QStringLiteral("DVORAK"));
    // Granted rights are given by name, not by title.
    services.visibleCategories = {QStringLiteral("Povolena")};
    services.visibleReports = {QStringLiteral("Povolenasestava")};

    const auto visible = [&](bool admin) {
        session.admin = admin;
        // applyUserRights() takes objects out of the manager, so each call starts from a full
        // load.
        manager = std::make_unique<TReportManager>(0, TRecordingReport::cls(), nullptr);
        manager->loadUserDefinedCategoriesFromDatabase();
        manager->loadUserDefinedReportsFromDatabase(false);
        manager->applyUserRights();
        QStringList seen;
        for (TReportCategory *c : manager->categories()) {
            seen << c->categoryName();
            for (TReport *r : c->reports())
                seen << c->categoryName() + u'/' + r->reportName();
        }
        return seen;
    };
    // Povolena stays by its grant and Verejna because it is public, even with its only report
    // hidden. Owning Vlastni does not show DVORAK's report in it, while Verejnasestava needs no
    // grant. Skryta has neither an owner's, a public nor a granted claim and goes.
    EXPECT_EQ(visible(false), (QStringList{QStringLiteral("Povolena"), QStringLiteral("Povolena/Povolenasestava"),
                                           QStringLiteral("Povolena/Verejnasestava"), QStringLiteral("Verejna"),
                                           QStringLiteral("Vlastni"), QStringLiteral("Vlastni/Moje")}));
    EXPECT_EQ(visible(true).size(), 9); // four categories, five reports
}

TEST_P(ReportStore, CategoryExportedAndImportedGivesTheSameRows)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    c->setDescription(QStringLiteral("Měsíční"));
    c->storeToDatabase();
    addReport(c, QStringLiteral("Přehled"));
    addReport(c, QStringLiteral("Souhrn"), QStringLiteral("NOVAK"), TReport::kDesigned);
    ASSERT_TRUE(c->saveToFile(dir.path()));
    const auto rows = [&] {
        QStringList out;
        // Both statements have the stored container as their fourth column, so one loop reads
        // them. The manager number is left out on purpose of the comparison, since the import
        // changes it.
        for (const char *sql : {"select CategoryName, CategoryTitle, OwnerName, CategoryCCF from SYS_RMRC",
                                "select CategoryName, ReportTitle, OwnerName, ReportCCF, ReportName from SYS_RMRE "
                                "order by ReportName"}) {
            TDataSet ds(conn.get());
            ds.setSQL(QString::fromLatin1(sql));
            ds.open();
            for (ds.first(); !ds.eof(); ds.next()) {
                TGConfigurationContainer stored;
                stored.loadFromBytes(ds.field(3)->asBytes());
                // Where there is no ReportCCF element the pointer is null and an empty string
                // stands in its place; a body found is compared byte by byte as hex.
                const TGConfigurationContainer *body = stored.currentFindElement(QStringLiteral("ReportCCF"));
                out << QStringList{ds.field(0)->asString().trimmed(), ds.field(1)->asString().trimmed(),
                                   ds.field(2)->asString().trimmed(),
                                   stored.currentGetStringDefault(QStringLiteral("Description"), QString()),
                                   body ? QString::fromLatin1(body->saveToByteArray().toHex()) : QString()}
                           .join(u'|');
            }
        }
        return out;
    };
    const QStringList before = rows();
    // One category and two reports; it also keeps the later comparison from passing on two empty
    // lists.
    ASSERT_EQ(before.size(), 3);
    // With the rows gone, whatever the import shows must come from the file.
    conn->execute(QStringLiteral("delete from SYS_RMRE"));
    conn->execute(QStringLiteral("delete from SYS_RMRC"));
    session.grantedRights = {TReportCategory::kEditRight, TReport::kEditRight};
    // The rows were exported from manager 0, so 7 shows that the import takes the number of the
    // manager that loads and not the one in the file.
    manager = std::make_unique<TReportManager>(7, TRecordingReport::cls(), nullptr);
    const TReportManager::TImport imported = manager->loadFromFile(dir.filePath(QStringLiteral("Docházka.RMC")));
    ASSERT_NE(imported.category, nullptr);
    EXPECT_EQ(imported.category->reports().size(), 2);
    // Rows of manager 7 now, with the same content.
    EXPECT_EQ(scalar(QStringLiteral("select min(ManagerNumber) from SYS_RMRE")).toInt(), 7);
    EXPECT_EQ(rows(), before);
    // A second import of the same category is refused.
    EXPECT_THROW(manager->loadFromFile(dir.filePath(QStringLiteral("Docházka.RMC"))), TGException);
}

TEST_P(ReportStore, ReportImportNeedsItsParentAndAsksBeforeReplacing)
{
    TReportCategory *c = addCategory(QStringLiteral("Docházka"));
    TReport *r = addReport(c, QStringLiteral("Přehled"));
    ASSERT_TRUE(r->saveToFile(dir.path()));
    const QString file = dir.filePath(QStringLiteral("Přehled.RMR"));
    session.grantedRights = {TReport::kEditRight};
    // The parent hidden from this manager: the missing-parent message.
    TReportManager other(0, TRecordingReport::cls(), nullptr);
    // The category's row exists, but this manager has loaded no categories, and the import looks
    // for the parent among those it holds.
    try {
        other.loadFromFile(file);
        ADD_FAILURE() << "imported without a parent";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Nelze nalézt rodičovskou kategorii s názvem: \"Docházka\"")));
    }
    // Over an existing report: No imports nothing.
    TReportManager::TImport imported = manager->loadFromFile(file);
    // Both pointers are null after No, so a caller must test them before use.
    EXPECT_EQ(imported.report, nullptr);
    EXPECT_EQ(imported.replaced, nullptr);
    EXPECT_EQ(services.questions.size(), 1);
    EXPECT_EQ(c->reports().size(), 1);
    // Yes replaces it; the caller frees the replaced one.
    services.answerYes = true;
    imported = manager->loadFromFile(file);
    ASSERT_NE(imported.report, nullptr);
    // The old object is handed over, not freed, so r is valid until the delete below and must not
    // be used after it.
    EXPECT_EQ(imported.replaced, r);
    delete imported.replaced;
    EXPECT_EQ(c->reports().size(), 1);
    EXPECT_EQ(count(QStringLiteral("SYS_RMRE")), 1);
    // A report hidden from the user (not loaded) is not overwritten by him.
    TReportManager hidden(0, TRecordingReport::cls(), nullptr);
    // The parent is loaded this time but its reports are not, so the existing row has no object in
    // the manager. That is refused outright, although answerYes is still true.
    hidden.loadUserDefinedCategoriesFromDatabase();
    try {
        hidden.loadFromFile(file);
        ADD_FAILURE() << "overwrote a hidden report";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sestavu: \"Přehled\" nemůžete přepsat!"));
    }
    // Neither a category nor a report.
    TGConfigurationContainer foreign;
    // The file is a readable container with the right extension, so the refusal can rest only on
    // its type.
    foreign.currentSetString(QStringLiteral("ContainerType"), QStringLiteral("FILTER"), true);
    foreign.saveToFile(dir.filePath(QStringLiteral("x.RMR")));
    try {
        manager->loadFromFile(dir.filePath(QStringLiteral("x.RMR")));
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("Daný soubor není obsahem kategorie, ani sestavy!")));
    }
}

// Tests written with TEST_P run only when their suite is instantiated with parameters.
REPORTS_DB_TEST_SUITE(ReportStore);

} // namespace
