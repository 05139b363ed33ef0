// The rights pages over a user's row, and the effective rights; on SQLite and Firebird.
#include "AdminSecurityFixture.h"

#include "ContainerBlob.h"
#include "EffectiveRights.h"
#include "TDataSet.h"
#include "TRightsPages.h"

namespace {

// Runs TRightsPages over the SYS_USR row of a user JAN. SetUp opens that row, gives it to the
// pages and loads the tables and the menu tree; a test then loads a page, changes rights, calls a
// store method and reads the column back through stored. The report tree is left to the tests,
// which first have to add their categories. The stored containers hold only what is granted or
// restricted, so a count of 0 means that no right is left behind.
class RightsPagesTest : public AdminSecurityTest {
protected:
    void SetUp() override
    {
        AdminSecurityTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        addUser(QStringLiteral("JAN"), QStringLiteral("jan"), false);
        row = std::make_unique<TDataSet>(conn.get());
        row->setSQL(QStringLiteral("select * from SYS_USR where applicationID = 'KVORIX' and UserName = 'JAN'"));
        row->open();
        pages = std::make_unique<TRightsPages>(*security);
        pages->setSubjectRow(row.get());
        pages->loadTables();
        pages->buildMenuRightsTree(mainMenu());
    }
    static TMenuItemInfo item(const char *name, const char *caption, std::vector<TMenuItemInfo> children = {},
                              bool hidden = false)
    {
        TMenuItemInfo info;
        info.name = QString::fromLatin1(name);
        info.caption = QString::fromUtf8(caption);
        info.hidden = hidden;
        info.children = std::move(children);
        return info;
    }
    // Holds a separator between two items, a parent whose only child is hidden (MI_Servis) and a
    // hidden parent with a visible child (MI_Skryte). Paths given to menuNode count only the nodes
    // that remain, so {0, 0} is MI_Osoby and {1} is MI_Servis.
    static TMenuItemInfo mainMenu()
    {
        TMenuItemInfo separator;
        separator.separator = true;
        return item("MainMenu", "",
                    {item("MI_Soubor", "&Soubor",
                          {item("MI_Osoby", "&Osoby"), separator, item("MI_Konec", "&Konec")}),
                     item("MI_Servis", "&Servis", {item("MI_Ladeni", "Ladění", {}, true)}),
                     item("MI_Skryte", "Skryté", {item("MI_Pod", "Pod")}, true)});
    }
    TGConfigurationContainer::Ptr stored(const char *column)
    {
        return rightsOf(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), QStringLiteral("JAN"),
                        QString::fromLatin1(column));
    }
    // Tables are sorted by title, so tests look up the index by name. An unknown name gives -1,
    // which must not be used as an index: converted to size_t it becomes a huge number.
    int tableIndex(const char *name)
    {
        for (size_t i = 0; i < pages->tables().size(); ++i)
            if (pages->tables()[i].ObjectName == QLatin1String(name))
                return int(i);
        return -1;
    }
    void addCategory(int manager, const QString &name, const QStringList &reports, int fixed = 0)
    {
        conn->execute(QStringLiteral("insert into SYS_RMRC (applicationID, ManagerNumber, CategoryName, CategoryTitle, "
                                     "OwnerName, GFixed) values ('KVORIX', ?, ?, ?, '¤', ?)"),
                      {manager, name, name + QStringLiteral(" (titulek)"), fixed});
        for (const QString &report : reports)
            conn->execute(QStringLiteral("insert into SYS_RMRE (applicationID, ManagerNumber, CategoryName, ReportName, "
                                         "ReportTitle, OwnerName) values ('KVORIX', ?, ?, ?, ?, '¤')"),
                          {manager, name, report, report});
    }

    // Declared before pages, which is given a bare pointer to it: members are destroyed in reverse
    // order, so pages goes first.
    std::unique_ptr<TDataSet> row;
    std::unique_ptr<TRightsPages> pages;
};

TEST_P(RightsPagesTest, NullColumnsShowNoRightAtAll)
{
    addCategory(0, QStringLiteral("Docházka"), {QStringLiteral("Měsíc")});
    pages->buildReportRightsTree();
    for (auto page : {TRightsPages::Basic, TRightsPages::Menu, TRightsPages::Database, TRightsPages::ReportManager})
        pages->loadPage(page);
    for (bool checked : pages->customRightsChecked())
        EXPECT_FALSE(checked);
    EXPECT_EQ(pages->menuTree().children[0].children[0].picture, TRightsPicture::HiddenLeaf);
    for (const TDBRightsInfo &table : pages->tables())
        EXPECT_FALSE(table.ReadRight || table.EditRight || table.InsertRight || table.DeleteRight);
    const auto &category = pages->reportTree()[0]->children[0];
    EXPECT_EQ(category->statePicture(), TRightsPicture::HiddenLeaf);
    EXPECT_EQ(category->children[0]->statePicture(), TRightsPicture::HiddenLeaf);
}

TEST_P(RightsPagesTest, ACustomRightKeptUnderItsTitleIsRewrittenUnderItsName)
{
    TGConfigurationContainer custom;
    // The right is stored under its title, while the item it belongs to is named Edit_scripts;
    // loading has to match the one to the other.
    custom.currentSetBoolean(QStringLiteral("Editovat skripty"), true, true);
    setRights(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), QStringLiteral("JAN"),
              QStringLiteral("CustomRightsCCF"), custom);
    // setRights wrote past the open data set, which would still hold the values it read in SetUp.
    row->refresh();
    pages->loadCustomRights();
    int index = -1;
    for (size_t i = 0; i < pages->customRightItems().size(); ++i)
        if (pages->customRightItems()[i].name == QLatin1String("Edit_scripts"))
            index = int(i);
    ASSERT_GE(index, 0);
    EXPECT_TRUE(pages->customRightsChecked()[size_t(index)]);
    pages->setCustomRightChecked(0, true);
    pages->storeCustomRights();
    TGConfigurationContainer expected;
    expected.currentSetBoolean(pages->customRightItems()[0].name, true, true);
    expected.currentSetBoolean(QStringLiteral("Edit_scripts"), true, true);
    // The whole container is compared, so a key left under the title beside the one under the name
    // would fail the test.
    EXPECT_TRUE(stored("CustomRightsCCF")->currentIsEqual(expected));
}

TEST_P(RightsPagesTest, TheMenuTreeLeavesOutHiddenItemsAndSeparators)
{
    const TMenuRightsNode &root = pages->menuTree();
    EXPECT_EQ(root.caption, QStringLiteral("Hlavní menu aplikace"));
    ASSERT_EQ(root.children.size(), 2u); // "Skryté" went with its items
    const TMenuRightsNode &file = root.children[0];
    EXPECT_EQ(file.caption, QStringLiteral("Soubor"));
    // Three children were given; the separator is no node, so MI_Konec moves up to index 1.
    ASSERT_EQ(file.children.size(), 2u);
    EXPECT_EQ(file.children[1].name, QStringLiteral("MI_Konec"));

    pages->loadMenuRights();
    // "Servis" lost its only item and is switched as a leaf.
    TMenuRightsNode *service = pages->menuNode({1});
    EXPECT_TRUE(service->isLeaf());
    pages->toggleMenuItemVisibility(*service);
    pages->toggleMenuItemVisibility(*pages->menuNode({0, 0}));
    pages->toggleMenuItemVisibility(*pages->menuNode({0})); // a parent: nothing
    pages->storeMenuRights();
    // Two keys are expected from three toggles: the one on the parent MI_Soubor leaves none, and
    // neither do the items that are still hidden.
    TGConfigurationContainer expected;
    expected.currentSetBoolean(QStringLiteral("MI_Servis"), true, true);
    expected.currentSetBoolean(QStringLiteral("MI_Osoby"), true, true);
    EXPECT_TRUE(stored("MenuRightsCCF")->currentIsEqual(expected));

    pages->toggleMenuItemVisibility(*service); // shown -> hidden deletes the key
    // MI_Osoby is still shown at this point and is hidden here, so both keys are gone after the
    // store.
    pages->setAllMenuItemsVisibility(false);
    pages->storeMenuRights();
    EXPECT_EQ(stored("MenuRightsCCF")->currentGetCountOfElements(), 0);
}

TEST_P(RightsPagesTest, ToggledTableRightsFollowTheFirstSelectedTable)
{
    // The hooks object serves only as a list here. The kind is written as its number, so "0 Karta
    // 0" is the read right of Karta taken away.
    pages->tableRightChanged = [this](TRightsPages::TTableRight kind, const QString &table, bool value) {
        hooks.calls << QStringLiteral("%1 %2 %3").arg(kind).arg(table).arg(value);
    };
    pages->loadTableRights();
    const int osoba = tableIndex("Osoba"), karta = tableIndex("Karta"), terminal = tableIndex("Terminal");
    EXPECT_EQ(pages->tables()[0].ObjectTitle, QStringLiteral("Alfa terminály")); // sorted by title
    pages->toggleTableRight({karta}, TRightsPages::ReadRight);
    hooks.calls.clear();
    // The selection is mixed: Karta has the right from the toggle above, Osoba and Terminal do
    // not. The first one, Karta, is on, so the new value is off for all three.
    pages->toggleTableRight({karta, osoba, terminal}, TRightsPages::ReadRight);
    for (const TDBRightsInfo &table : pages->tables())
        EXPECT_FALSE(table.ReadRight) << table.ObjectName.toStdString();
    // The callback comes in the order of the selection, and also for Osoba and Terminal, whose
    // right was already off.
    EXPECT_EQ(hooks.calls, (QStringList{"0 Karta 0", "0 Osoba 0", "0 Terminal 0"}));
    pages->toggleTableRight({osoba, karta}, TRightsPages::DeleteRight);
    pages->storeDBRights();
    auto rights = stored("DBRightsCCF");
    EXPECT_TRUE(rights->setContext(QStringLiteral("Osoba"), false)->currentGetBoolean(QStringLiteral("__DELETE__")));
    EXPECT_EQ(rights->currentGetCountOfElements(), 2); // Osoba and Karta; no empty containers
}

TEST_P(RightsPagesTest, AllRightsOffKeepOnlyTheRestrictions)
{
    pages->loadTableRights();
    pages->setAllDBRights(true);
    pages->selectTable(tableIndex("Osoba"));
    ASSERT_EQ(pages->fields().size(), 5u);
    EXPECT_TRUE(pages->fields()[0].ReadRight && pages->fields()[0].EditRight);
    // Field 0 is Kod. The spaces around the range are dropped on the way, as the value read back
    // below shows.
    pages->storeFieldRestriction(0, QStringLiteral(" 1..10 "));
    pages->storeDBRights();
    EXPECT_EQ(stored("DBRightsCCF")->currentGetCountOfElements(), 3);

    pages->setAllDBRights(false);
    pages->storeDBRights();
    auto rights = stored("DBRightsCCF");
    // Karta and Terminal have nothing left and lose their containers. Osoba stays because of the
    // restriction on Kod, which switching all rights off does not touch.
    ASSERT_EQ(rights->currentGetCountOfElements(), 1);
    TGConfigurationContainer *kod = rights->setContext(QStringLiteral("Osoba/Kod"), false);
    EXPECT_EQ(kod->currentGetCountOfElements(), 1);
    EXPECT_EQ(kod->currentGetString(QStringLiteral("__RESTRICTION__")), QStringLiteral("1..10"));
    EXPECT_EQ(pages->tablePictures(pages->tables()[size_t(tableIndex("Osoba"))])[0], TRightsPicture::RestrictedOnly);

    // An empty text removes the restriction, and with it the containers of Kod and Osoba, which
    // hold nothing else.
    pages->storeFieldRestriction(0, QString());
    pages->storeDBRights();
    EXPECT_EQ(stored("DBRightsCCF")->currentGetCountOfElements(), 0);
}

TEST_P(RightsPagesTest, RestrictionsAreCheckedAndOnlyOnColumnsThatCanHaveThem)
{
    pages->loadTableRights();
    pages->selectTable(tableIndex("Osoba"));
    // A range with neither bound is refused, and so is a date with day 32 and month 13 for
    // Narozen.
    EXPECT_THROW(pages->storeFieldRestriction(0, QStringLiteral("..")), TSecurityException);
    EXPECT_THROW(pages->storeFieldRestriction(4, QStringLiteral("32.13.2020")), TSecurityException);
    pages->storeFieldRestriction(2, QStringLiteral("text")); // a memo: ignored
    pages->storeFieldRestriction(3, QStringLiteral("x"));    // a blob: ignored
    pages->storeFieldRestriction(1, QStringLiteral("A..M;'; drop table Osoba; --"));
    pages->storeDBRights();
    auto rights = stored("DBRightsCCF");
    // Only Jmeno is there: the refused texts for Kod and Narozen and the ignored ones for Poznamka
    // and Foto left nothing.
    EXPECT_EQ(rights->setContext(QStringLiteral("Osoba"), false)->currentGetCountOfElements(), 1);
    // The quote, semicolons and dashes come back unchanged, so the text was stored as data and not
    // as part of a statement.
    EXPECT_EQ(rights->setContext(QStringLiteral("Osoba/Jmeno"), false)->currentGetString(QStringLiteral("__RESTRICTION__")),
              QStringLiteral("A..M;'; drop table Osoba; --"));
    EXPECT_FALSE(TRightsPages::isRestrictable(TDBFieldKind::Memo));
    EXPECT_TRUE(TRightsPages::isRestrictable(TDBFieldKind::AutoInc));
}

TEST_P(RightsPagesTest, ReportsAreFoundByManagerAndCategoryWhateverTheirNames)
{
    // The same category name stands under managers 0 and 1, so finding a category needs the
    // manager number as well as the name. The apostrophe would end a string literal in SQL put
    // together from pieces of text.
    addCategory(0, QStringLiteral("Pan O'Brien"), {QStringLiteral("R1"), QStringLiteral("R2")});
    addCategory(0, QStringLiteral("Pevná"), {}, 1);
    addCategory(1, QStringLiteral("Pan O'Brien"), {QStringLiteral("R3")});
    pages->buildReportRightsTree();
    const auto &tree = pages->reportTree();
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0]->text, QStringLiteral("0"));
    ASSERT_EQ(tree[0]->children.size(), 2u);
    EXPECT_EQ(tree[0]->children[0]->picture, TRightsPicture::FixedCategory); // fixed ones first
    TReportRightsNode &obrien = *tree[0]->children[1];
    ASSERT_EQ(obrien.children.size(), 2u);
    EXPECT_EQ(tree[1]->children[0]->children.size(), 1u);

    pages->loadReportRights();
    pages->toggleReportRightVisibility(obrien);
    pages->toggleReportRightVisibility(*obrien.children[1]);
    pages->toggleReportRightVisibility(*tree[1]); // a manager: nothing
    pages->storeReportRights();
    auto rights = stored("RMRightsCCF");
    // The path is the manager number, CategoryRightList and the category name; the reports have
    // their keys one level lower, in ReportRightList.
    TGConfigurationContainer *category = rights->setContext(QStringLiteral("0/CategoryRightList/Pan O'Brien"), false);
    EXPECT_TRUE(category->currentGetBoolean(QStringLiteral("Visible")));
    EXPECT_TRUE(category->setContext(QStringLiteral("ReportRightList"), false)->currentGetBoolean(QStringLiteral("R2")));
    EXPECT_EQ(rights->currentIndexOf(QStringLiteral("1")), -1); // nothing visible there: removed

    pages->setAllReportRightsVisibility(false);
    pages->storeReportRights();
    EXPECT_EQ(stored("RMRightsCCF")->currentGetCountOfElements(), 0);

    // An info made on its own has no rights behind it to read from, so asking for Visible has to
    // raise instead of giving a value.
    TRMCategoryRightInfo unmapped;
    unmapped.CategoryName = QStringLiteral("X");
    EXPECT_THROW(unmapped.Visible(), TGException);
}

TEST_P(RightsPagesTest, AFailedStoreCancelsTheEditAndPassesTheErrorOn)
{
    pages->loadTableRights();
    // So far only the pages in memory have changed. The row is written in storeDBRights, and by
    // then it no longer exists.
    pages->toggleTableRight({0}, TRightsPages::ReadRight);
    // Another program deletes the row meanwhile.
    newConnection()->execute(QStringLiteral("delete from SYS_USR where UserName = 'JAN'"));
    EXPECT_THROW(pages->storeDBRights(), TGException);
    // Browse shows that the failed store has not left the data set in an open edit.
    EXPECT_EQ(row->state(), TDataSetState::Browse);
}

TEST_P(RightsPagesTest, EffectiveRightsAddTheGroupsAndGrantAnAdministratorEverything)
{
    addCategory(0, QStringLiteral("Docházka"), {QStringLiteral("Měsíc")});
    pages->buildReportRightsTree();
    TGConfigurationContainer own, groupRights, none;
    own.setContext(QStringLiteral("Osoba"), true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
    own.setContext(QStringLiteral("Osoba/Jmeno"), true)->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("A..B"), true);
    own.setContext(QString(), false);
    groupRights.setContext(QStringLiteral("Karta"), true)->currentSetBoolean(QStringLiteral("__EDIT__"), true, true);
    groupRights.setContext(QStringLiteral("Karta/Cislo"), true)->currentSetString(QStringLiteral("__RESTRICTION__"), QStringLiteral("1"), true);
    groupRights.setContext(QString(), false);
    // JAN's own rights are passed to loadEffectiveRights in containers, while those of the group
    // come from its SYS_GRP row through this membership.
    addGroup(QStringLiteral("SKLAD"), {QStringLiteral("JAN")});
    setRights(QStringLiteral("SYS_GRP"), QStringLiteral("GroupName"), QStringLiteral("SKLAD"),
              QStringLiteral("DBRightsCCF"), groupRights);

    // These pages have no subject row. They load the same tables in the same order, so an index
    // that tableIndex finds in pages holds for view as well.
    TRightsPages view(*security);
    view.loadTables();
    view.buildMenuRightsTree(mainMenu());
    view.buildReportRightsTree();
    loadEffectiveRights(*security, view, QStringLiteral("JAN"), false, none, none, own, none);
    const TDBRightsInfo &osoba = view.tables()[size_t(tableIndex("Osoba"))];
    const TDBRightsInfo &karta = view.tables()[size_t(tableIndex("Karta"))];
    EXPECT_TRUE(osoba.ReadRight);
    EXPECT_TRUE(karta.EditRight);
    view.selectTable(tableIndex("Karta"));
    EXPECT_TRUE(view.fields()[0].Restriction.isEmpty()); // a group's restriction is not merged
    EXPECT_EQ(view.menuTree().children[0].children[0].picture, TRightsPicture::HiddenLeaf);

    // The administrator flag alone is enough: of the four containers only own holds anything, a
    // read right and a restriction for Osoba, yet every right is granted.
    loadEffectiveRights(*security, view, QStringLiteral("SPRÁVCE"), true, none, none, own, none);
    for (bool checked : view.customRightsChecked())
        EXPECT_TRUE(checked);
    EXPECT_EQ(view.menuTree().children[0].children[0].picture, TRightsPicture::ShownLeaf);
    for (const TDBRightsInfo &table : view.tables())
        EXPECT_TRUE(table.ReadRight && table.EditRight && table.InsertRight && table.DeleteRight);
    EXPECT_EQ(view.reportTree()[0]->children[0]->statePicture(), TRightsPicture::ShownLeaf);
    view.selectTable(tableIndex("Osoba"));
    // The restriction on Jmeno from own is still shown, although all rights are granted.
    EXPECT_EQ(view.fields()[1].Restriction, QStringLiteral("A..B"));
    // Nothing of it was written.
    EXPECT_EQ(stored("DBRightsCCF")->currentGetCountOfElements(), 0);
}

// Each test above runs once with SQLite and once with Firebird, so the SQL in the tests has to be
// valid in both.
INSTANTIATE_TEST_SUITE_P(Db, RightsPagesTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
