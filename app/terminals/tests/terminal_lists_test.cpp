// The terminal form's list commands, the copy of a terminal and the driver
// list, on SQLite and Firebird.
#include "TTerminalFormLists.h"
#include "TerminalCopy.h"
#include "TerminalDriverList.h"

#include "DbTestDatabase.h"
#include "ShippedDefinition.h"
#include "TDateTime.h"
#include "TDbTypes.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A fixed day keeps the expected dates independent of the clock; it serves as the start of new
// permissions and as the day on which a copy is made.
const QDate kToday(2025, 3, 10);

// The start of a permission is compared with midnight below, so a date bound with another time of
// day would not match in an equality test.
QVariant day(const QDate &d) { return wallClockDateTime(d, QTime(0, 0)); }
// The argument is a fraction of a day: 6 gives 0.25, which is 6:00. The divisor has to be 24.0,
// since the integer division 6 / 24 would give 0.
QVariant timeOfDay(int hour) { return dateTimeToQDateTime(hour / 24.0); }

class TerminalListsTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The base SetUp may skip the test or fail, and returning from it does not stop this one;
        // the tables below need a working connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char *table :
             {"Osoba", "PracovniPomer", "OperaceDochazky", "Terminal", "PovolenaOperaceTerminalu", "CasNastaveniOperace",
              "Rozdeleni", "PovoleniPristupuRozdeleni", "PovoleneCasyPristupu", "PovoleniPristupuOsoby",
              "OperacePruchoduProSkupinu", "SYS_DB_LOG"})
            createTable(shippedStructure(), QLatin1String(table));
        // Four operation codes exist. NONE, used further down, is not among them, and a test
        // counts on its insert failing.
        for (const char *op : {"P", "O", "S", "L"})
            conn->execute("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (:k, :p, :p2)",
                          {QLatin1String(op), QLatin1String(op), QLatin1String(op)});
        addTerminal("T1", 0);
        // The code G1 exists under both kind 7 and kind 3, so a command that matched a group by
        // its code alone would touch the wrong row.
        for (const auto &[kind, code] : {std::pair{7, "G1"}, {7, "G2"}, {3, "G1"}})
            conn->execute("insert into Rozdeleni (KodTypuRozdeleni, Kod, Popis) values (:t, :k, 'x')",
                          {kind, QLatin1String(code)});
        sql = std::make_unique<TLoggedSQL>(*conn, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("tester"),
                                                                  QStringLiteral("Terminál")});
    }
    void addTerminal(const QString &code, int relayMask)
    {
        conn->execute("insert into Terminal (Kod, Popis, KodUrceni, MaskaRele, Driver) values (:k, :p, 1, :m, 'Orvel')",
                      {code, QStringLiteral("Terminál ") + code, relayMask});
    }
    // Each call makes a fresh object, so the calls within one test share their state through the
    // database, and messages gather in reported.
    TTerminalFormLists lists(const QString &terminal)
    {
        return TTerminalFormLists(*sql, terminal, [this](const QString &text) { reported << text; });
    }
    QStringList column(const QString &query, const QVariantList &params = {})
    {
        QStringList values;
        for (const QVariantList &row : sql->rows(query, params))
            values << row[0].toString();
        return values;
    }
    // The table and the condition go into the statement as they stand; values that vary belong in
    // params, under the names used in the condition.
    int count(const QString &table, const QString &where, const QVariantList &params = {})
    {
        return scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + where, params)
            .toInt();
    }

    std::unique_ptr<TLoggedSQL> sql;
    QStringList reported;
};

TEST_P(TerminalListsTest, AddedOperationsNumberOnAndAFailingRowDoesNotStopTheOthers)
{
    // The quote in the code shows that it reaches the statements as a value. P is added first and
    // gets 1, O gets 2; ordered by operation, O comes first, hence 2 before 1.
    addTerminal("O'2", 0);
    lists("O'2").addOperations({"P", "O"});
    EXPECT_EQ(column("select poradoveCislo from PovolenaOperaceTerminalu where Terminal = 'O''2' order by Operace"),
              QStringList({"2", "1"}));

    // Numbering goes on from the highest number, 4: S gets 5, NONE takes 6 and fails, O gets 7. A
    // failed row therefore leaves a gap in the numbers.
    conn->execute("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo) values ('T1', 'P', 4)");
    lists("T1").addOperations({"S", "NONE", "O"});
    EXPECT_EQ(column("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1' order by PoradoveCislo"),
              QStringList({"P", "S", "O"}));
    EXPECT_EQ(column("select PoradoveCislo from PovolenaOperaceTerminalu where Terminal = 'T1' and Operace = 'O'"),
              QStringList({"7"}));
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].startsWith("Chyba při vkládání povolené operace terminálu!\r")) << reported[0].toStdString();
    // There must be text after the heading. strlen counts UTF-8 bytes, and the six accented
    // letters take two each, so the detail has to be longer than six characters.
    EXPECT_GT(reported[0].size(), int(strlen("Chyba při vkládání povolené operace terminálu!\r")));

    lists("T1").removeOperations({{"S", 5}, {"P", 4}});
    EXPECT_EQ(column("select Operace from PovolenaOperaceTerminalu where Terminal = 'T1'"), QStringList({"O"}));
}

TEST_P(TerminalListsTest, DefaultTimeIsSixOClockAndRemovalTakesExactlyItsRow)
{
    lists("T1").addOperations({"P"});
    conn->execute("insert into CasNastaveniOperace (Terminal, Operace, PoradoveCislo, CasNastaveniOperace) "
                  "values ('T1', 'P', 1, :t)",
                  {timeOfDay(7)});
    lists("T1").addDefaultTime({"P", 1});
    EXPECT_EQ(count("CasNastaveniOperace", "CasNastaveniOperace = :t", {timeOfDay(6)}), 1);

    // The time is part of what identifies the row: the 7:00 entry for the same operation and
    // number has to survive.
    lists("T1").removeDefaultTimes({{"P", 1, timeOfDay(6).toDateTime()}});
    EXPECT_EQ(count("CasNastaveniOperace", "Terminal = 'T1'"), 1);
    EXPECT_EQ(count("CasNastaveniOperace", "CasNastaveniOperace = :t", {timeOfDay(7)}), 1);
    EXPECT_TRUE(reported.isEmpty());
}

TEST_P(TerminalListsTest, GroupsTakeTheRelayMaskAndAreRemovedByTheirOwnKind)
{
    addTerminal("T5", 5);
    for (const QString &terminal : {QStringLiteral("T1"), QStringLiteral("T5")})
        lists(terminal).addGroups({{7, "G1"}, {3, "G1"}}, kToday);
    // A relay mask of 0 on the terminal is stored as null in the permission, while the mask 5 is
    // carried over as 5.
    EXPECT_EQ(count("PovoleniPristupuRozdeleni", "Terminal = 'T1' and PovoleniSpinaniRele is null"), 2);
    EXPECT_EQ(count("PovoleniPristupuRozdeleni", "Terminal = 'T5' and PovoleniSpinaniRele = 5"), 2);
    EXPECT_EQ(count("PovoleniPristupuRozdeleni", "PlatnostOd = :d", {day(kToday)}), 4);

    // Both rows of T1 have the code G1 and the same start date; the kind alone tells them apart,
    // so the one of kind 7 stays.
    lists("T1").removeGroups({{3, "G1", day(kToday).toDateTime()}});
    EXPECT_EQ(column("select TypRozdeleni from PovoleniPristupuRozdeleni where Terminal = 'T1'"), QStringList({"7"}));
}

TEST_P(TerminalListsTest, PersonsTakeTheRelayMaskAndAreRemovedByTheirPermission)
{
    addTerminal("T5", 5);
    conn->execute("insert into Osoba (RC, Jmeno, Prijmeni) values ('R''1', 'a', 'b')");
    conn->execute("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('R''1', 'R''1', :d)",
                  {day(QDate(2024, 1, 1))});
    const TEmploymentRow employment{"R'1", "R'1", day(QDate(2024, 1, 1)).toDateTime()};
    lists("T1").addPersons({employment}, kToday);
    lists("T5").addPersons({employment}, kToday);
    EXPECT_EQ(count("PovoleniPristupuOsoby", "Terminal = 'T1' and PovoleniSpinaniRele is null"), 1);
    EXPECT_EQ(count("PovoleniPristupuOsoby", "Terminal = 'T5' and PovoleniSpinaniRele = 5"), 1);

    // The same employment is permitted on T1 from the same day, so removal must also keep to its
    // own terminal.
    lists("T5").removePersons({{"R'1", "R'1", employment.datumNastupu, day(kToday).toDateTime()}});
    EXPECT_EQ(column("select Terminal from PovoleniPristupuOsoby"), QStringList({"T1"}));
}

TEST_P(TerminalListsTest, PassageOperationsOfAGroup)
{
    lists("T1").addOperations({"P", "O"});
    lists("T1").addPassageOperations({7, "G1"}, {"P", "O"});
    lists("T1").addPassageOperations({7, "G2"}, {"P"});
    lists("T1").removePassageOperations({7, "G1"}, {"P"});
    // P was taken from G1 only, so G2 keeps its own P. Joining with || works on both SQLite and
    // Firebird.
    EXPECT_EQ(column("select Rozdeleni || '/' || Operace from OperacePruchoduProSkupinu order by Rozdeleni"),
              QStringList({"G1/O", "G2/P"}));
}

TEST_P(TerminalListsTest, CopyTakesItsListsAndAFreeCodeThatFits)
{
    lists("T1").addOperations({"P", "O"});
    lists("T1").addDefaultTime({"P", 1});
    // G1 has no end date and is copied. G2 ends on the very day of the copy and already counts as
    // over, so it and its access times stay behind.
    struct Group {
        const char *code;
        QVariant until;
        bool copied;
    } groups[] = {{"G1", QVariant(), true}, {"G2", day(kToday), false}};
    for (const Group &g : groups) {
        conn->execute("insert into PovoleniPristupuRozdeleni (Terminal, TypRozdeleni, Rozdeleni, PlatnostOd, "
                      "PlatnostDo, Pristup) values ('T1', 7, :g, :od, :do, 0)",
                      {QLatin1String(g.code), day(QDate(2024, 1, 1)), g.until});
        conn->execute("insert into PovoleneCasyPristupu (Terminal, TypRozdeleni, Rozdeleni, PlatnostOd, DenVTydnu, "
                      "CasOd, CasDo) values ('T1', 7, :g, :od, 1, :od2, :do2)",
                      {QLatin1String(g.code), day(QDate(2024, 1, 1)), timeOfDay(6), timeOfDay(14)});
    }

    EXPECT_EQ(copyTerminalWithLists(*sql, "T1", kToday), "#T1");
    EXPECT_EQ(scalar("select Driver from Terminal where Kod = '#T1'").toString(), "Orvel");
    EXPECT_EQ(count("PovolenaOperaceTerminalu", "Terminal = '#T1'"), 2);
    EXPECT_EQ(count("CasNastaveniOperace", "Terminal = '#T1'"), 1);
    for (const Group &g : groups) {
        EXPECT_EQ(count("PovoleniPristupuRozdeleni", "Terminal = '#T1' and Rozdeleni = :g", {QLatin1String(g.code)}),
                  g.copied ? 1 : 0)
            << g.code;
        EXPECT_EQ(count("PovoleneCasyPristupu", "Terminal = '#T1' and Rozdeleni = :g", {QLatin1String(g.code)}),
                  g.copied ? 1 : 0)
            << g.code;
    }

    // With #T1 taken, the next free code puts a 2 after the mark.
    EXPECT_EQ(copyTerminalWithLists(*sql, "T1", kToday), "#2T1");
    // This code already has ten characters, so each prefix costs characters at the end: # leaves
    // room for nine letters, #2 for eight.
    addTerminal("ABCDEFGHIJ", 0);
    EXPECT_EQ(copyTerminalWithLists(*sql, "ABCDEFGHIJ", kToday), "#ABCDEFGHI");
    EXPECT_EQ(copyTerminalWithLists(*sql, "ABCDEFGHIJ", kToday), "#2ABCDEFGH");
}

TEST_P(TerminalListsTest, FailedCopyLeavesNoCopy)
{
    lists("T1").addOperations({"P"});
    // Without this table the copy fails partway, at the default times, although the terminal has
    // an operation to copy.
    conn->executeDirect(QStringLiteral("drop table CasNastaveniOperace"));
    try {
        copyTerminalWithLists(*sql, "T1", kToday);
        FAIL() << "the copy went through";
    } catch (const ETerminalCopyError &e) {
        EXPECT_TRUE(e.message().startsWith("Chyba při vkládání implicitních časů povolených operací terminálu!\r"))
            << e.message().toStdString();
    }
    // The failure must leave neither the terminal nor its operations behind: the copy is all or
    // nothing.
    EXPECT_EQ(count("Terminal", "Kod = '#T1'"), 0);
    EXPECT_EQ(count("PovolenaOperaceTerminalu", "Terminal = '#T1'"), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, TerminalListsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

TEST(TerminalDriverList, TakesLibraryFilesByTheirSuffixOnly)
{
    QTemporaryDir dir;
    // The suffix counts in either case and is cut off once, so x.so.so gives x.so and so.so gives
    // so. The hidden file and lib.so.1, whose last suffix is 1, are passed over.
    for (const char *file : {"Orvel.so", "Tarnik.SO", "so.so", ".hidden.so", "readme.txt", "lib.so.1", "x.so.so"})
        QFile(dir.filePath(QLatin1String(file))).open(QIODevice::WriteOnly);
    // A folder whose name ends in the suffix must not be taken for a library.
    QDir(dir.path()).mkdir(QStringLiteral("folder.so"));
    QStringList names = terminalDriverNames(dir.path());
    // Sorting makes the comparison independent of the order of the listing; capitals come before
    // small letters.
    names.sort();
    EXPECT_EQ(names, QStringList({"Orvel", "Tarnik", "so", "x.so"}));
    EXPECT_TRUE(terminalDriverNames(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

} // namespace
