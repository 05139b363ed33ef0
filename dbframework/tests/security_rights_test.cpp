// Rights of tables, columns and fields, group rights and custom rights, and row
// restrictions turned into SQL and checked against records.
#include "DBPlatform.h"
#include "PasswordHash.h"
#include "ProgramSwitches.h"
#include "SecurityFixture.h"
#include "TDataSet.h"

#include <QLocale>

namespace {

// A rights container written as "table|column|key" = value.
struct RightEntry {
    // The last part is the key and the parts before it are the context. The right of a table has
    // no column part, as in Zamestnanec|__READ__, and a custom right is a key alone.
    const char *path;
    // Its type decides how it is stored: a bool stays a Boolean, another type is written as text.
    QVariant value;
};

// Opens the context of each path, creating it where needed, and sets the key there. The caller
// owns the container; an empty list gives an empty one.
std::unique_ptr<TGConfigurationContainer> rights(std::initializer_list<RightEntry> entries)
{
    auto container = TGConfigurationContainer::Create();
    for (const RightEntry &e : entries) {
        const QString path = QString::fromUtf8(e.path);
        // Splits at the last separator: Zamestnanec|Jmeno|__READ__ gives the context
        // Zamestnanec|Jmeno and the name __READ__.
        const qsizetype last = path.lastIndexOf(QLatin1Char('|'));
        // A path without a separator, such as Edit_scripts, gives -1, and left(-1) would return
        // the whole text. With 0 the context is empty, and mid(0) below takes the whole path as
        // the name.
        TGConfigurationContainer *node = container->setContext(path.left(std::max<qsizetype>(last, 0)), true);
        const QString name = path.mid(last + 1);
        // A false is stored too, so the tests can tell a right that is written as false from one
        // that has no entry.
        if (e.value.typeId() == QMetaType::Bool)
            node->currentSetBoolean(name, e.value.toBool(), true);
        else
            node->currentSetString(name, e.value.toString(), true);
    }
    // The loop ends in the context of the last entry. Back at the root, the currentCopyTo in grant
    // starts from the top and takes all the entries.
    container->setContext(QString(), false);
    return container;
}

// Adds to SecurityTest what the tests below share: the Czech locale, the granting of rights and
// the running of a condition against the employees.
class RightsTest : public SecurityTest {
protected:
    void SetUp() override
    {
        SecurityTest::SetUp();
        // A default-constructed QLocale is the current default, so it has to be kept before
        // setDefault replaces it. The Czech one is needed because the restrictions are written as
        // 1,5 and 1.3.2024.
        m_locale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    }
    void TearDown() override
    {
        // The default locale belongs to the whole process, so the tests that follow would
        // otherwise inherit the Czech one.
        QLocale::setDefault(m_locale);
        SecurityTest::TearDown();
    }
    // The logged-in user is no administrator and holds these database rights.
    void grant(std::initializer_list<RightEntry> entries)
    {
        // An administrator has rights without a single entry, so the flag must be off for the
        // entries to matter.
        security->setAdmin(false);
        // The copy replaces what dbRights held: the loops below call grant for each case and count
        // on the restriction of the case before being gone. The temporary container lives until
        // the end of this statement, long enough for the copy.
        rights(entries)->currentCopyTo(security->dbRights(), true);
    }
    // Runs the condition on the real table and returns the codes of the rows it lets through, so a
    // test can check what a condition selects and not how it is written. An empty condition leaves
    // out the where clause and returns all the rows. Sorting by Kod lets the lists be compared
    // item by item.
    QStringList codes(const QString &condition)
    {
        TDataSet query(conn.get());
        query.setSQL(QStringLiteral("select Kod from Zamestnanec") +
                     (condition.isEmpty() ? QString() : QStringLiteral(" where ") + condition) +
                     QStringLiteral(" order by Kod"));
        query.open();
        QStringList out;
        for (query.first(); !query.eof(); query.next())
            out << query.field(0)->asString();
        return out;
    }
    // Lets DB_DateToSQLConst write the date for the current connection, so that one expected
    // condition serves both backends.
    QString literal(const QDate &date) const
    {
        return DB_DateToSQLConst(TDBConnectionInfo(*conn), false, EncodeDate(date.year(), date.month(), date.day()));
    }

private:
    QLocale m_locale;
};

// Rights to SYS_USR are granted outright and must have no effect until the user is an
// administrator. The lower-case sys_usr shows that letter case does not open the table either.
TEST_P(RightsTest, SystemTablesAreForAdministratorsOnly)
{
    grant({{"SYS_USR|__READ__", true}, {"SYS_USR|__EDIT__", true}, {"SYS_USR|UserName|__READ__", true}});
    EXPECT_FALSE(security->getRightTableRead(QStringLiteral("SYS_USR")));
    EXPECT_FALSE(security->getRightTableEdit(QStringLiteral("sys_usr")));
    EXPECT_FALSE(security->getRightTableDelete(QStringLiteral("SYS_LOG")));
    EXPECT_FALSE(security->getRightFieldRead(QStringLiteral("SYS_USR"), QStringLiteral("UserName")));
    EXPECT_FALSE(security->getEffectiveRightFieldRead(QStringLiteral("SYS_USR"), QStringLiteral("UserName")));
    // The missing right is what closes the table; no row condition is made for it.
    EXPECT_TRUE(security->getTableRestrictionCondition(QStringLiteral("SYS_USR")).isEmpty());
    // The entries stay the same. The flag alone now opens deleting and the column Passwd, for
    // which nothing was granted.
    security->setAdmin(true);
    EXPECT_TRUE(security->getRightTableDelete(QStringLiteral("SYS_USR")));
    EXPECT_TRUE(security->getEffectiveRightFieldEdit(QStringLiteral("SYS_USR"), QStringLiteral("Passwd")));
}

// getRightFieldEdit answers from the column's own entry, while the effective form also asks for
// the same right to the table. Jmeno has __EDIT__ and its table does not, so the first is true and
// the second false.
TEST_P(RightsTest, ColumnRightsNeedTheTableRight)
{
    // The table is written here as zamestnanec and as Zamestnanec, and asked for as ZAMESTNANEC:
    // the entries must meet whatever the letter case.
    grant({{"zamestnanec|__READ__", true},
           {"Zamestnanec|Jmeno|__READ__", true},
           {"Zamestnanec|Jmeno|__EDIT__", true},
           {"Zamestnanec|Kod|__READ__", true},
           {"Zamestnanec|Plat|__READ__", false},
           {"Jina|Sloupec|__READ__", true}});
    EXPECT_TRUE(security->getRightTableRead(QStringLiteral("ZAMESTNANEC")));
    EXPECT_FALSE(security->getRightTableEdit(QStringLiteral("Zamestnanec")));
    EXPECT_TRUE(security->getRightFieldEdit(QStringLiteral("Zamestnanec"), QStringLiteral("jmeno")));
    EXPECT_FALSE(security->getEffectiveRightFieldEdit(QStringLiteral("Zamestnanec"), QStringLiteral("Jmeno")));
    EXPECT_TRUE(security->getEffectiveRightFieldRead(QStringLiteral("Zamestnanec"), QStringLiteral("Jmeno")));
    EXPECT_FALSE(security->getEffectiveRightFieldRead(QStringLiteral("Zamestnanec"), QStringLiteral("Plat")));
    // Jina has a right to its column but none to the table, and that gives nothing.
    EXPECT_FALSE(security->getEffectiveRightFieldRead(QStringLiteral("Jina"), QStringLiteral("Sloupec")));

    TDataSet query(conn.get());
    query.setSQL(QStringLiteral("select Kod, Jmeno, Plat from Zamestnanec"));
    // A calculated field is no column of the table, so it is expected to be editable although the
    // user may not edit Zamestnanec.
    query.addCalculatedField(QStringLiteral("Vypocet"), TFieldType::String, 10);
    TDataSet lookupSource(conn.get());
    query.addLookupField(QStringLiteral("JmenoVyhledane"), TFieldType::String, QStringLiteral("Jmeno"),
                         &lookupSource, QStringLiteral("Jmeno"), QStringLiteral("Jmeno"));
    query.open();
    // The right of a dataset follows the table it selects from: Zamestnanec has a read entry but
    // none for inserting.
    EXPECT_TRUE(security->getRightDataSetRead(query));
    EXPECT_FALSE(security->getRightDataSetInsert(query));
    EXPECT_TRUE(security->getRightTFieldRead(query.findField(QStringLiteral("Kod"))));
    EXPECT_FALSE(security->getRightTFieldEdit(query.findField(QStringLiteral("Kod"))));
    EXPECT_FALSE(security->getRightTFieldRead(query.findField(QStringLiteral("Plat"))));
    EXPECT_TRUE(security->getRightTFieldEdit(query.findField(QStringLiteral("Vypocet"))));
    EXPECT_TRUE(security->getRightTFieldRead(query.findField(QStringLiteral("JmenoVyhledane"))));
    try {
        security->getRightTFieldRead(nullptr);
        // Reached only when nothing was thrown; without it a missing exception would go unnoticed.
        ADD_FAILURE();
    } catch (const TSecurityException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba v metodě TSecurity.getRightTFieldRead !\rParametr \"field\" "
                                              "nesmí mít hodnotu nil!"));
    }
}

// NOVÁK belongs to SKLAD alone. His rights and the group's are joined, so a true in either is
// enough, while the group's __RESTRICTION__ is not taken over and the rights of CIZI do not reach
// him.
TEST_P(RightsTest, GroupsOnlyAddRightsAndNeverRestrictions)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    // His own false for Jmeno does not outweigh the true of the group: a false is the lack of a
    // right, not a ban.
    const auto own = rights({{"Zamestnanec|__READ__", true}, {"Zamestnanec|Jmeno|__READ__", false}});
    const auto ownCustom = rights({{"Zveřejňovat filtry", true}});
    addUser(QStringLiteral("NOVÁK"), QByteArray(), false, own.get(), ownCustom.get());
    // The first container holds the rights to tables, the second the custom rights and the third
    // those to categories and reports; the list names the members. The containers are temporaries
    // that live until the call returns.
    addGroup(QStringLiteral("SKLAD"),
             *rights({{"Zamestnanec|__EDIT__", true},
                      {"Zamestnanec|Jmeno|__READ__", true},
                      {"Zamestnanec|Jmeno|__RESTRICTION__", QStringLiteral("A")},
                      {"Zamestnanec|Plat|__READ__", false}}),
             *rights({{"Edit_scripts", true}}),
             *rights({{"1|CategoryRightList|Docházka|Visible", true},
                      {"1|CategoryRightList|Docházka|ReportRightList|Měsíc", true},
                      {"1|CategoryRightList|Docházka|ReportRightList|Rok", false}}),
             {QStringLiteral("NOVÁK")});
    // Nobody is a member, so neither the deleting nor the custom right may show up below.
    addGroup(QStringLiteral("CIZI"), *rights({{"Zamestnanec|__DELETE__", true}}),
             *rights({{"Edit_reports_in_lists", true}}), *rights({}), {});
    security->loadSecuritySettingsFromDatabase();
    dialogAnswers = {std::make_pair(QStringLiteral("novák"), QString())};
    ASSERT_TRUE(security->login(true));

    EXPECT_TRUE(security->getCustomRight(QStringLiteral("Publish_Filters"))) << "granted by its title";
    EXPECT_TRUE(security->getCustomRight(QStringLiteral("Edit_scripts")));
    EXPECT_FALSE(security->getCustomRight(QStringLiteral("Edit_reports_in_lists")));
    // Names of custom rights are compared exactly, unlike those of tables and categories. An
    // unknown name raises instead of answering false, so a misspelt one is not taken for a
    // refusal.
    EXPECT_THROW(security->getCustomRight(QStringLiteral("edit_scripts")), TSecurityException);
    EXPECT_TRUE(security->getRightTableEdit(QStringLiteral("Zamestnanec")));
    EXPECT_FALSE(security->getRightTableDelete(QStringLiteral("Zamestnanec")));
    // Reading the table comes from the user's own entry and reading the column from the group, so
    // the effective right is put together from both.
    EXPECT_TRUE(security->getEffectiveRightFieldRead(QStringLiteral("Zamestnanec"), QStringLiteral("Jmeno")));
    EXPECT_FALSE(security->getEffectiveRightFieldRead(QStringLiteral("Zamestnanec"), QStringLiteral("Plat")));
    EXPECT_TRUE(security->getFieldRestriction(QStringLiteral("Zamestnanec"), QStringLiteral("Jmeno")).isEmpty());
    // The number is the first part of the stored path. The entry exists under 1, so the same
    // category is refused under 2.
    EXPECT_TRUE(security->getRightRMCategory(1, QStringLiteral("docházka")));
    EXPECT_FALSE(security->getRightRMCategory(2, QStringLiteral("Docházka")));
    EXPECT_TRUE(security->getRightRMReport(1, QStringLiteral("Docházka"), QStringLiteral("Měsíc")));
    EXPECT_FALSE(security->getRightRMReport(1, QStringLiteral("Docházka"), QStringLiteral("Rok")));
}

// NOVÁK is logged in while others are asked about. EVA has the right herself, stored under its
// title, PETR has it through ANALYTICI and SPRÁVCE as an administrator, while KAREL holds only a
// different one.
TEST_P(RightsTest, AnotherUsersCustomRightComesFromHisRowAndGroups)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    const QString right = QStringLiteral("Define_own_sql_conditions_in_filters");
    addUser(QStringLiteral("NOVÁK"), QByteArray(), false);
    // The pointer from get() is valid until the end of this statement, which covers the call.
    addUser(QStringLiteral("EVA"), QByteArray(), false, nullptr,
            rights({{"Definovat vlastní SQL podmínky ve filtrech", true}}).get());
    addUser(QStringLiteral("PETR"), QByteArray(), false);
    addUser(QStringLiteral("KAREL"), QByteArray(), false, nullptr, rights({{"Edit_scripts", true}}).get());
    addUser(QStringLiteral("SPRÁVCE"), QByteArray(), true);
    addGroup(QStringLiteral("ANALYTICI"), *rights({}), *rights({{"Define_own_sql_conditions_in_filters", true}}),
             *rights({}), {QStringLiteral("PETR")});
    security->loadSecuritySettingsFromDatabase();
    dialogAnswers = {std::make_pair(QStringLiteral("novák"), QString())};
    ASSERT_TRUE(security->login(true));

    // An unknown or empty user name gives false and no exception.
    const std::pair<const char *, bool> cases[] = {
        {"NOVÁK", false}, {"novák ", false}, {"EVA", true},   {"PETR", true},
        {"KAREL", false}, {"SPRÁVCE", true}, {"NIKDO", false}, {"", false},
    };
    for (const auto &[user, granted] : cases)
        EXPECT_EQ(security->getCustomRightOfUser(QString::fromUtf8(user), right), granted) << user;
    // An unknown right raises even though the user exists, in contrast to an unknown user.
    EXPECT_THROW(security->getCustomRightOfUser(QStringLiteral("EVA"), QStringLiteral("Neni")), TSecurityException);
    // The logged-in user's own rights are those of his login.
    security->setAdmin(true);
    EXPECT_TRUE(security->getCustomRightOfUser(QStringLiteral("Novák"), right));
}

// A restriction is a list of items separated by semicolons, each a value, NULL or a range, and the
// items are joined by or. NULL;1..5;7 gives three: is NULL, from 1 to 5, and equal to 7.
TEST_P(RightsTest, RestrictionTextsBecomeConditions)
{
    struct Case {
        const char *restriction;
        TFieldType type;
        QString condition; // empty: none
        const char *error; // the error's start, when it raises
    };
    // The one expected text that depends on the backend, so it is worked out before the table of
    // cases.
    const QString day = literal(QDate(2024, 3, 1));
    // Empty items are dropped, so ;;null;; leaves a single condition. A range may lack one bound
    // but not both. Quotes in a text are doubled, and 1,5 is read the Czech way but written as
    // 1.5. A value that does not fit the type, such as 31.2.2024 for a date, raises instead of
    // being left out.
    const Case cases[] = {
        {"A;B", TFieldType::String, QStringLiteral("((C = 'A') or (C = 'B'))"), nullptr},
        {"..10", TFieldType::Integer, QStringLiteral("((C <= 10))"), nullptr},
        {"NULL;1..5;7", TFieldType::Integer, QStringLiteral("((C is NULL) or ((C >= 1) and (C <= 5)) or (C = 7))"),
         nullptr},
        {";;null;;", TFieldType::SmallInt, QStringLiteral("((C is NULL))"), nullptr},
        {"ano", TFieldType::Boolean, QStringLiteral("((C = 1))"), nullptr},
        {"NE", TFieldType::Boolean, QStringLiteral("((C = 0))"), nullptr},
        {"1,5", TFieldType::Float, QStringLiteral("((C = 1.5))"), nullptr},
        {"1.3.2024", TFieldType::Date, QStringLiteral("((C = %1))").arg(day), nullptr},
        {"O'Brien;--x", TFieldType::String, QStringLiteral("((C = 'O''Brien') or (C = '--x'))"), nullptr},
        {"5..", TFieldType::Currency, QStringLiteral("((C >= 5))"), nullptr},
        {"anything", TFieldType::Memo, QString(), nullptr},
        {"..", TFieldType::Integer, QString(), "Omezení pole: \"C\" je zadáno chybně.\rInterval omezení: \"..\""},
        {"maybe", TFieldType::Boolean, QString(),
         "Omezení pole: \"C\",\r\nkteré je typu: Logická hodnota, je zadáno chybně!\rPrvek omezení: \"maybe\""},
        {"1;x", TFieldType::Integer, QString(), "Omezení pole: \"C\",\r\nkteré je typu: celé číslo"},
        {"31.2.2024", TFieldType::Date, QString(), "Omezení pole: \"C\",\r\nkteré je typu: datum,"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.restriction);
        try {
            const QString condition = security->restrictionToSQLCondition(
                QStringLiteral("C"), QString::fromUtf8(c.restriction), c.type);
            // A case with an expected error must not get this far.
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(condition, c.condition);
        } catch (const TSecurityException &e) {
            // Stops the test at an unexpected exception and shows its message, before the missing
            // text would be compared.
            ASSERT_NE(c.error, nullptr) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
        }
    }
    try {
        // Called directly for one value of a type that cannot be restricted, it raises; the whole
        // text for a Memo above gave an empty condition instead.
        security->restrictionValueToSQL(QStringLiteral("C"), QStringLiteral("x"), TFieldType::Blob);
        ADD_FAILURE();
    } catch (const TSecurityException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Pole: \"C\" nemůže být omezeno!"));
    }
}

// Runs each restriction against six employees. Some names hold quotes, comment signs and SQL text
// and must be matched as plain values. Row 4 has nothing but its code, so of these cases only the
// NULL one for Narozen finds it.
TEST_P(RightsTest, RestrictionsSelectTheAllowedRowsAndValuesStayValues)
{
    // Dates are stored as midnight, so a row of the very day of a bound equals that bound.
    auto date = [](int y, int m, int d) { return QVariant(wallClockDateTime(QDate(y, m, d), QTime(0, 0))); };
    const QVariant none;
    addEmployee(1, QStringLiteral("Adam"), 1000.5, date(2024, 1, 10), true);
    addEmployee(2, QStringLiteral("O'Brien"), 2000.0, none, false);
    addEmployee(3, QStringLiteral("x') or 1=1 --"), 3000.0, date(2024, 3, 1), true);
    addEmployee(4, none, none, none, none);
    addEmployee(5, QStringLiteral("/* c */"), 1500.0, date(2023, 12, 31), false);
    addEmployee(6, QStringLiteral("b"), 999.0, date(2024, 12, 31), true);

    struct Case {
        const char *column;
        const char *restriction;
        QStringList codes;
    };
    // Both ends of a range belong to it: 1000,5..2000 takes rows 1 and 2, which lie exactly on the
    // bounds, and row 5 between them, but not row 6 with 999. The open range 1.1.2024.. leaves out
    // row 5, which is one day too early.
    const Case cases[] = {
        {"Jmeno", "O'Brien", {QStringLiteral("2")}},
        {"Jmeno", "x') or 1=1 --", {QStringLiteral("3")}},
        {"Jmeno", "x'); drop table Zamestnanec; --", {}},
        {"Jmeno", "/* c */", {QStringLiteral("5")}},
        // A range of texts as the lists order them: Czech, without letter case.
        {"Jmeno", "a..c", {QStringLiteral("1"), QStringLiteral("6")}},
        {"Plat", "1000,5..2000", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}},
        {"Narozen", "1.1.2024..", {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("6")}},
        {"Narozen", "NULL", {QStringLiteral("2"), QStringLiteral("4")}},
        {"Aktivni", "ano", {QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("6")}},
        {"Kod", "NULL;..2;5", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("5")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.restriction);
        grant({{"Zamestnanec|__READ__", true}});
        security->dbRights()
            .setContext(QStringLiteral("Zamestnanec|") + QString::fromUtf8(c.column), true)
            ->currentSetString(QStringLiteral("__RESTRICTION__"), QString::fromUtf8(c.restriction), true);
        // Puts dbRights back at its root, because setContext left it at the column and the reading
        // of the table's rights is to start from the top.
        security->dbRights().setContext(QString(), false);
        EXPECT_EQ(codes(security->getTableRestrictionCondition(QStringLiteral("Zamestnanec"))), c.codes);
    }
    EXPECT_EQ(codes(QString()).size(), 6) << "no statement was run from a value";

    // Conditions of two columns hold together; an administrator has none.
    grant({{"Zamestnanec|Aktivni|__RESTRICTION__", QStringLiteral("A")},
           {"Zamestnanec|Plat|__RESTRICTION__", QStringLiteral("..1000,5")}});
    // The A is read as yes, which leaves rows 1, 3 and 6. Of these, row 3 earns 3000 and falls out
    // by the second condition.
    EXPECT_EQ(codes(security->getTableRestrictionCondition(QStringLiteral("Zamestnanec"))),
              (QStringList{QStringLiteral("1"), QStringLiteral("6")}));
    security->setAdmin(true);
    EXPECT_TRUE(security->getTableRestrictionCondition(QStringLiteral("Zamestnanec")).isEmpty());
}

// Hands the user's restrictions to a dataset, which must apply them to the table itself even when
// the statement calls it by the alias Z.
TEST_P(RightsTest, QueriesReadRestrictedTablesThroughTheirRestriction)
{
    addEmployee(1, QStringLiteral("A"), 1.0, QVariant(), true);
    addEmployee(2, QStringLiteral("B"), 2.0, QVariant(), false);
    addEmployee(3, QStringLiteral("C"), 3.0, QVariant(), true);
    // Only a restriction is granted and no right to read a column, which is why Plat stands empty
    // in the first query below.
    grant({{"Zamestnanec|Jmeno|__RESTRICTION__", QStringLiteral("A;B")}});

    // Table by table, whatever the statement reads, over the table's own name.
    const TRestrictedTables tables = security->getRestrictedTables();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(tables.first().name.toLower(), QStringLiteral("zamestnanec"));
    // Lowering the letter case makes the check independent of how a backend writes names. It also
    // turns the values A and B into a and b, so the queries below are what proves the values.
    EXPECT_EQ(tables.first().rowCondition.toLower(),
              QStringLiteral("(((zamestnanec.jmeno = 'a') or (zamestnanec.jmeno = 'b')))"));

    // A statement that shows no restricted column meets the allowed rows
    // alone, and no value of a column the user may not read (none here but
    // the key's): such a column stands empty.
    TDataSet query(conn.get());
    // With Plat empty, the comparison with 0 holds for no row, and the second half of the
    // condition lets the rows through. Employee C stays out by the restriction, so two remain.
    query.setSQL(QStringLiteral("select Z.Kod from Zamestnanec Z where Z.Plat > :minimum or Z.Plat is null"));
    query.parameters().paramByName(QStringLiteral("minimum")).setValue(0);
    query.setRestrictedTables(std::make_shared<const TRestrictedTables>(tables));
    query.open();
    EXPECT_EQ(query.recordCount(), 2) << "A and B, their salaries empty";
    query.close();
    // The key keeps its value, so this comparison works: 2 and 3 are above 1, and 3 is the
    // employee outside the restriction.
    query.setSQL(QStringLiteral("select Z.Kod from Zamestnanec Z where Z.Kod > :minimum"));
    query.parameters().paramByName(QStringLiteral("minimum")).setValue(1);
    query.setRestrictedTables(std::make_shared<const TRestrictedTables>(tables));
    query.open();
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.fieldByName(QStringLiteral("Kod")).asInteger(), 2);
    query.close();

    security->setAdmin(true);
    EXPECT_TRUE(security->getRestrictedTables().isEmpty());

    // A restriction that cannot be turned into a condition stops the query.
    security->setAdmin(false);
    // Kod is a number and the text is not. The error must reach the caller, since skipping the
    // restriction would show all the rows.
    grant({{"Zamestnanec|Kod|__RESTRICTION__", QStringLiteral("jedna")}});
    EXPECT_THROW(security->getRestrictedTables(), TSecurityException);
}

// Fills one field of an appended record and asks checkRecordRestrictions whether it may be posted.
// The record is then cancelled, so the table stays empty. A range of texts respects letter case
// here: a..c accepts c and refuses C, while the SQL condition ignores case.
TEST_P(RightsTest, RecordsAreCheckedBeforeTheyArePosted)
{
    struct Case {
        const char *column;
        const char *restriction;
        // An invalid QVariant leaves the field null, which is accepted because the restriction
        // lists NULL.
        QVariant value;
        bool accepted;
    };
    auto date = [](int y, int m, int d) { return QVariant(wallClockDateTime(QDate(y, m, d), QTime(0, 0))); };
    // Both bounds are accepted, so 1 and 5 pass and 6 does not. Spaces around a text do not count:
    // Ab with spaces still meets Ab.
    const Case cases[] = {
        {"Plat", "NULL;1..5", QVariant(), true},
        {"Plat", "NULL;1..5", 1.0, true},
        {"Plat", "NULL;1..5", 5.0, true},
        {"Plat", "NULL;1..5", 6.0, false},
        {"Jmeno", "a..c", QStringLiteral("b"), true},
        {"Jmeno", "a..c", QStringLiteral("c"), true},
        {"Jmeno", "a..c", QStringLiteral("d"), false},
        {"Jmeno", "a..c", QStringLiteral("C"), false},
        {"Jmeno", "Ab", QStringLiteral("  Ab "), true},
        {"Aktivni", "ano", true, true},
        {"Aktivni", "ano", false, false},
        {"Narozen", "1.1.2024..31.12.2024", date(2024, 3, 1), true},
        {"Narozen", "1.1.2024..31.12.2024", date(2023, 12, 31), false},
        {"Kod", "..", 1, false},
    };
    TDataSet table(conn.get());
    table.setSQL(QStringLiteral("select * from Zamestnanec"));
    table.open();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.restriction);
        grant({{"Zamestnanec|__READ__", true}});
        security->dbRights()
            .setContext(QStringLiteral("Zamestnanec|") + QString::fromUtf8(c.column), true)
            ->currentSetString(QStringLiteral("__RESTRICTION__"), QString::fromUtf8(c.restriction), true);
        security->dbRights().setContext(QString(), false);
        table.append();
        // The key is filled in each case; the last one then sets it again as the column under
        // test.
        table.fieldByName(QStringLiteral("Kod")).setValue(1);
        table.fieldByName(QString::fromUtf8(c.column)).setValue(c.value);
        try {
            security->checkRecordRestrictions(table);
            // Getting here means nothing was thrown, so the case must be one that is accepted.
            EXPECT_TRUE(c.accepted);
        } catch (const TSecurityException &e) {
            EXPECT_FALSE(c.accepted);
            // A range without bounds is malformed rather than unmet, so its message is not
            // compared with the text of a refusal.
            if (QByteArray(c.restriction) != "..") {
                EXPECT_EQ(e.message().toLower(), QStringLiteral("Hodnota pole \"%1\" může nabývat jen hodnot: %2")
                                                     .arg(QString::fromUtf8(c.column), QString::fromUtf8(c.restriction))
                                                     .toLower());
            }
        }
        // Drops the record, so that the next case can append a new one.
        table.cancel();
        security->setAdmin(true);
        // The restriction is still in dbRights; the administrator flag alone switches the check
        // off.
        EXPECT_NO_THROW(security->checkRecordRestrictions(table));
    }
}

// Runs each TEST_P of RightsTest on both backends, which matters most where conditions are
// executed as SQL, since dates and the ordering of texts depend on the database.
INSTANTIATE_TEST_SUITE_P(Backends, RightsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
