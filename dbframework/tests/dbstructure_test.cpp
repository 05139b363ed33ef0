/*
 * Tests TDBStructure without a database: the parsing of type texts, queries on a definition, the
 * exact failure messages, and the storing of state in containers and files. Type texts go straight
 * to the static parseFieldType. The remaining queries run on a definition the fixture assembles
 * from nested containers, in which several entries are left incomplete on purpose, so that each
 * leads to its own message. Positions in that definition matter, because tests address tables and
 * fields by index. Adding or moving an entry in the fixture therefore shifts the expected results
 * of several tests.
 */
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One type text with the result expected from parsing it.
struct TypeCase {
    const char *text;
    TDBFieldKind kind; // Unknown: the text is an error
    // Not looked at when kind is Unknown, because the loop goes on to the next case once the
    // exception is seen. A 0 elsewhere means the kind carries no size.
    int size;
};

TEST(DBStructureTypeText, KindsAndSizes)
{
    // The table fixes several rules. Case is ignored, as "integer" and "char(10)" show. CHAR and
    // BYTES need a size above zero, while a bare MEMO gets 1. The second number of BLOB picks the
    // kind: 1 gives Memo, 3 FmtMemo, 5 Graphic, and 6 is refused. Number 4 needs a first number
    // above zero, so BLOB(2,4) passes with size 2 and BLOB(0,4) fails. A space before the bracket
    // is an error, and so is a longer word that merely begins like a known one, such as VARCHAR2X.
    const TypeCase cases[] = {
        {"SMALLINT", TDBFieldKind::Smallint, 0},
        {"INT", TDBFieldKind::Integer, 0},
        {"integer", TDBFieldKind::Integer, 0},
        {"BIGINT", TDBFieldKind::Largeint, 0},
        {"DECIMAL(10,2)", TDBFieldKind::BCD, 0},
        {"NUMERIC", TDBFieldKind::Float, 0},
        {"FLOAT", TDBFieldKind::Float, 0},
        {"char(10)", TDBFieldKind::String, 10},
        {"VARCHAR2(40)", TDBFieldKind::String, 40},
        {"DATE", TDBFieldKind::Date, 0},
        {"TIME", TDBFieldKind::Time, 0},
        {"TIMESTAMP", TDBFieldKind::DateTime, 0},
        {"DATETIME", TDBFieldKind::DateTime, 0},
        {"BOOLEAN", TDBFieldKind::Boolean, 0},
        {"MONEY", TDBFieldKind::Currency, 0},
        {"AUTOINC", TDBFieldKind::AutoInc, 0},
        {"BYTES(16)", TDBFieldKind::Bytes, 16},
        {"MEMO", TDBFieldKind::Memo, 1},
        {"MEMO(7)", TDBFieldKind::Memo, 7},
        {"BLOB(0,0)", TDBFieldKind::Blob, 0},
        {"BLOB(0,1)", TDBFieldKind::Memo, 1},
        {"BLOB(0,2)", TDBFieldKind::Blob, 0},
        {"BLOB(0,3)", TDBFieldKind::FmtMemo, 0},
        {"BLOB(2,4)", TDBFieldKind::ParadoxOle, 2},
        {"BLOB(0,5)", TDBFieldKind::Graphic, 0},
        {"BLOB", TDBFieldKind::Blob, 0},
        {"CHAR(x)", TDBFieldKind::Unknown, 0},
        {"CHAR(0)", TDBFieldKind::Unknown, 0},
        {"CHAR", TDBFieldKind::Unknown, 0},
        {"BYTES", TDBFieldKind::Unknown, 0},
        {"BLOB(0,4)", TDBFieldKind::Unknown, 0},
        {"BLOB(0,6)", TDBFieldKind::Unknown, 0},
        {"CHAR (10)", TDBFieldKind::Unknown, 0},
        {"VARCHAR2X(10)", TDBFieldKind::Unknown, 0},
    };
    for (const TypeCase &c : cases) {
        // Adds the type text to a failure report, since the cases share the same few checks.
        SCOPED_TRACE(c.text);
        if (c.kind == TDBFieldKind::Unknown) {
            EXPECT_THROW(TDBStructure::parseFieldType(QStringLiteral("T"), QStringLiteral("F"), QString::fromLatin1(c.text)),
                         TGException);
            continue;
        }
        const TDBFieldTypeInfo info =
            TDBStructure::parseFieldType(QStringLiteral("T"), QStringLiteral("F"), QString::fromLatin1(c.text));
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.size, c.size);
    }
}

TEST(DBStructureTypeText, Reasons)
{
    // Returns the text of the exception, or an empty string if parsing succeeds, so that a missing
    // error shows up as a failed comparison.
    auto reason = [](const char *text) {
        try {
            TDBStructure::parseFieldType(QStringLiteral("Osoba"), QStringLiteral("RC"), QString::fromLatin1(text));
        } catch (const TGException &e) {
            return e.message();
        }
        return QString();
    };
    // Three separate reasons: a known type without its size, a word that is no type at all, and a
    // BLOB number outside the known ones. The table and field names passed in serve just to name
    // the place in the message.
    EXPECT_EQ(reason("CHAR"), QStringLiteral("U tabulky \"Osoba\" v definici pole \"RC\" je chybně zadaná velikost u "
                                             "typu \"CHAR\" !"));
    EXPECT_EQ(reason("TEXT(5)"), QStringLiteral("U tabulky \"Osoba\" v definici pole \"RC\" nelze rozeznat typ!"));
    EXPECT_EQ(reason("BLOB(0,6)"),
              QStringLiteral("U tabulky \"Osoba\" v definici pole \"RC\". Nelze rozeznat druh typu BLOB"));
}

// Supplies a definition with the tables Osoba and Karta and a stray value beside them. Osoba has
// usable fields as well as faulty ones; Karta has a title but neither a number nor fields, which
// makes it the failing case for queries by index.
class DBStructureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TGConfigurationContainer tables;
        TGConfigurationContainer *osoba = tables.setContext(QStringLiteral("Osoba"), true);
        osoba->currentSetInteger(QStringLiteral("Number"), 200, true);
        osoba->currentSetString(QStringLiteral("Title"), QStringLiteral("Osoby"), true);
        // The unsorted context keeps fields in the order they are added, which the index-based
        // tests rely on: RC is 0, Prijmeni 1, Jmeno 2, Poznamka 3, Spatne 4, Stav 5 and NotAField
        // 6. Tables, by contrast, come back sorted by name.
        TGConfigurationContainer *fields = osoba->setUnSortedContext(QStringLiteral("Fields"), true);
        addField(fields, "RC", "CHAR(15)", "Rodné číslo", true, true);
        addField(fields, "Prijmeni", "CHAR(30)", "Příjmení", true, false);
        // Has a type but no title, while Poznamka below has a title but no type; each triggers a
        // different message.
        addField(fields, "Jmeno", "CHAR(30)", nullptr, false, false);
        addField(fields, "Poznamka", nullptr, "Poznámka", false, false);
        // The bracket is left open and holds no number, so the failure appears when the type is
        // parsed, not when the definition is set.
        addField(fields, "Spatne", "CHAR(x", "Špatně", false, false);
        fields->setContext(QStringLiteral("Stav"), true)->currentSetString(QStringLiteral("DefaultValue"), QStringLiteral("1,5"), true);
        // Asking for Stav a second time reaches the container made above, so the field still
        // counts once.
        fields->setContext(QStringLiteral("Stav"), true)->currentSetString(QStringLiteral("Type"), QStringLiteral("FLOAT"), true);
        // A plain value among the field containers. It is counted and listed like a field, but
        // reading it by index has to fail.
        fields->currentSetString(QStringLiteral("NotAField"), QStringLiteral("x"), true);
        TGConfigurationContainer *karta = tables.setContext(QStringLiteral("Karta"), true);
        karta->currentSetString(QStringLiteral("Title"), QStringLiteral("Karty"), true);
        // Same idea one level up: a value where a table's container is expected.
        tables.currentSetInteger(QStringLiteral("Stray"), 1, true);
        tables.setContext(QString(), false);
        structure.setDefinition(tables);
    }

    // Null texts and false flags leave their items out, which is how the incomplete fields are
    // made.
    static void addField(TGConfigurationContainer *fields, const char *name, const char *type, const char *title,
                         bool required, bool primary)
    {
        TGConfigurationContainer *f = fields->setContext(QString::fromUtf8(name), true);
        if (type)
            f->currentSetString(QStringLiteral("Type"), QString::fromUtf8(type), true);
        if (title)
            f->currentSetString(QStringLiteral("Title"), QString::fromUtf8(title), true);
        if (required)
            f->currentSetBoolean(QStringLiteral("Required"), true, true);
        if (primary)
            f->currentSetBoolean(QStringLiteral("Primary"), true, true);
    }

    // Turns a failure into text that can be compared. A call that does not throw gives "<no
    // failure>", which no expected message equals; exceptions of other types pass through and fail
    // the test.
    static QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no failure>");
    }

    TDBStructure structure{nullptr, QStringLiteral("KVORIX")};
};

TEST_F(DBStructureTest, QueriesAnswerWithoutRegardToCase)
{
    EXPECT_TRUE(structure.isLoaded());
    EXPECT_TRUE(structure.tableExists(QStringLiteral("OSOBA")));
    EXPECT_FALSE(structure.tableExists(QStringLiteral("Nic")));
    EXPECT_EQ(structure.getTableTitle(QStringLiteral("osoba")), QStringLiteral("Osoby"));
    // Titles fall back to the name as it was passed in, both for an unknown table and for a field
    // without a title, so callers always have something to show.
    EXPECT_EQ(structure.getTableTitle(QStringLiteral("Nic")), QStringLiteral("Nic"));
    EXPECT_EQ(structure.getFieldTitle(QStringLiteral("Osoba"), QStringLiteral("prijmeni")), QStringLiteral("Příjmení"));
    EXPECT_EQ(structure.getFieldTitle(QStringLiteral("Osoba"), QStringLiteral("Jmeno")), QStringLiteral("Jmeno"));
    EXPECT_EQ(structure.getFieldTitle(QStringLiteral("Nic"), QStringLiteral("X")), QStringLiteral("X"));
    EXPECT_EQ(structure.getFieldType(QStringLiteral("osoba"), QStringLiteral("rc")), TDBFieldKind::String);
    EXPECT_TRUE(structure.isFieldRequired(QStringLiteral("Osoba"), QStringLiteral("Prijmeni")));
    EXPECT_FALSE(structure.isFieldRequired(QStringLiteral("Osoba"), QStringLiteral("Jmeno")));
    // An unknown table counts as "not required" here, whereas getFieldType throws in that
    // situation.
    EXPECT_FALSE(structure.isFieldRequired(QStringLiteral("Nic"), QStringLiteral("Jmeno")));
    EXPECT_EQ(structure.getFieldDefaultValue(QStringLiteral("Osoba"), QStringLiteral("Stav")), QStringLiteral("1,5"));
    EXPECT_EQ(structure.getFieldDefaultValue(QStringLiteral("Osoba"), QStringLiteral("RC")), QString());

    // The same list is reused on purpose: each call must replace its contents, not add to them. It
    // goes from seven names to RC alone, and then to empty for the unknown table.
    QStringList fields;
    structure.getTableFields(QStringLiteral("Osoba"), fields, false);
    EXPECT_EQ(fields, (QStringList{"RC", "Prijmeni", "Jmeno", "Poznamka", "Spatne", "Stav", "NotAField"}));
    structure.getPrimaryKeyFields(fields, QStringLiteral("Osoba"));
    EXPECT_EQ(fields, QStringList{"RC"});
    structure.getTableFields(QStringLiteral("Nic"), fields, false);
    EXPECT_TRUE(fields.isEmpty());
    EXPECT_EQ(structure.getCountOfFields(QStringLiteral("Osoba")), 7);

    QString name, title;
    TDBFieldKind kind;
    int size = 0;
    bool required = false, primary = false;
    // Index 0 is RC, whose CHAR(15) has to come back as size 15 with both flags set.
    structure.getFieldByIndex(QStringLiteral("Osoba"), 0, name, title, kind, size, required, primary);
    EXPECT_EQ(name, QStringLiteral("RC"));
    EXPECT_EQ(size, 15);
    EXPECT_TRUE(required && primary);
}

TEST_F(DBStructureTest, TablesByIndexInNameOrder)
{
    // Sorted by name, the items are Karta, Osoba and Stray, so the stray value is included in the
    // count although it is no table.
    EXPECT_EQ(structure.getCountOfTables(), 3);
    QString name, title;
    int number = 0;
    // Starts as true so that the false checked later proves the call has written it.
    bool system = true;
    // Karta sorts first and has no number, which a query by index insists on.
    EXPECT_EQ(messageOf([&] { structure.getTableByIndex(0, name, title, number, system); }),
              QStringLiteral("Chyba v metodě TDBStructure.getTableByIndex ! Tabulka: \"Karta\" namá v definici "
                             "struktury databáze definováno číslo!"));
    structure.getTableByIndex(1, name, title, number, system);
    EXPECT_EQ(name, QStringLiteral("Osoba"));
    EXPECT_EQ(number, 200);
    EXPECT_FALSE(system);
    EXPECT_EQ(messageOf([&] { structure.getTableByIndex(2, name, title, number, system); }),
              QStringLiteral("Chyba v metodě TDBStructure.getTableByIndex ! Prvek s indexem: 2 v ccf kontejneru se "
                             "strukturou databáze není kontejner s definicí tabulky!"));
    // Three items make 2 the last valid index, so 3 is the first one out of range.
    EXPECT_EQ(messageOf([&] { structure.getTableByIndex(3, name, title, number, system); }),
              QStringLiteral("Chyba v metodě TDBStructure.getTableByIndex ! Index tabulky mimo rozsah!"));
}

TEST_F(DBStructureTest, FailureMessages)
{
    QString name, title;
    TDBFieldKind kind;
    int size = 0;
    bool required = false, primary = false;
    // Reads one field by index and returns the failure text. The output variables are shared
    // between calls and their values are not checked here.
    auto byIndex = [&](const char *table, int index) {
        return messageOf([&] {
            structure.getFieldByIndex(QString::fromLatin1(table), index, name, title, kind, size, required, primary);
        });
    };
    // A missing title is an error here, although getFieldTitle answers the same field with its
    // name.
    EXPECT_EQ(byIndex("Osoba", 2), QStringLiteral("Chyba v metodě TDBStructure.getFieldByIndex ! Pole: \"Jmeno\" "
                                                  "Tabulky: \"Osoba\" namá v definici struktury databáze definován "
                                                  "titulek!"));
    // The reason from the type analysis is appended after a carriage return, so the message names
    // both the failing method and the cause.
    EXPECT_EQ(byIndex("Osoba", 3), QStringLiteral("Chyba v metodě TDBStructure.getFieldByIndex ! Chyba při analýze "
                                                  "definice pole: \"Poznamka\" .\rU tabulky \"Osoba\" v definici pole "
                                                  "\"Poznamka\" není zadán typ!"));
    EXPECT_EQ(byIndex("Osoba", 6), QStringLiteral("Chyba v metodě TDBStructure.getFieldByIndex ! Prvek s indexem: 6 v "
                                                  "ccf kontejneru se seznamem sloupců tabulky: \"Osoba\" není kontejner "
                                                  "s definicí pole!"));
    // Osoba has seven entries, so index 7 is just past the end.
    EXPECT_EQ(byIndex("Osoba", 7),
              QStringLiteral("Chyba v metodě TDBStructure.getFieldByIndex ! Index pole tabulky: \"Osoba\" mimo rozsah!"));
    EXPECT_EQ(byIndex("Karta", 0), QStringLiteral("Chyba v metodě TDBStructure.getFieldByIndex ! Tabulka: \"Karta\" v "
                                                  "definici struktury databáze neexistuje, nebo nemá definovaná žádná "
                                                  "pole!"));
    // Counting the fields of an unknown table throws, while getTableFields returns an empty list
    // for it.
    EXPECT_EQ(messageOf([&] { structure.getCountOfFields(QStringLiteral("Nic")); }),
              QStringLiteral("Chyba v metodě TDBStructure.getCountOfFields ! Tabulka: \"Nic\" v definici struktury "
                             "databáze neexistuje, nebo nemá definovaná žádná pole!"));

    // Asks for a field's type by name, which has message texts of its own, different from those of
    // the query by index.
    auto type = [&](const char *field) {
        return messageOf([&] { structure.getFieldType(QStringLiteral("Osoba"), QString::fromLatin1(field)); });
    };
    EXPECT_EQ(type("Nic"), QStringLiteral("Chyba v metodě TDBStructure.getFieldType !\rTabulka: \"Osoba\", nebo pole: "
                                          "\"Nic\" v definici struktury databáze neexistují!"));
    EXPECT_EQ(type("Poznamka"), QStringLiteral("Chyba v metodě TDBStructure.getFieldType !\rPole: \"Poznamka\" tabulky: "
                                               "\"Osoba\" namá v definici struktury databáze definován typ!"));
    // "CHAR(x" is reported as a wrong size of CHAR, the same reason parseFieldType gives for a
    // CHAR without any size.
    EXPECT_EQ(type("Spatne"), QStringLiteral("Chyba v metodě TDBStructure.getFieldType ! Chyba při analýze typu "
                                             "pole.\rU tabulky \"Osoba\" v definici pole \"Spatne\" je chybně zadaná "
                                             "velikost u typu \"CHAR\" !"));
}

TEST_F(DBStructureTest, SystemTablesAreKnownWithoutADefinition)
{
    EXPECT_FALSE(structure.isSystemTable(QStringLiteral("Osoba")));
    // Drops the definition; names such as SYS_USR must still be recognised, in any case, while
    // Osoba is unknown from here on.
    structure.clear();
    EXPECT_FALSE(structure.isLoaded());
    EXPECT_TRUE(structure.isSystemTable(QStringLiteral("SYS_USR")));
    EXPECT_TRUE(structure.isSystemTable(QStringLiteral("sys_db_log")));
    EXPECT_FALSE(structure.isSystemTable(QStringLiteral("Osoba")));
    // Starts with an entry to show that the list is emptied even when there is no definition to
    // read.
    QStringList fields{"x"};
    structure.getTableFields(QStringLiteral("Osoba"), fields, false);
    EXPECT_TRUE(fields.isEmpty());
}

TEST_F(DBStructureTest, StateTravelsThroughAContainer)
{
    // The time stamps have fractions that a double holds exactly, so the comparisons after loading
    // can be exact too.
    structure.setDatabaseVersionTimeStamp(40000.5);
    structure.setReportsVersionTimeStamp(40001.25);
    structure.setRestructuringUncompleted(1);
    structure.setUncompleteRestructuringApplicationCode(QStringLiteral("KVORIX, ZEP"));
    TGConfigurationContainer state;
    // Storing has to clear the container first; an item left from earlier use must not survive
    // beside the new state.
    state.currentSetString(QStringLiteral("Old"), QStringLiteral("gone"), true);
    structure.storeToContainer(state);
    EXPECT_EQ(state.currentIndexOf(QStringLiteral("Old")), -1);

    TDBStructure copy(nullptr, QStringLiteral("KVORIX"));
    copy.loadFromContainer(state);
    EXPECT_TRUE(copy.definition().currentIsEqual(structure.definition()));
    EXPECT_EQ(copy.databaseVersionTimeStamp(), 40000.5);
    EXPECT_EQ(copy.reportsVersionTimeStamp(), 40001.25);
    EXPECT_EQ(copy.restructuringUncompleted(), 1);
    EXPECT_EQ(copy.uncompleteRestructuringApplicationCode(), QStringLiteral("KVORIX, ZEP"));

    // The item is required: loading must throw when it is missing, not carry on with a default.
    state.currentDeleteItem(QStringLiteral("FRestructuringUncompleted"));
    EXPECT_THROW(copy.loadFromContainer(state), TGException);
}

TEST(DBStructureFiles, VersionOfAMissingOrBrokenFileIsZero)
{
    QTemporaryDir dir;
    // A missing file gives 0 and no exception, so a caller cannot tell it apart from an unreadable
    // one.
    EXPECT_EQ(TDBStructure::getVersionTimeStampOfFile(dir.filePath(QStringLiteral("none.sdf"))), 0);
    TGConfigurationContainer file;
    file.currentSetDateTime(QStringLiteral("VersionTimeStamp"), 45000.5, true);
    file.saveToFile(dir.filePath(QStringLiteral("a.sdf")));
    EXPECT_EQ(TDBStructure::getVersionTimeStampOfFile(dir.filePath(QStringLiteral("a.sdf"))), 45000.5);
    QFile broken(dir.filePath(QStringLiteral("b.sdf")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a container");
    // Closing writes the buffered text to disk; otherwise the next call could find an empty file
    // instead of a malformed one.
    broken.close();
    EXPECT_EQ(TDBStructure::getVersionTimeStampOfFile(broken.fileName()), 0);
    // The test program has no definition file beside it.
    EXPECT_EQ(TDBStructure::getSDFVersionTimeStamp(), 0);
}

} // namespace
