/*
 * Checks what TSystemTables writes into a configuration container, without a database. The
 * definition is built once into an empty container, where totals and some chosen tables are
 * compared, and once into a container that already describes a table, where the merging is
 * checked. The last test looks at the rows a new database starts with. The containers are trees
 * with a current position, so a test that moves it returns to the root before handing the
 * container over.
 */
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"

#include <gtest/gtest.h>

namespace {

// The totals are not all of one kind: foreignKeys adds up the single keys, while indexes counts
// the tables that have an Indexes container, and defaults the fields that have a DefaultValue.
struct Counts {
    int tables = 0, fields = 0, foreignKeys = 0, indexes = 0, defaults = 0;
};

// Expects the position at the root, with tables as its direct elements. Each table must have a
// Fields container; ForeignKeys and Indexes may be absent and then add nothing.
Counts count(const TGConfigurationContainer &definition)
{
    Counts c;
    for (int t = 0; t < definition.currentGetCountOfElements(); ++t) {
        const TGConfigurationContainer *table = definition.currentGetElement(t);
        ++c.tables;
        const TGConfigurationContainer *fields = table->currentFindElement(QStringLiteral("Fields"));
        for (int f = 0; f < fields->currentGetCountOfElements(); ++f) {
            ++c.fields;
            if (fields->currentGetElement(f)->currentFindElement(QStringLiteral("DefaultValue")))
                ++c.defaults;
        }
        if (const TGConfigurationContainer *keys = table->currentFindElement(QStringLiteral("ForeignKeys")))
            c.foreignKeys += keys->currentGetCountOfElements();
        if (table->currentFindElement(QStringLiteral("Indexes")))
            ++c.indexes;
    }
    return c;
}

TEST(SystemTables, EmptyContainerGetsExactlyTheTwentyOneTables)
{
    TGConfigurationContainer definition;
    TSystemTables::addSystemTablesDefinition(definition);
    const Counts c = count(definition);
    // The totals are a net under the whole definition: a table, column or key added or dropped
    // changes one of them and has to be entered here.
    EXPECT_EQ(c.tables, 21);
    EXPECT_EQ(c.fields, 145);
    EXPECT_EQ(c.foreignKeys, 24);
    EXPECT_EQ(c.indexes, 0);
    EXPECT_EQ(c.defaults, 0);
    EXPECT_EQ(TSystemTables::allNames().size(), 21);

    const TGConfigurationContainer *log = definition.currentFindElement(SystemTableNames::SYS_LOG);
    // A table without foreign keys has no such container at all, not an empty one.
    EXPECT_EQ(log->currentFindElement(QStringLiteral("ForeignKeys")), nullptr);
    EXPECT_EQ(definition.currentFindElement(SystemTableNames::SYS_DB_LOG)->currentFindElement(QStringLiteral("ForeignKeys")),
              nullptr);
    EXPECT_EQ(log->currentGetInteger(QStringLiteral("Number")), 1019);
    EXPECT_TRUE(log->currentGetBoolean(QStringLiteral("System")));

    // Fields keep their column order; key fields are required too.
    const TGConfigurationContainer *fields = log->currentFindElement(QStringLiteral("Fields"));
    // Asserted first, because the positions checked next mean something only in a container that
    // keeps the order of insertion.
    ASSERT_TRUE(fields->IsUnSortedContainer());
    EXPECT_EQ(fields->currentGetNameOfElement(0), QStringLiteral("applicationID"));
    EXPECT_EQ(fields->currentGetNameOfElement(7), QStringLiteral("GDecription"));
    const TGConfigurationContainer *stamp = fields->currentFindElement(QStringLiteral("GTimeStampAddValue"));
    EXPECT_TRUE(stamp->currentGetBoolean(QStringLiteral("Primary")));
    EXPECT_TRUE(stamp->currentGetBoolean(QStringLiteral("Required")));
    // An optional field lacks the Required element; it is not stored as false. Code that reads the
    // definition has to take absence as no.
    EXPECT_EQ(fields->currentFindElement(QStringLiteral("GComment"))->currentFindElement(QStringLiteral("Required")),
              nullptr);

    const TGConfigurationContainer *owner = definition.currentFindElement(SystemTableNames::SYS_RMRE)
                                                ->currentFindElement(QStringLiteral("ForeignKeys"))
                                                ->currentFindElement(QStringLiteral("PatriUzivateli"));
    // The key has two columns, so an owner is looked up within its application.
    EXPECT_EQ(owner->currentGetString(QStringLiteral("DetailTableFields")), QStringLiteral("applicationID, OwnerName"));
    EXPECT_TRUE(owner->currentGetBoolean(QStringLiteral("GenerateTriggerForUpdate")));
    EXPECT_EQ(owner->currentGetInteger(QStringLiteral("DeleteRule")), 1);
}

TEST(SystemTables, ExistingTableIsUpdatedInPlaceAndEmptyContainersGo)
{
    TGConfigurationContainer definition;
    // The table given beforehand has a title to be overwritten, an unknown entry to be kept, a
    // column of its own and a system column with a wrong type.
    TGConfigurationContainer *usr = definition.setContext(QStringLiteral("SYS_USR"), true);
    usr->currentSetString(QStringLiteral("Title"), QStringLiteral("old"), true);
    usr->currentSetString(QStringLiteral("Extra"), QStringLiteral("kept"), true);
    // Created as unsorted, so Own and UserName stay in the order in which they are added, which
    // the positions below rely on.
    TGConfigurationContainer *fields = usr->setUnSortedContext(QStringLiteral("Fields"), true);
    fields->setContext(QStringLiteral("Own"), true)->currentSetString(QStringLiteral("Type"), QStringLiteral("SMALLINT"), true);
    fields->setContext(QStringLiteral("UserName"), true)->currentSetString(QStringLiteral("Type"), QStringLiteral("CHAR(99)"), true);
    // Three nested levels with nothing in them. Once the deepest is removed the one above is empty
    // as well, so the whole branch has to go.
    definition.setContext(QStringLiteral("Elsewhere/Empty/Deeper"), true);
    definition.setContext(QString(), false);

    TSystemTables::addSystemTablesDefinition(definition);

    EXPECT_EQ(definition.currentFindElement(QStringLiteral("Elsewhere")), nullptr);
    // The table and its fields are looked up again after the update; the pointers taken earlier
    // are not relied on.
    usr = definition.currentFindElement(QStringLiteral("SYS_USR"));
    EXPECT_EQ(usr->currentGetString(QStringLiteral("Title")), QStringLiteral("Uživatelé"));
    EXPECT_EQ(usr->currentGetString(QStringLiteral("Extra")), QStringLiteral("kept"));
    fields = usr->currentFindElement(QStringLiteral("Fields"));
    // Twelve system columns and Own make 13. UserName is in both sets and is counted once, so it
    // was updated and not added a second time.
    EXPECT_EQ(fields->currentGetCountOfElements(), 13);
    EXPECT_EQ(fields->currentGetNameOfElement(0), QStringLiteral("Own"));
    EXPECT_EQ(fields->currentGetNameOfElement(1), QStringLiteral("UserName"));
    // Columns already present keep their places, and the missing ones follow after them. That is
    // why applicationID, the first column in a fresh definition, comes third here if it is not
    // given beforehand.
    EXPECT_EQ(fields->currentGetNameOfElement(2), QStringLiteral("applicationID"));
    EXPECT_EQ(fields->currentFindElement(QStringLiteral("UserName"))->currentGetString(QStringLiteral("Type")),
              QStringLiteral("CHAR(25)"));
}

TEST(SystemTables, DefaultRowsOfUsersAndGroups)
{
    TGConfigurationContainer records;
    TSystemTables::addSystemDefaultRecords(records, QStringLiteral("KVORIX"));
    const TGConfigurationContainer *users = records.currentFindElement(QStringLiteral("SYS_USR"));
    ASSERT_EQ(users->currentGetCountOfElements(), 2);
    // The rows of a table are named by a number of six digits starting at 000000, separately for
    // each table.
    const TGConfigurationContainer *admin = users->currentFindElement(QStringLiteral("000000"));
    EXPECT_EQ(admin->currentGetString(QStringLiteral("UserName")), QStringLiteral("SPRÁVCE"));
    // The values of a row are held as text, also where they stand for a number or a flag.
    EXPECT_EQ(admin->currentGetString(QStringLiteral("GAdmin")), QStringLiteral("1"));
    EXPECT_EQ(admin->currentGetString(QStringLiteral("applicationID")), QStringLiteral("KVORIX"));
    EXPECT_TRUE(admin->currentGetBoolean(QStringLiteral("__NotInsertIfUpgrade__")));
    const TGConfigurationContainer *implicit = users->currentFindElement(QStringLiteral("000001"));
    EXPECT_EQ(implicit->currentGetString(QStringLiteral("UserName")), QStringLiteral("¤"));
    // The marker is present on the administrator, the group and the security type, but not on this
    // user. Absence is checked, since a false value would be an element too.
    EXPECT_EQ(implicit->currentFindElement(QStringLiteral("__NotInsertIfUpgrade__")), nullptr);
    const TGConfigurationContainer *group =
        records.currentFindElement(QStringLiteral("SYS_GRP"))->currentFindElement(QStringLiteral("000000"));
    EXPECT_EQ(group->currentGetString(QStringLiteral("GroupName")), QStringLiteral("VŠICHNI"));
    EXPECT_TRUE(group->currentGetBoolean(QStringLiteral("__NotInsertIfUpgrade__")));
    const TGConfigurationContainer *security =
        records.currentFindElement(QStringLiteral("SYS_VAR"))->currentFindElement(QStringLiteral("000000"));
    EXPECT_EQ(security->currentGetString(QStringLiteral("Name")), QStringLiteral("SecurityType"));
    EXPECT_EQ(security->currentGetString(QStringLiteral("Val")), QStringLiteral("0"));
    EXPECT_TRUE(security->currentGetBoolean(QStringLiteral("__NotInsertIfUpgrade__")));
}

} // namespace
