/*
 * Describes the program's own system tables in one static list and derives everything else from
 * it. addSystemTablesDefinition writes the list into a configuration container as the definition
 * of tables, columns and foreign keys, and addSystemDefaultRecords adds the first rows of a new
 * database. The width functions read the same column types to tell whether a text fits its column
 * and to shorten it if not. A change to a column in the list therefore reaches both the definition
 * and the length checks.
 */
#include "TSystemTables.h"

#include "DBSecurity.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"

#include <QHash>
#include <vector>

namespace {

enum Flag { N = 0, R = 1, K = 3 }; // K: part of the key, and so required

// One column. The title is UTF-8 text with Czech letters, so it has to be read through text(). The
// type is kept as written, such as "CHAR(25)": it goes unchanged into the definition and is parsed
// only for the column widths.
struct FieldDef {
    const char *name;
    const char *type;
    int flags;
    const char *title;
};

// One reference from the table that holds it, the detail, to a master table. Both field lists are
// separated by commas and belong together by position, so they need the same number of columns in
// the same order. The names may differ: the key from SYS_RMCF to SYS_RMRC pairs ManagerNumber with
// TypeNumber and CategoryName with BrowserClassName.
struct ForeignKeyDef {
    const char *name;
    const char *master;
    const char *masterFields;
    const char *detailFields;
    // Both rule numbers are passed on to the definition as they are; nothing in this code
    // interprets them.
    int updateRule;
    int deleteRule;
    // Written to the definition only when true. Among the keys here toOwner alone sets it.
    bool triggerForUpdate;
};

struct TableDef {
    // A reference, not a copy: it must be bound to a string that lives as long as the list, as the
    // SystemTableNames constants do. A name built in place from a literal would be gone after the
    // list is initialised.
    const QString &name;
    // Unique within the list, running from 1000 to 1020 in the order of the tables. A new table
    // needs a number that is still free.
    int number;
    const char *title;
    std::vector<FieldDef> fields;
    // May be empty, as for SYS_DDEF and the two log tables; the definition then gets no
    // "ForeignKeys" part.
    std::vector<ForeignKeyDef> foreignKeys;
};

// The first column of every table in the list and part of each primary key, so rows of several
// applications can lie in one database without colliding. For the same reason every foreign key
// below starts with it.
const FieldDef appId{"applicationID", "CHAR(15)", K, "Identifikátor aplikace"};
// Differs from the next key only in its rule numbers, 0 and 0 against 1 and 1. Both carry the same
// key name, so a table may use one of them but not both: the name is the key's place under
// "ForeignKeys".
const ForeignKeyDef toApplication{"PatriAplikaci", "SYS_DDEF", "applicationID", "applicationID", 0, 0, false};
const ForeignKeyDef toApplicationRestrict{"PatriAplikaci", "SYS_DDEF", "applicationID", "applicationID", 1, 1, false};
// The same reference as toUserCascade apart from the delete rule, 1 here and 0 there. Filters,
// reports and exports use this one; the settings of the report manager use the other.
const ForeignKeyDef toUserRestrict{"PatriUzivateli", "SYS_USR", "applicationID, UserName", "applicationID, UserName",
                                   0, 1, false};
const ForeignKeyDef toUserCascade{"PatriUzivateli", "SYS_USR", "applicationID, UserName", "applicationID, UserName",
                                  0, 0, false};
// Leads to the same user table, but from the column OwnerName instead of UserName. In both tables
// that use it OwnerName is not a required column, so a row may be stored without an owner. It
// shares its key name with the two keys above and cannot stand beside them in one table.
const ForeignKeyDef toOwner{"PatriUzivateli", "SYS_USR", "applicationID, UserName", "applicationID, OwnerName",
                            0, 1, true};

using namespace SystemTableNames;

// Built at the first call and kept until the program ends, so references into it stay valid.
// Masters stand before the tables that refer to them, for example SYS_RMRC before SYS_RMRE and
// SYS_RMFL before SYS_RMFR; a new table should keep to this. Foreign keys name their master by
// literal text, so a renamed table has to be changed there as well.
const std::vector<TableDef> &tables()
{
    static const std::vector<TableDef> defs = {
        {SYS_DDEF, 1000, "Definice struktury databáze",
         {appId,
          {"VersionTimeStamp", "TIMESTAMP", N, "Datum a čas verze definice databáze"},
          {"RestructTimeStamp", "TIMESTAMP", N, "Datum a čas restrukturalizace"},
          {"DatabaseStructureCCF", "BLOB(0,0)", N, "Struktura databáze"},
          {"DatabaseObjectsCCF", "BLOB(0,0)", N, "Objekty databáze"},
          {"ReportsVersionTimeStamp", "TIMESTAMP", N, "Datum a čas verze definice sestav a skriptů"}},
         {}},
        {SYS_USR, 1001, "Uživatelé",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"Passwd", "BLOB(0,0)", N, "Heslo"},
          {"GAdmin", "SMALLINT", N, "Správce"},
          {"UserSettingCCF", "BLOB(0,0)", N, "Nastavení uživatele"},
          {"CustomRightsCCF", "BLOB(0,0)", N, "Definovatelná práva"},
          {"MenuRightsCCF", "BLOB(0,0)", N, "Práva na menu"},
          {"DBRightsCCF", "BLOB(0,0)", N, "Práva na databázi"},
          {"RMRightsCCF", "BLOB(0,0)", N, "Práva na kategorie a sestavy v manažeru sestav"},
          {"FirstName", "CHAR(25)", N, "Jméno"},
          {"Surname", "CHAR(25)", N, "Příjmení"},
          {"GComment", "BLOB(0,1)", N, "Poznámka"}},
         {toApplicationRestrict}},
        {SYS_GRP, 1002, "Skupiny uživatelů",
         {appId,
          {"GroupName", "CHAR(25)", K, "Jméno skupiny"},
          {"CustomRightsCCF", "BLOB(0,0)", N, "Definovatelná práva"},
          {"MenuRightsCCF", "BLOB(0,0)", N, "Práva na menu"},
          {"DBRightsCCF", "BLOB(0,0)", N, "Práva na databázi"},
          {"RMRightsCCF", "BLOB(0,0)", N, "Práva na kategorie a sestavy v manažeru sestav"},
          {"GComment", "BLOB(0,1)", N, "Poznámka"}},
         {toApplication}},
        {SYS_GRPM, 1003, "Členství uživatelů ve skupinách",
         {appId, {"GroupName", "CHAR(25)", K, "Jméno skupiny"}, {"UserName", "CHAR(25)", K, "Přihlašovací jméno"}},
         {{"JeClenemSupiny", "SYS_USR", "applicationID, UserName", "applicationID, UserName", 0, 0, false},
          {"MaCleny", "SYS_GRP", "applicationID, GroupName", "applicationID, GroupName", 0, 0, false}}},
        {SYS_VAR, 1004, "Veřejné proměnné",
         {appId,
          {"Name", "CHAR(25)", K, "Název"},
          {"Val", "CHAR(100)", R, "Hodnota"},
          {"GComment", "CHAR(100)", N, "Poznámka"}},
         {toApplication}},
        {SYS_VAR_CONTEXT, 1005, "Veřejné proměnné",
         {appId,
          {"GContext", "CHAR(40)", K, "Kontext"},
          {"Name", "CHAR(40)", K, "Název"},
          {"Val", "CHAR(100)", R, "Hodnota"},
          {"GComment", "CHAR(100)", N, "Poznámka"}},
         {toApplication}},
        {SYS_BVAR, 1006, "Veřejné BLOB proměnné",
         {appId,
          {"Name", "CHAR(25)", K, "Název"},
          {"Val", "BLOB(0,0)", N, "Hodnota"},
          {"GComment", "CHAR(100)", N, "Poznámka"}},
         {toApplication}},
        {SYS_BVAR_CONTEXT, 1007, "Veřejné BLOB proměnné",
         {appId,
          {"GContext", "CHAR(40)", K, "Kontext"},
          {"Name", "CHAR(40)", K, "Název"},
          {"Val", "BLOB(0,0)", N, "Hodnota"},
          {"GComment", "CHAR(100)", N, "Poznámka"}},
         {toApplication}},
        {SYS_FLT, 1008, "Filtry uživatelů",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"TypeNumber", "SMALLINT", K, "Číslo typu"},
          {"BrowserClassName", "CHAR(40)", K, "Třída browseru (identifikátor kontextu)"},
          {"FilterName", "CHAR(40)", K, "Název filtru"},
          {"FilterCCF", "BLOB(0,0)", N, "Nastavení filtru"},
          {"GPublic", "SMALLINT", N, "Veřejný"}},
         {toUserRestrict}},
        {SYS_RPT, 1009, "Tiskové sestavy uživatelů",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"BrowserClassName", "CHAR(40)", K, "Třída browseru (identifikátor kontextu)"},
          {"ReportName", "CHAR(40)", K, "Název sestavy"},
          {"TypeCode", "CHAR(10)", N, "Kód typu sestavy"},
          {"ReportCCF", "BLOB(0,0)", N, "Nastavení sestavy"},
          {"GSystem", "SMALLINT", N, "Systémová"},
          {"GPublic", "SMALLINT", N, "Veřejná"},
          {"GModified", "SMALLINT", N, "Modifikovaná"}},
         {toUserRestrict}},
        {SYS_SCR, 1010, "Skripty",
         {appId,
          {"ScriptCategoryName", "CHAR(40)", K, "Kategorie skriptu (identifikátor kontextu)"},
          {"ScriptName", "CHAR(40)", K, "Název skriptu"},
          {"ScriptCCF", "BLOB(0,0)", N, "Obsah skriptu"},
          {"UserVarValuesCCF", "BLOB(0,0)", N, "Uživatelské hodnoty proměnných"},
          {"GSystem", "SMALLINT", N, "Systémový"},
          {"GModified", "SMALLINT", N, "Modifikován"},
          {"GComment", "BLOB(0,1)", N, "Poznámka"}},
         {toApplicationRestrict}},
        {SYS_EXPT, 1011, "Exporty uživatelů",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"BrowserClassName", "CHAR(40)", K, "Třída browseru (identifikátor kontextu)"},
          {"ReportName", "CHAR(40)", K, "Název exportu"},
          {"ReportCCF", "BLOB(0,0)", N, "Nastavení exportu"},
          {"GPublic", "SMALLINT", N, "Veřejný"}},
         {toUserRestrict}},
        {SYS_RMRC, 1012, "Kategorie tiskových sestav v manažeru sestav",
         {appId,
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"CategoryName", "CHAR(40)", K, "Název kategorie"},
          {"CategoryTitle", "CHAR(40)", N, "Titulek kategorie"},
          {"CategoryCCF", "BLOB(0,0)", N, "Nastavení kategorie"},
          {"OwnerName", "CHAR(25)", N, "Majitel"},
          {"GSystem", "SMALLINT", N, "Systémová"},
          {"GPublic", "SMALLINT", N, "Veřejná"},
          {"GFixed", "SMALLINT", N, "Pevná"},
          {"GModified", "SMALLINT", N, "Modifikovaná"}},
         {toApplication, toOwner}},
        {SYS_RMRE, 1013, "Tiskové sestavy uživatelů v manažeru sestav",
         {appId,
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"CategoryName", "CHAR(40)", K, "Název kategorie"},
          {"ReportName", "CHAR(40)", K, "Název sestavy"},
          {"ReportTitle", "CHAR(40)", N, "Titulek sestavy"},
          {"ReportCCF", "BLOB(0,0)", N, "Nastavení sestavy"},
          {"OwnerName", "CHAR(25)", N, "Majitel"},
          {"GSystem", "SMALLINT", N, "Systémová"},
          {"GPublic", "SMALLINT", N, "Veřejná"},
          {"GFixed", "SMALLINT", N, "Pevná"},
          {"GModified", "SMALLINT", N, "Modifikovaná"}},
         {{"PatriKategorii", "SYS_RMRC", "applicationID, ManagerNumber, CategoryName",
           "applicationID, ManagerNumber, CategoryName", 0, 1, false},
          toOwner}},
        {SYS_RMCC, 1014, "Nastavení manažeru sestav",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"SettingsCCF", "BLOB(0,0)", N, "Nastavení manažeru sestav"}},
         {toUserCascade}},
        {SYS_RMCS, 1015, "Nastavení kategorií sestav",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"CategoryName", "CHAR(40)", K, "Název kategorie"},
          {"SettingsCCF", "BLOB(0,0)", N, "Nastavení kategorie sestav"}},
         {toUserCascade,
          {"JeProKategorii", "SYS_RMRC", "applicationID, ManagerNumber, CategoryName",
           "applicationID, ManagerNumber, CategoryName", 0, 0, false}}},
        {SYS_RMCF, 1016, "Filtry kategorií sestav",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"TypeNumber", "SMALLINT", K, "Číslo typu"},
          {"BrowserClassName", "CHAR(40)", K, "Třída browseru (Nadřazená kategorie)"},
          {"FilterName", "CHAR(40)", K, "Název filtru"},
          {"FilterCCF", "BLOB(0,0)", N, "Nastavení filtru"},
          {"GPublic", "SMALLINT", N, "Veřejný"}},
         {toUserRestrict,
          {"JeProKategorii", "SYS_RMRC", "applicationID, ManagerNumber, CategoryName",
           "applicationID, TypeNumber, BrowserClassName", 0, 0, false}}},
        {SYS_RMFL, 1017, "Nastavení seznamu oblíbených sestav",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"ListName", "CHAR(40)", K, "Název seznamu"},
          {"SettingsCCF", "BLOB(0,0)", N, "Nastavení seznamu"}},
         {toUserCascade}},
        {SYS_RMFR, 1018, "Nastavení oblíbené sestavy",
         {appId,
          {"UserName", "CHAR(25)", K, "Přihlašovací jméno"},
          {"ManagerNumber", "SMALLINT", K, "Číslo manažeru"},
          {"ListName", "CHAR(40)", K, "Název seznamu"},
          {"FavouriteReportName", "CHAR(40)", K, "Název oblíbené sestavy"},
          {"CategoryName", "CHAR(40)", R, "Název kategorie"},
          {"ReportName", "CHAR(40)", R, "Název sestavy"},
          {"SettingsCCF", "BLOB(0,0)", N, "Nastavení sestavy"}},
         {{"PatriSeznamu", "SYS_RMFL", "applicationID, UserName, ManagerNumber, ListName",
           "applicationID, UserName, ManagerNumber, ListName", 0, 0, false},
          {"PatriSestave", "SYS_RMRE", "applicationID, ManagerNumber, CategoryName, ReportName",
           "applicationID, ManagerNumber, CategoryName, ReportName", 0, 0, false}}},
        {SYS_LOG, 1019, "LOG tabulka",
         {appId,
          {"GTimeStamp", "TIMESTAMP", K, "Datum a čas"},
          {"GTimeStampAddValue", "SMALLINT", K, "Číslo události"},
          {"UserName", "CHAR(25)", K, "Uživatel"},
          {"GComputerName", "CHAR(25)", N, "Počítač"},
          {"GNetUser", "CHAR(25)", N, "Síťový uživatel"},
          {"GCategory", "CHAR(25)", N, "Kategorie události"},
          {"GDecription", "CHAR(120)", N, "Popis události"},
          {"GComment", "BLOB(0,1)", N, "Poznámka"}},
         {}},
        {SYS_DB_LOG, 1020, "DB LOG tabulka",
         {appId,
          {"GTimeStamp", "TIMESTAMP", K, "Datum a čas"},
          {"GTimeStampAddValue", "SMALLINT", K, "Číslo události"},
          {"UserName", "CHAR(25)", K, "Uživatel"},
          {"GComputerName", "CHAR(25)", N, "Počítač"},
          {"GNetUser", "CHAR(25)", N, "Síťový uživatel"},
          {"GTableName", "CHAR(25)", N, "Tabulka"},
          {"GEventType", "CHAR(25)", N, "Typ události"},
          {"GSrcDescription", "CHAR(120)", N, "Zdroj události"},
          {"GComment", "BLOB(0,1)", N, "Poznámka"}},
         {}},
    };
    return defs;
}

// Every literal with Czech letters must pass through here; read as Latin-1, a letter such as "ž"
// would come out as two wrong characters.
QString text(const char *utf8) { return QString::fromUtf8(utf8); }

// Upper case on both sides makes the width lookup independent of case: table "Sys_Usr" with column
// "UserName" gives "SYS_USR.USERNAME". The map is filled and searched through this one function,
// so the two forms cannot drift apart.
QString columnKey(const QString &table, const QString &column)
{
    return table.toUpper() + u'.' + column.toUpper();
}

// Characters as the databases count them: a surrogate pair is one.
qsizetype characterCount(const QString &text)
{
    // Starts from the number of UTF-16 units and takes one off for each complete pair. The letter
    // "a" followed by one emoji has 3 units and counts as 2 characters. After a pair the index
    // also skips its second half; half a pair standing alone counts as one character.
    qsizetype count = text.size();
    // The test i + 1 < size keeps the look ahead inside the text and lets an empty or one-unit
    // text pass without entering the loop.
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate())
            --count, ++i;
    return count;
}

} // namespace

// Adds one container per table, holding its number, title and system mark, with the columns under
// "Fields" and the references under "ForeignKeys". Each table's values are written into contexts
// that are created when missing, so a definition that already holds other tables can be passed in.
void TSystemTables::addSystemTablesDefinition(TGConfigurationContainer &definition)
{
    for (const TableDef &table : tables()) {
        TGConfigurationContainer *tableCcf = definition.setContext(table.name, true);
        // The columns are the one level made with setUnSortedContext; tables, single fields and
        // keys use setContext. Keep the difference when changing this, and add the fields in the
        // order of the list.
        TGConfigurationContainer *fields = tableCcf->setUnSortedContext(QStringLiteral("Fields"), true);
        // Stays null for a table without foreign keys. That is harmless, because the loop over the
        // keys below does not run for such a table.
        TGConfigurationContainer *foreignKeys = nullptr;
        if (!table.foreignKeys.empty())
            foreignKeys = tableCcf->setContext(QStringLiteral("ForeignKeys"), true);

        tableCcf->currentSetInteger(QStringLiteral("Number"), table.number, true);
        tableCcf->currentSetString(QStringLiteral("Title"), text(table.title), true);
        // Set for every table of this list, so code that reads the definition can tell these
        // tables from the application's own.
        tableCcf->currentSetBoolean(QStringLiteral("System"), true, true);

        for (const FieldDef &field : table.fields) {
            TGConfigurationContainer *fieldCcf = fields->setContext(text(field.name), true);
            fieldCcf->currentSetString(QStringLiteral("Title"), text(field.title), true);
            fieldCcf->currentSetString(QStringLiteral("Type"), text(field.type), true);
            // A bit test, so it holds for R (1 & 1) and also for K (3 & 1 is 1): key columns
            // become required without a flag of their own.
            if (field.flags & R)
                fieldCcf->currentSetBoolean(QStringLiteral("Required"), true, true);
            // Compared as a whole, not as a bit test: R is 1 and shares a bit with K, so
            // field.flags & K would make every required column part of the primary key.
            if (field.flags == K)
                fieldCcf->currentSetBoolean(QStringLiteral("Primary"), true, true);
        }
        for (const ForeignKeyDef &key : table.foreignKeys) {
            TGConfigurationContainer *keyCcf = foreignKeys->setContext(text(key.name), true);
            keyCcf->currentSetString(QStringLiteral("MasterTableName"), text(key.master), true);
            keyCcf->currentSetString(QStringLiteral("MasterTableFields"), text(key.masterFields), true);
            keyCcf->currentSetString(QStringLiteral("DetailTableFields"), text(key.detailFields), true);
            keyCcf->currentSetInteger(QStringLiteral("UpdateRule"), key.updateRule, true);
            // Left out when false, unlike the two rules, which are written even when they are 0.
            if (key.triggerForUpdate)
                keyCcf->currentSetBoolean(QStringLiteral("GenerateTriggerForUpdate"), true, true);
            keyCcf->currentSetInteger(QStringLiteral("DeleteRule"), key.deleteRule, true);
        }
    }
    definition.setContext(QString(), false);
    definition.deleteEmptyContainers();
}

// Adds four rows in three tables, each row in a container named by a six-digit number that must be
// unique within its table. The values are given as text, also for number columns such as GAdmin.
// Every row carries applicationID, since it is part of the key of each of these tables.
void TSystemTables::addSystemDefaultRecords(TGConfigurationContainer &defaultRecords, const QString &applicationID)
{
    const QString appKey = QStringLiteral("applicationID");
    // This mark is set on the administrator, the security type and the group. The second user row
    // does not carry it, so that row is treated differently from the other three wherever the mark
    // is read.
    const QString notOnUpgrade = QStringLiteral("__NotInsertIfUpgrade__");

    TGConfigurationContainer *users = defaultRecords.setContext(SYS_USR, true);
    TGConfigurationContainer *row = users->setContext(QStringLiteral("000000"), true);
    row->currentSetString(appKey, applicationID, true);
    row->currentSetString(QStringLiteral("UserName"), QStringLiteral("SPRÁVCE"), true);
    // GAdmin separates the two users: "1" makes this one the administrator, and the next row has
    // "0". No password is given, so the column Passwd, which is not required, gets no value from
    // here.
    row->currentSetString(QStringLiteral("GAdmin"), QStringLiteral("1"), true);
    row->currentSetBoolean(notOnUpgrade, true, true);
    // The variable now points to a second row. The values set above stay with the first, so
    // everything this row needs, applicationID included, has to be set again.
    row = users->setContext(QStringLiteral("000001"), true);
    row->currentSetString(appKey, applicationID, true);
    row->currentSetString(QStringLiteral("UserName"), QStringLiteral("¤"), true);
    row->currentSetString(QStringLiteral("GAdmin"), QStringLiteral("0"), true);

    // Every new database states its security type: a database without one
    // lets nobody in. No security until the administrator sets it up.
    TGConfigurationContainer *variables = defaultRecords.setContext(SYS_VAR, true);
    // SYS_VAR demands a value in Val as well as in the key columns, so the row would be incomplete
    // without it. The comment text goes into a column declared as CHAR(100), which limits what
    // securityTypeComment() may return.
    row = variables->setContext(QStringLiteral("000000"), true);
    row->currentSetString(appKey, applicationID, true);
    row->currentSetString(QStringLiteral("Name"), QStringLiteral("SecurityType"), true);
    row->currentSetString(QStringLiteral("Val"), QStringLiteral("0"), true);
    row->currentSetString(QStringLiteral("GComment"), securityTypeComment(), true);
    row->currentSetBoolean(notOnUpgrade, true, true);

    // Only the group itself is made here. No row is added to SYS_GRPM, so the default records make
    // neither user its member.
    TGConfigurationContainer *groups = defaultRecords.setContext(SYS_GRP, true);
    row = groups->setContext(QStringLiteral("000000"), true);
    row->currentSetString(appKey, applicationID, true);
    row->currentSetString(QStringLiteral("GroupName"), QStringLiteral("VŠICHNI"), true);
    row->currentSetBoolean(notOnUpgrade, true, true);
    defaultRecords.setContext(QString(), false);
}

// Returns the declared width of a text column, or 0 for a column of another kind and for an
// unknown table or column. Callers take 0 as no known limit, so a misspelt name switches the check
// off without any error.
int TSystemTables::textColumnWidth(const QString &table, const QString &column)
{
    // The types are parsed once, at the first call, and the map then serves every later one. It
    // follows the static list, not the connected database, whose columns may still have the widths
    // of an older structure.
    static const QHash<QString, int> widths = [] {
        QHash<QString, int> out;
        for (const TableDef &t : tables())
            for (const FieldDef &f : t.fields) {
                const TDBFieldTypeInfo type = TDBStructure::parseFieldType(t.name, text(f.name), text(f.type));
                // Blobs, time stamps and numbers get no entry, so a lookup for them ends with the
                // default value 0.
                if (type.kind == TDBFieldKind::String)
                    out.insert(columnKey(t.name, text(f.name)), type.size);
            }
        return out;
    }();
    return widths.value(columnKey(table, column));
}

// Shortens a text to the width of its column, counting characters as characterCount does and never
// cutting a surrogate pair in two. The parameter named text hides the helper text() inside this
// function and the next one.
QString TSystemTables::clipToColumn(const QString &table, const QString &column, const QString &text)
{
    const int width = textColumnWidth(table, column);
    // A text has at least as many UTF-16 units as characters, so if the units fit, the characters
    // do too and nothing needs counting. Without a known width the text is returned whole.
    if (width <= 0 || text.size() <= width)
        return text;
    qsizetype end = 0;
    // Walks forward by whole characters and leaves in end the number of units to keep. For width 2
    // and the text "a", emoji, "b", which has 4 units, end goes from 0 to 1 and then to 3, so the
    // letter and the complete emoji remain. With width 3 it reaches 4 and the whole text is kept,
    // although its units exceed the width.
    for (int taken = 0; taken < width && end < text.size(); ++taken)
        end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
    return text.left(end);
}

// Uses the exact character count, so a text longer than the width in units can still fit. A text
// returned by clipToColumn for the same column passes this test. An unknown column accepts any
// text.
bool TSystemTables::fitsColumn(const QString &table, const QString &column, const QString &text)
{
    const int width = textColumnWidth(table, column);
    return width <= 0 || characterCount(text) <= width;
}

const QStringList &TSystemTables::allNames()
{
    // Made once from the list and in its order, which puts masters before their details. The
    // reference returned stays valid for the rest of the run, and a table added to tables()
    // appears here by itself.
    static const QStringList names = [] {
        QStringList list;
        for (const TableDef &table : tables())
            list << table.name;
        return list;
    }();
    return names;
}
