// The statements the creator writes on each of the six platforms, collected
// instead of run.

#include "DBCreator.h"
#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

namespace {

// The order here is the order of the columns in the expected-text tables below: Jet, SQL Server,
// InterBase, Oracle, Sybase ASA, SQLite. Loops use one index for both, so moving an entry here
// without moving the matching columns compares one platform's output with another's text.
const TDBPlatformCode kPlatforms[] = {dbpJet, dbpSQLServer, dbpInterBase, dbpOracle, dbpSybaseASA, dbpSQLite};

// The creator hands each statement to a callback, and the callback appends it to the list, so a
// test can read the SQL in the order it was issued. The list is declared ahead of the creator, so
// it already exists when the creator is built and still exists while the creator is destroyed.
struct Collected {
    QStringList statements;
    std::unique_ptr<TDatabaseCreator> creator;
    // The callback captures the address of this object. A Collected must therefore stay where it
    // was built: moving one would leave the callback writing into the old object's list. The tests
    // keep it as a local variable for that reason.
    explicit Collected(TDBPlatformCode platform)
        : creator(TDatabaseCreator::forPlatform(platform, QStringLiteral("KVORIX"),
                                                [this](const QString &sql) { statements << sql; }))
    {
    }
};

// Required and Primary are written only when they are asked for, so a plain field has no such
// entry at all and the creator has to treat its absence as false. The caller owns the result;
// currentAddItem can take it over directly when a table is put together.
std::unique_ptr<TGConfigurationContainer> field(const char *type, bool required = false, bool primary = false)
{
    auto f = std::make_unique<TGConfigurationContainer>();
    f->currentSetString(QStringLiteral("Type"), QString::fromUtf8(type), true);
    if (required)
        f->currentSetBoolean(QStringLiteral("Required"), true, true);
    if (primary)
        f->currentSetBoolean(QStringLiteral("Primary"), true, true);
    return f;
}

// A new creator is made for each call, so nothing carries over between types or platforms. The
// primary flag is an output the callers of this helper do not need, and it is dropped here. The
// temporary field lives until the call that reads it has returned.
QString columnText(TDBPlatformCode platform, const char *type, bool required = false)
{
    Collected c(platform);
    bool primary = false;
    return c.creator->getFieldDefinitionSQL(QStringLiteral("T"), QStringLiteral("F"), *field(type, required), primary);
}

// Every recognised type word on every platform: the column text after "F ".
TEST(DBCreatorTexts, TypeWordsOnEveryPlatform)
{
    // One row holds the type word as written in a definition, followed by the text expected on
    // each platform in the order of kPlatforms.
    struct Case {
        const char *type;
        const char *jet, *sqlServer, *interBase, *oracle, *asa, *sqlite;
    };
    // Many rows show words that must pass through untouched. Letter case matters for some:
    // "INTEGER" becomes NUMBER(9) on Oracle but "integer" stays as written, while "char(10)" is
    // translated just like its upper-case form. CHAR becomes NVARCHAR on SQL Server, yet
    // VARCHAR(50) is kept there and changes only on Oracle. Of the BLOB forms, (0,0), (0,1) and
    // the bare word are translated, and (80,2) and (0,5) are not.
    const Case cases[] = {
        {"SMALLINT", "SMALLINT", "SMALLINT", "SMALLINT", "NUMBER(9)", "SMALLINT", "SMALLINT"},
        {"BIGINT", "BIGINT", "BIGINT", "BIGINT", "NUMBER(18)", "BIGINT", "BIGINT"},
        {"INT", "INT", "INT", "INT", "NUMBER(9)", "INT", "INT"},
        {"INTEGER", "INTEGER", "INTEGER", "INTEGER", "NUMBER(9)", "INTEGER", "INTEGER"},
        {"integer", "integer", "integer", "integer", "integer", "integer", "integer"},
        {"NUMBER(10)", "NUMBER(10)", "NUMBER(10)", "NUMBER(10)", "NUMBER(10)", "NUMBER(10)", "NUMBER(10)"},
        {"DECIMAL(10,2)", "DECIMAL(10,2)", "DECIMAL(10,2)", "DECIMAL(10,2)", "DECIMAL(10,2)", "DECIMAL(10,2)",
         "DECIMAL(10,2)"},
        {"NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC", "NUMERIC"},
        {"FLOAT", "FLOAT", "FLOAT", "FLOAT", "FLOAT", "FLOAT", "FLOAT"},
        {"CHARACTER(5)", "TEXT(5) WITH COMPRESSION", "NVARCHAR(5)", "VARCHAR(5)", "VARCHAR2(5)", "VARCHAR(5)",
         "VARCHAR(5)"},
        {"CHAR(25)", "TEXT(25) WITH COMPRESSION", "NVARCHAR(25)", "VARCHAR(25)", "VARCHAR2(25)", "VARCHAR(25)",
         "VARCHAR(25)"},
        {"char(10)", "TEXT(10) WITH COMPRESSION", "NVARCHAR(10)", "VARCHAR(10)", "VARCHAR2(10)", "VARCHAR(10)",
         "VARCHAR(10)"},
        {"VARCHAR(50)", "VARCHAR(50)", "VARCHAR(50)", "VARCHAR(50)", "VARCHAR2(50)", "VARCHAR(50)", "VARCHAR(50)"},
        {"VARCHAR2(50)", "VARCHAR2(50)", "VARCHAR2(50)", "VARCHAR2(50)", "VARCHAR2(50)", "VARCHAR2(50)", "VARCHAR2(50)"},
        {"NVARCHAR(7)", "NVARCHAR(7)", "NVARCHAR(7)", "NVARCHAR(7)", "NVARCHAR(7)", "NVARCHAR(7)", "NVARCHAR(7)"},
        {"NCHAR(5)", "NCHAR(5)", "NCHAR(5)", "NCHAR(5)", "NCHAR(5)", "NCHAR(5)", "NCHAR(5)"},
        {"DATETIME", "DATETIME", "DATETIME", "DATETIME", "DATE", "TIMESTAMP", "DATETIME"},
        {"DATE", "DATETIME", "DATETIME", "DATE", "DATE", "TIMESTAMP", "DATE"},
        {"TIMESTAMP", "DATETIME", "DATETIME", "TIMESTAMP", "DATE", "TIMESTAMP", "TIMESTAMP"},
        {"MONEY", "MONEY", "MONEY", "MONEY", "MONEY", "MONEY", "MONEY"},
        {"BOOLEAN", "BOOLEAN", "BOOLEAN", "BOOLEAN", "BOOLEAN", "BOOLEAN", "BOOLEAN"},
        {"MEMO", "MEMO WITH COMPRESSION", "TEXT", "BLOB(0,1)", "CLOB", "LONG VARCHAR", "TEXT"},
        {"BLOB(0,0)", "IMAGE", "IMAGE", "BLOB(0,0)", "BLOB", "LONG BINARY", "BLOB"},
        {"BLOB(0,1)", "MEMO WITH COMPRESSION", "TEXT", "BLOB(0,1)", "CLOB", "LONG VARCHAR", "TEXT"},
        {"BLOB", "IMAGE", "IMAGE", "BLOB", "BLOB", "LONG BINARY", "BLOB"},
        {"BLOB(80,2)", "BLOB(80,2)", "BLOB(80,2)", "BLOB(80,2)", "BLOB(80,2)", "BLOB(80,2)", "BLOB(80,2)"},
        {"BLOB(0,5)", "BLOB(0,5)", "BLOB(0,5)", "BLOB(0,5)", "BLOB(0,5)", "BLOB(0,5)", "BLOB(0,5)"},
        {"TIME", "TIME", "TIME", "TIME", "TIME", "TIME", "TIME"},
        {"CLOB", "CLOB", "CLOB", "CLOB", "CLOB", "CLOB", "CLOB"},
        {"BIT", "BIT", "BIT", "BIT", "BIT", "BIT", "BIT"},
        {"AUTOINC", "AUTOINC", "AUTOINC", "AUTOINC", "AUTOINC", "AUTOINC", "AUTOINC"},
        {"BYTES(16)", "BYTES(16)", "BYTES(16)", "BYTES(16)", "BYTES(16)", "BYTES(16)", "BLOB"},
        {"CHAR(1)", "TEXT(1) WITH COMPRESSION", "NVARCHAR(1)", "VARCHAR(1)", "VARCHAR2(1)", "VARCHAR(1)", "VARCHAR(1)"},
        {"CHAR(65535)", "TEXT(65535) WITH COMPRESSION", "NVARCHAR(65535)", "VARCHAR(65535)", "VARCHAR2(65535)",
         "VARCHAR(65535)", "VARCHAR(65535)"},
    };
    for (const Case &c : cases) {
        // Gathering the named columns into an array lets the index p pick both the platform and
        // its text. With p = 3 the platform is dbpOracle and the text is c.oracle, so "BIGINT"
        // must give "F NUMBER(18)".
        const char *expected[] = {c.jet, c.sqlServer, c.interBase, c.oracle, c.asa, c.sqlite};
        for (int p = 0; p < 6; ++p) {
            // The same EXPECT line serves every row and platform, so the trace is what tells a
            // failing combination apart from the others.
            SCOPED_TRACE(std::string(c.type) + " on platform " + std::to_string(p));
            EXPECT_EQ(columnText(kPlatforms[p], c.type), QStringLiteral("F ") + QString::fromUtf8(expected[p]));
        }
    }
}

// Each text must end in an EDatabseCreator whose message gives the reason and closes with the
// sentence that the table cannot be generated. Only a fragment of the reason is compared, because
// the message has other text around it.
TEST(DBCreatorTexts, BadTypeTextsRaiseBeforeAnythingRuns)
{
    struct Case {
        const char *type;
        const char *reason;
    };
    // These rows mark the borders of what the previous test accepts. A size may run from 1 to
    // 65535, so CHAR(65535) is translated above and CHAR(65536) fails here, as do zero, a letter
    // and a missing size. A blank before the bracket makes the type unrecognisable. BLOB(0,5)
    // passes through above, while BLOB(0,6) is refused.
    const Case cases[] = {
        {"", "není zadán typ"},
        {"CHAR (10)", "nelze rozeznat typ"},
        {"TEXT(10)", "nelze rozeznat typ"},
        {"CHAR", "chybně zadaná velikost u typu \"CHAR\""},
        {"CHAR(0)", "chybně zadaná velikost"},
        {"CHAR(x)", "chybně zadaná velikost"},
        {"CHAR(65536)", "chybně zadaná velikost"},
        {"BYTES", "chybně zadaná velikost u typu \"BYTES\""},
        {"BLOB(0,6)", "Nelze rozeznat druh typu BLOB"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        try {
            columnText(dbpSQLite, c.type);
            // This is reached only when the call above returned normally. Without it a type that
            // is wrongly accepted would skip the catch block and the test would pass.
            ADD_FAILURE() << "no error";
        } catch (const EDatabseCreator &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith(QStringLiteral("\rTuto tabulku nelze vygenerovat!")));
        }
    }
}

// The character set and collation belong in the InterBase text alone; the other five must leave
// them out although the field defines both. On InterBase the order counts: CHARACTER SET follows
// the type, then NOT NULL, then COLLATE.
TEST(DBCreatorTexts, ColumnFlagsInTheirPlaces)
{
    auto f = field("CHAR(25)", true);
    // The blanks around UTF8 are deliberate: the expected InterBase text holds the name with
    // single spaces, so the value has to be trimmed before it is written.
    f->currentSetString(QStringLiteral("CharacterSet"), QStringLiteral(" UTF8 "), true);
    f->currentSetString(QStringLiteral("Collation"), QStringLiteral("UNICODE_CI"), true);
    const QString expected[] = {
        "UserName TEXT(25) WITH COMPRESSION NOT NULL", "UserName NVARCHAR(25) NOT NULL",
        "UserName VARCHAR(25) CHARACTER SET UTF8 NOT NULL COLLATE UNICODE_CI", "UserName VARCHAR2(25) NOT NULL",
        "UserName VARCHAR(25) NOT NULL", "UserName VARCHAR(25) NOT NULL"};
    for (int p = 0; p < 6; ++p) {
        SCOPED_TRACE(p);
        Collected c(kPlatforms[p]);
        // The flag starts as true so that the check after the call proves something. The field has
        // no Primary entry, so the creator must set the flag to false itself; starting from false
        // would also pass if it were never written.
        bool primary = true;
        EXPECT_EQ(c.creator->getFieldDefinitionSQL(QStringLiteral("SYS_USR"), QStringLiteral("UserName"), *f, primary),
                  expected[p]);
        EXPECT_FALSE(primary);
    }
}

// A table with a key, an index of two columns in descending order, a foreign
// key and a table space.
std::unique_ptr<TGConfigurationContainer> sampleTable()
{
    auto t = std::make_unique<TGConfigurationContainer>();
    // The number becomes part of the generated object names, which is where PK1001_SYS_USR,
    // I1001_Jmeno and FK1001_PatriAplikaci in the tests come from.
    t->currentSetInteger(QStringLiteral("Number"), 1001, true);
    t->currentSetString(QStringLiteral("TableSpace"), QStringLiteral("USERS"), true);
    // The columns must come out in the order they are added: applicationID, UserName, GComment.
    // Sorting by name would put GComment before UserName and break the full statement compared for
    // Jet. The returned pointer refers to a container inside the table and must not be deleted.
    TGConfigurationContainer *fields = t->setUnSortedContext(QStringLiteral("Fields"), true);
    fields->currentAddItem(QStringLiteral("applicationID"), field("CHAR(15)", true, true));
    fields->currentAddItem(QStringLiteral("UserName"), field("CHAR(25)", true, true));
    fields->currentAddItem(QStringLiteral("GComment"), field("BLOB(0,1)"));
    // A path with a backslash opens both levels in one call, here the list of indexes and the
    // index inside it. The two field names are stored as one text with a comma and a blank, which
    // InterBase output repeats as it stands and the others take apart to put DESC after each name.
    TGConfigurationContainer *index = t->setContext(QStringLiteral("Indexes\\Jmeno"), true);
    index->currentSetString(QStringLiteral("indexFields"), QStringLiteral("UserName, GComment"), true);
    index->currentSetBoolean(QStringLiteral("Unique"), true, true);
    index->currentSetBoolean(QStringLiteral("Descending"), true, true);
    TGConfigurationContainer *key = t->setContext(QStringLiteral("ForeignKeys\\PatriAplikaci"), true);
    key->currentSetString(QStringLiteral("MasterTableName"), QStringLiteral("SYS_DDEF"), true);
    key->currentSetString(QStringLiteral("MasterTableFields"), QStringLiteral("applicationID"), true);
    key->currentSetString(QStringLiteral("DetailTableFields"), QStringLiteral("applicationID"), true);
    // Rule 0 means cascade and rule 1 means no action, which gives ON UPDATE CASCADE ON DELETE NO
    // ACTION in the SQLite table text.
    key->currentSetInteger(QStringLiteral("UpdateRule"), 0, true);
    key->currentSetInteger(QStringLiteral("DeleteRule"), 1, true);
    // Opening a path moves the container's current context, and the empty path puts it back at the
    // top, so the table is handed over in a known position.
    t->setContext(QString(), false);
    return t;
}

// The creator returns true because the table has key fields; the table named plain in TableErrors
// shows the opposite answer. The foreign key never appears as a statement of its own here, so
// exactly two are expected: the table and its index.
TEST(DBCreatorTexts, CreateTableAndIndexesOnEveryPlatform)
{
    const auto t = sampleTable();
    const QString cr = QStringLiteral("\r");
    for (TDBPlatformCode p : kPlatforms) {
        SCOPED_TRACE(int(p));
        Collected c(p);
        EXPECT_TRUE(c.creator->createTable(QStringLiteral("SYS_USR"), *t, true));
        ASSERT_EQ(c.statements.size(), 2);
        const QString create = c.statements[0];
        EXPECT_TRUE(create.startsWith(QStringLiteral("CREATE TABLE SYS_USR (") + cr));
        // Entries after the first start on a new line with a comma, and lines are parted by a bare
        // carriage return. The key lists its two fields in column order without a blank after the
        // comma.
        EXPECT_TRUE(create.contains(cr + QStringLiteral(", CONSTRAINT PK1001_SYS_USR PRIMARY KEY (applicationID,UserName)")
                                    + cr));
        // Only SQLite declares the foreign key with the table; only Oracle places it in a table space.
        EXPECT_EQ(create.contains(QStringLiteral(", CONSTRAINT FK1001_PatriAplikaci FOREIGN KEY (applicationID) "
                                                 "REFERENCES SYS_DDEF (applicationID) ON UPDATE CASCADE ON DELETE NO "
                                                 "ACTION")),
                  p == dbpSQLite);
        // Comparing two truth values checks both directions at once: the text has to be there on
        // the one platform and has to be missing on the other five. The foreign key check above
        // works the same way.
        EXPECT_EQ(create.endsWith(QStringLiteral(") TABLESPACE USERS")), p == dbpOracle);
        // Firebird alone knows a descending index; the others order each column.
        EXPECT_EQ(c.statements[1], p == dbpInterBase
                                       ? QStringLiteral("CREATE UNIQUE DESC INDEX I1001_Jmeno ON SYS_USR (UserName, GComment)")
                                       : QStringLiteral("CREATE UNIQUE INDEX I1001_Jmeno ON SYS_USR (UserName DESC, "
                                                        "GComment DESC)"));
    }
    Collected jet(dbpJet);
    jet.creator->createTable(QStringLiteral("SYS_USR"), *t, false);
    // The loop tests only pieces of the statement, so this compares one complete text, including
    // the places of the separators. value(0) yields an empty string when nothing was collected,
    // which fails the comparison instead of reading past the list.
    EXPECT_EQ(jet.statements.value(0),
              QStringLiteral("CREATE TABLE SYS_USR (\rapplicationID TEXT(15) WITH COMPRESSION NOT NULL\r, UserName "
                             "TEXT(25) WITH COMPRESSION NOT NULL\r, GComment MEMO WITH COMPRESSION\r, CONSTRAINT "
                             "PK1001_SYS_USR PRIMARY KEY (applicationID,UserName)\r)"));
}

// One creator serves three tables in turn, so the test also shows that a failed definition does
// not stop it from handling the next one.
TEST(DBCreatorTexts, TableErrors)
{
    Collected c(dbpSQLite);
    // This table has a field but no Number. That alone must raise the error, even though the field
    // is not part of a key and no index or foreign key is defined.
    TGConfigurationContainer noNumber;
    noNumber.setUnSortedContext(QStringLiteral("Fields"), true)->currentAddItem(QStringLiteral("A"), field("INTEGER"));
    noNumber.setContext(QString(), false);
    EXPECT_THROW(c.creator->createTable(QStringLiteral("T"), noNumber, false), EDatabseCreator);
    // Here the number is present and the fields are missing. The message must open with the
    // table's name and then give the reason, so both parts are checked separately.
    TGConfigurationContainer noFields;
    noFields.currentSetInteger(QStringLiteral("Number"), 5, true);
    try {
        c.creator->createTable(QStringLiteral("T"), noFields, false);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba při vytváření tabulky: 'T'\r")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("nemá definovaná žádná pole")));
    }
    // A table without key fields gets no key and answers so.
    TGConfigurationContainer plain;
    plain.currentSetInteger(QStringLiteral("Number"), 5, true);
    plain.setUnSortedContext(QStringLiteral("Fields"), true)->currentAddItem(QStringLiteral("A"), field("INTEGER"));
    plain.setContext(QString(), false);
    EXPECT_FALSE(c.creator->createTable(QStringLiteral("T"), plain, false));
    // Field A is not marked Primary, so no CONSTRAINT clause may be written. last() needs at least
    // one collected statement; it picks the one written for this table.
    EXPECT_FALSE(c.statements.last().contains(QStringLiteral("CONSTRAINT")));
}

// Names are limited to 25 characters with the prefix counted in. "PK1001_" takes 7 and "schema_"
// another 7, which leaves 11 for "TabulkaSDlo". The dot between schema and table turns into an
// underscore. A name that fits, such as PK1001_SYS_USR with 14 characters, is left whole.
TEST(DBCreatorTexts, NamesAreCut)
{
    EXPECT_EQ(TDatabaseCreator::getPrimaryKeyName(1001, QStringLiteral("SYS_USR")), QStringLiteral("PK1001_SYS_USR"));
    EXPECT_EQ(TDatabaseCreator::getPrimaryKeyName(1001, QStringLiteral("schema.TabulkaSDlouhymNazvem")),
              QStringLiteral("PK1001_schema_TabulkaSDlo"));
    EXPECT_EQ(TDatabaseCreator::getIndexName(7, QStringLiteral("IndexSVelmiDlouhymNazvemXYZ")),
              QStringLiteral("I7_IndexSVelmiDlouhymNazv"));
    EXPECT_EQ(TDatabaseCreator::getForeignKeyName(210, QStringLiteral("PatriPracovnimuPomeruOsoby")),
              QStringLiteral("FK210_PatriPracovnimuPome"));
}

TEST(DBCreatorTexts, CollidingCutNamesAreReportedWhenTheDefinitionIsChecked)
{
    TGConfigurationContainer structure;
    // The two foreign keys differ only in their last letter. With "FK210_" in front each name has
    // 28 characters, and the cut at 25 removes the part where they differ. The short index is
    // there as a name that must not be reported.
    for (const char *name : {"T\\ForeignKeys\\PatriPracovnimuPomeruA", "T\\ForeignKeys\\PatriPracovnimuPomeruB",
                             "T\\Indexes\\Kratky"})
        structure.setContext(QString::fromLatin1(name), true)->currentSetInteger(QStringLiteral("UpdateRule"), 0, true);
    structure.setContext(QStringLiteral("T"), false)->currentSetInteger(QStringLiteral("Number"), 210, true);
    structure.setContext(QString(), false);
    try {
        TDatabaseCreator::checkObjectNames(structure, dbpSQLite);
        ADD_FAILURE() << "no collision found";
    } catch (const EDatabseCreator &e) {
        // The shared name is reported in upper case, followed by the original names and their
        // table, so the person who maintains the definition can see which entries to rename.
        EXPECT_TRUE(e.message().contains(QStringLiteral("FK210_PATRIPRACOVNIMUPOME: cizí klíč \"PatriPracovnimuPomeruA\" "
                                                        "tabulky \"T\", cizí klíč \"PatriPracovnimuPomeruB\"")))
            << e.message().toStdString();
        EXPECT_FALSE(e.message().contains(QStringLiteral("Kratky")));
    }
    // The SQL Server triggers are cut at 35 and counted only there.
    structure.setContext(QStringLiteral("T\\ForeignKeys"), false)->currentDeleteItem(QStringLiteral("PatriPracovnimuPomeruB"));
    structure.setContext(QString(), false);
    // One key is left, so nothing collides. With the prefix T_FKM_DEL_210_ its name has 36
    // characters and would lose the final A at 35, but the delete and update trigger names still
    // differ in DEL and UPD.
    EXPECT_NO_THROW(TDatabaseCreator::checkObjectNames(structure, dbpSQLServer));
    EXPECT_NO_THROW(TDatabaseCreator::checkObjectNames(structure, dbpOracle));
}

// The referential actions of every rule on every platform.
TEST(DBCreatorTexts, ForeignKeyActionTable)
{
    struct Case {
        TDBPlatformCode platform;
        int update, del;
        const char *actions;
    };
    // Read by column, the rules are 0 for cascade, 1 for no action, 2 for set null, and 3 for no
    // clause. The rows hold the exceptions: SQL Server writes neither action for 2/2 but still
    // ends with NOT FOR REPLICATION, Oracle has no ON UPDATE part, and Sybase ASA says RESTRICT
    // where others say NO ACTION.
    const Case cases[] = {
        {dbpJet, 0, 0, " ON UPDATE CASCADE ON DELETE CASCADE"},
        {dbpJet, 1, 2, " ON UPDATE NO ACTION ON DELETE SET NULL"},
        {dbpJet, 2, 1, " ON UPDATE SET NULL ON DELETE NO ACTION"},
        {dbpJet, 3, 3, ""},
        {dbpSQLServer, 1, 0, " ON UPDATE NO ACTION ON DELETE CASCADE NOT FOR REPLICATION"},
        {dbpSQLServer, 2, 2, " NOT FOR REPLICATION"},
        {dbpSQLServer, 0, 1, " ON UPDATE CASCADE ON DELETE NO ACTION NOT FOR REPLICATION"},
        {dbpInterBase, 1, 0, " ON UPDATE NO ACTION ON DELETE CASCADE"},
        {dbpInterBase, 2, 2, " ON UPDATE SET NULL ON DELETE SET NULL"},
        {dbpOracle, 1, 0, " ON DELETE CASCADE"},
        {dbpOracle, 0, 1, ""},
        {dbpOracle, 2, 2, " ON DELETE SET NULL"},
        {dbpSybaseASA, 1, 0, " ON UPDATE RESTRICT ON DELETE CASCADE"},
        {dbpSybaseASA, 2, 1, " ON UPDATE SET NULL ON DELETE RESTRICT"},
        {dbpSybaseASA, 3, 0, " ON DELETE CASCADE"},
        {dbpSQLite, 0, 2, " ON UPDATE CASCADE ON DELETE SET NULL"},
        {dbpSQLite, 1, 1, " ON UPDATE NO ACTION ON DELETE NO ACTION"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.platform) + " " + std::to_string(c.update) + "/" + std::to_string(c.del));
        TGConfigurationContainer key;
        key.currentSetString(QStringLiteral("MasterTableName"), QStringLiteral("Osoba"), true);
        key.currentSetString(QStringLiteral("MasterTableFields"), QStringLiteral("RC, OsobniCislo"), true);
        key.currentSetString(QStringLiteral("DetailTableFields"), QStringLiteral("RC, OC"), true);
        key.currentSetInteger(QStringLiteral("UpdateRule"), c.update, true);
        key.currentSetInteger(QStringLiteral("DeleteRule"), c.del, true);
        Collected col(c.platform);
        // The text before the actions is the same on each platform, so a mismatch there points to
        // the names or field lists, not to the rule table.
        EXPECT_EQ(col.creator->getForeignKeySQL(QStringLiteral("Karta"), 210, key, QStringLiteral("PatriOsobe")),
                  QStringLiteral("CONSTRAINT FK210_PatriOsobe FOREIGN KEY (RC, OC) REFERENCES Osoba (RC, OsobniCislo)")
                      + QString::fromLatin1(c.actions));
    }
}

TEST(DBCreatorTexts, MissingForeignKeyEntriesAreNamed)
{
    for (const char *missing : {"MasterTableName", "MasterTableFields", "DetailTableFields", "UpdateRule", "DeleteRule"}) {
        SCOPED_TRACE(missing);
        TGConfigurationContainer key;
        key.currentSetString(QStringLiteral("MasterTableName"), QStringLiteral("M"), true);
        key.currentSetString(QStringLiteral("MasterTableFields"), QStringLiteral("A"), true);
        key.currentSetString(QStringLiteral("DetailTableFields"), QStringLiteral("B"), true);
        key.currentSetInteger(QStringLiteral("UpdateRule"), 0, true);
        key.currentSetInteger(QStringLiteral("DeleteRule"), 0, true);
        // All five entries are filled in first and one is then removed, so each round lacks
        // exactly one. The error has to name that entry, besides the key and the table, for the
        // definition to be corrected.
        key.currentDeleteItem(QLatin1String(missing));
        Collected c(dbpInterBase);
        try {
            c.creator->getForeignKeySQL(QStringLiteral("T"), 1, key, QStringLiteral("K"));
            ADD_FAILURE();
        } catch (const EDatabseCreator &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cizí klíč s názvem: \"K\" u tabulky \"T\"\r\n")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("(proměnná %1)!").arg(QLatin1String(missing))));
        }
    }
}

// An Oracle foreign key has no ON UPDATE clause, so cascade and set null on update need a trigger
// next to the constraint. Rule 1 needs none, which is why the count is one for it and two for 0
// and 2.
TEST(DBCreatorTexts, OracleUpdateTriggerOnlyForCascadeAndSetNull)
{
    TGConfigurationContainer structure;
    TGConfigurationContainer *t = structure.setContext(QStringLiteral("T"), true);
    t->currentSetInteger(QStringLiteral("Number"), 7, true);
    TGConfigurationContainer *key = t->setContext(QStringLiteral("ForeignKeys\\K"), true);
    key->currentSetString(QStringLiteral("MasterTableName"), QStringLiteral("M"), true);
    key->currentSetString(QStringLiteral("MasterTableFields"), QStringLiteral("A"), true);
    key->currentSetString(QStringLiteral("DetailTableFields"), QStringLiteral("B"), true);
    key->currentSetInteger(QStringLiteral("DeleteRule"), 0, true);
    for (int rule : {0, 1, 2}) {
        SCOPED_TRACE(rule);
        // The same key entry is overwritten in every round while DeleteRule stays 0, so the first
        // statement is identical each time and only the trigger varies.
        key->currentSetInteger(QStringLiteral("UpdateRule"), rule, true);
        Collected c(dbpOracle);
        c.creator->createAllForeignKeys(structure);
        ASSERT_EQ(c.statements.size(), rule == 1 ? 1 : 2);
        EXPECT_EQ(c.statements[0],
                  QStringLiteral("ALTER TABLE T ADD CONSTRAINT FK7_K FOREIGN KEY (B) REFERENCES M (A) ON DELETE CASCADE"));
        if (rule != 1) {
            // The trigger sits on the master table and looks up detail rows by the old value.
            // Cascade then writes :NEW.A into B, and set null writes null. Its name joins the
            // table and the constraint name, giving T_FK7_K.
            EXPECT_EQ(c.statements[1], QStringLiteral("CREATE OR REPLACE TRIGGER T_FK7_K\rAFTER UPDATE OF A ON M FOR EACH "
                                                      "ROW\rBEGIN\r     UPDATE T SET  B = %1\r     WHERE ( B = :OLD.A "
                                                      ");\rEND;")
                                           .arg(rule == 0 ? QStringLiteral(":NEW.A") : QStringLiteral("null")));
        }
        // Dropping mirrors creation: the constraint goes first, and a second statement follows for
        // the rules that brought a trigger.
        Collected drop(dbpOracle);
        drop.creator->dropAllForeignKeys(structure);
        EXPECT_EQ(drop.statements.size(), rule == 1 ? 1 : 2);
        EXPECT_EQ(drop.statements.value(0), QStringLiteral("ALTER TABLE T DROP CONSTRAINT FK7_K"));
    }
}

// With GenerateTriggerForUpdate set, SQL Server output contains no ADD CONSTRAINT for the foreign
// key. Four statements take its place: an identity column on the master table, delete and update
// triggers on the master, and an insert and update trigger on the detail table.
TEST(DBCreatorTexts, SQLServerTriggersReplaceTheConstraint)
{
    TGConfigurationContainer structure;
    TGConfigurationContainer *t = structure.setContext(QStringLiteral("Karta"), true);
    t->currentSetInteger(QStringLiteral("Number"), 210, true);
    TGConfigurationContainer *key = t->setContext(QStringLiteral("ForeignKeys\\PatriOsobe"), true);
    key->currentSetString(QStringLiteral("MasterTableName"), QStringLiteral("Osoba"), true);
    key->currentSetString(QStringLiteral("MasterTableFields"), QStringLiteral("RC, Cislo"), true);
    key->currentSetString(QStringLiteral("DetailTableFields"), QStringLiteral("RC,OC"), true);
    key->currentSetInteger(QStringLiteral("UpdateRule"), 0, true);
    key->currentSetInteger(QStringLiteral("DeleteRule"), 1, true);
    key->currentSetBoolean(QStringLiteral("GenerateTriggerForUpdate"), true, true);
    Collected c(dbpSQLServer);
    c.creator->createAllForeignKeys(structure);
    ASSERT_EQ(c.statements.size(), 4);
    EXPECT_EQ(c.statements[0], QStringLiteral("ALTER TABLE Osoba ADD G_AUTO_SERIAL_ID integer NOT NULL IDENTITY(1,1) "
                                              "CONSTRAINT UIdent_Osoba UNIQUE"));
    // Fields are matched by position: RC with RC, and OC with Cislo. One list is written with a
    // blank after its comma and the other without, so the names must be trimmed for this condition
    // to come out. The extra brackets come from adding the second pair around the first.
    const QString j = QStringLiteral("( ( D.RC = M.RC ) ) and ( D.OC = M.Cislo )");
    EXPECT_EQ(c.statements[1],
              QStringLiteral("CREATE TRIGGER T_FKM_DEL_210_PatriOsobe\rON Osoba FOR DELETE\rAS\rBEGIN\r     IF @@ROWCOUNT <> "
                             "0\r     BEGIN\r        IF EXISTS (SELECT *\r                   FROM Karta AS D\r            "
                             "           JOIN deleted AS M ON %1)\r        BEGIN\r             RAISERROR('Table \"Osoba\" "
                             "has detail records in table \"Karta\". TRANSACTION rolled back.',16,1)             ROLLBACK "
                             "TRANSACTION\r        END\r\r     END\rEND")
                  .arg(j));
    // The update trigger tests the master's field names, RC and Cislo, and copies the new values
    // into the detail's RC and OC. The detail trigger below tests RC and OC instead; mixing the
    // two lists would name columns the table does not have.
    EXPECT_TRUE(c.statements[2].startsWith(QStringLiteral("CREATE TRIGGER T_FKM_UPD_210_PatriOsobe\rON Osoba FOR UPDATE\r")));
    EXPECT_TRUE(c.statements[2].contains(QStringLiteral("          ELSE IF UPDATE(RC) OR UPDATE(Cislo)\r")));
    EXPECT_TRUE(c.statements[2].contains(QStringLiteral("        SET  RC = I.RC, OC = I.Cislo\r")));
    EXPECT_TRUE(c.statements[2].endsWith(QStringLiteral("\r\r          END\r     END\rEND")));
    EXPECT_TRUE(c.statements[3].startsWith(QStringLiteral("CREATE TRIGGER T_FKD_210_PatriOsobe\rON Karta FOR INSERT, UPDATE\r")));
    EXPECT_TRUE(c.statements[3].contains(QStringLiteral("          IF UPDATE(RC) OR UPDATE(OC)\r")));
    EXPECT_TRUE(c.statements[3].contains(QStringLiteral("where ((RC is not null) AND (OC is not null))\r\r")));

    Collected drop(dbpSQLServer);
    drop.creator->dropAllForeignKeys(structure);
    // The complete list is compared, so its order counts: the constraint, then the triggers in the
    // order they were created. It also shows that the identity column added to the master table is
    // not dropped.
    EXPECT_EQ(drop.statements, (QStringList{QStringLiteral("ALTER TABLE Karta DROP CONSTRAINT FK210_PatriOsobe"),
                                            QStringLiteral("DROP TRIGGER T_FKM_DEL_210_PatriOsobe"),
                                            QStringLiteral("DROP TRIGGER T_FKM_UPD_210_PatriOsobe"),
                                            QStringLiteral("DROP TRIGGER T_FKD_210_PatriOsobe")}));
}

TEST(DBCreatorTexts, DatabaseObjectsInCreationOrder)
{
    TGConfigurationContainer objects;
    // Three objects share the order 2, and their names differ in letter case, so the test covers
    // ordering by number as well as ordering by name within one number.
    const struct {
        const char *name;
        int order;
    } list[] = {{"A", 200}, {"X", 10}, {"b", 2}, {"B2", 2}, {"a2", 2}};
    for (const auto &o : list) {
        TGConfigurationContainer *object = objects.setContext(QString::fromLatin1(o.name), true);
        object->currentSetInteger(QStringLiteral("create_order"), o.order, true);
        object->currentSetString(QStringLiteral("create_command"), QStringLiteral(" create %1 ").arg(QLatin1String(o.name)), true);
        // X, the only object with order 10, gets a destroy command made of blanks. It must be
        // created like the others but leave no statement when the objects are dropped.
        object->currentSetString(QStringLiteral("destroy_command"),
                                 o.order == 10 ? QStringLiteral("  ") : QStringLiteral("drop %1").arg(QLatin1String(o.name)),
                                 true);
    }
    objects.setContext(QString(), false);
    // The key pads the number to eight digits so that sorting as text agrees with sorting by
    // number; unpadded, "10" would come before "2". A number of nine digits is kept whole instead
    // of being cut.
    EXPECT_EQ(TDatabaseCreator::databaseObjectOrderKey(10, QStringLiteral("X")), QStringLiteral("00000010_X"));
    EXPECT_EQ(TDatabaseCreator::databaseObjectOrderKey(123456789, QStringLiteral("Y")), QStringLiteral("123456789_Y"));
    Collected c(dbpSQLite);
    c.creator->createDatabaseObjects(objects);
    // Order 2 comes first, as a2, b, B2, because letter case is ignored, then X with 10 and A with
    // 200. The blanks around each stored command are gone. Dropping runs backwards so that later
    // objects go before those created ahead of them, and X is passed over.
    EXPECT_EQ(c.statements, (QStringList{"create a2", "create b", "create B2", "create X", "create A"}));
    Collected d(dbpSQLite);
    d.creator->dropDatabaseObjects(objects);
    EXPECT_EQ(d.statements, (QStringList{"drop A", "drop B2", "drop b", "drop a2"}));
}

TEST(DBCreatorTexts, DropAndRenameByPlatform)
{
    Collected sqlServer(dbpSQLServer);
    // The true argument says the table has a primary key. Its constraint name contains the old
    // table name, so it has to be renamed as well: PK1001_tmp_SYS_USR becomes PK1001_SYS_USR.
    sqlServer.creator->renameTable(1001, QStringLiteral("tmp_SYS_USR"), true, QStringLiteral("SYS_USR"));
    EXPECT_EQ(sqlServer.statements, (QStringList{"EXEC sp_rename 'tmp_SYS_USR','SYS_USR'",
                                                 "EXEC sp_rename 'PK1001_tmp_SYS_USR','PK1001_SYS_USR'"}));
    Collected oracle(dbpOracle);
    oracle.creator->renameTable(1001, QStringLiteral("tmp_SYS_USR"), true, QStringLiteral("SYS_USR"));
    // The order matters on Oracle: once the table is renamed, the constraint has to be addressed
    // through the new name. The index behind the key keeps its own name and needs a third
    // statement.
    EXPECT_EQ(oracle.statements,
              (QStringList{"ALTER TABLE  tmp_SYS_USR RENAME TO SYS_USR",
                           "ALTER TABLE  SYS_USR RENAME CONSTRAINT PK1001_tmp_SYS_USR TO PK1001_SYS_USR",
                           "ALTER INDEX PK1001_tmp_SYS_USR RENAME TO PK1001_SYS_USR"}));
    for (TDBPlatformCode p : {dbpJet, dbpInterBase, dbpSybaseASA, dbpSQLite}) {
        Collected c(p);
        // These four platforms refuse to rename, and the empty list proves that the refusal comes
        // before any statement is issued.
        EXPECT_THROW(c.creator->renameTable(1, QStringLiteral("A"), false, QStringLiteral("B")), EDatabseCreator);
        EXPECT_TRUE(c.statements.isEmpty());
        c.creator->dropTable(QStringLiteral("T"), true);
        EXPECT_EQ(c.statements.value(0), QStringLiteral("DROP TABLE T"));
    }
    // Without a server to ask, the version is not 10: no PURGE.
    oracle.statements.clear();
    oracle.creator->dropTable(QStringLiteral("T"), true);
    EXPECT_EQ(oracle.statements.value(0), QStringLiteral("DROP TABLE T CASCADE CONSTRAINTS"));
}

} // namespace
