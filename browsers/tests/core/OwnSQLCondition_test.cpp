// The rules of own SQL conditions beyond their parentheses: no table after IN,
// only functions that compute from their arguments, a bounded size, values
// bounded by what the list's columns hold and no BLOB made on the server; and
// the names under which a statement passes an unreadable column on.

#include "OwnSQLCondition.h"

#include "DBPlatform.h"

#include <gtest/gtest.h>

namespace {

// The columns of a list of persons: a surname of 30 characters, a
// description of 8,000, a note without a bound (a BLOB on Firebird), numbers
// and a date.
TOwnConditionColumns personColumns()
{
    TOwnConditionColumns columns;
    columns.addText(QStringLiteral("Prijmeni"), 30);
    columns.addText(QStringLiteral("Popis"), 8000);
    columns.addMemo(QStringLiteral("Pozn"));
    for (const char *number : {"Kod", "Hodiny", "Nastup"})
        columns.addNumber(QString::fromLatin1(number));
    return columns;
}

struct Case {
    TDBPlatformCode platform;
    QString sql;
    bool good;
};

void expectCases(const std::vector<Case> &cases)
{
    const TOwnConditionColumns columns = personColumns();
    for (const Case &c : cases) {
        if (c.good)
            EXPECT_NO_THROW((void)checkedOwnSQLCondition(c.sql, c.platform, columns)) << qPrintable(c.sql);
        else
            EXPECT_THROW((void)checkedOwnSQLCondition(c.sql, c.platform, columns), EFilterConditionError)
                << int(c.platform) << " " << qPrintable(c.sql);
    }
}

TEST(OwnSQLCondition, ReadsNoOtherTableAndNoStateAndCallsOnlyPureFunctions)
{
    expectCases({
        // SQLite reads a table, a schema's table or a table-valued function after IN.
        {dbpSQLite, "'S3cretPW' IN Tajne", false},
        {dbpSQLite, "(2, 'Dvorak', 2, 2222) IN Osoba", false},
        {dbpSQLite, "1 IN pragma_table_info('Tajne')", false},
        {dbpSQLite, "'x' NOT IN main.Tajne", false},
        {dbpSQLite, "Kod IN \"Tajne\"", false},
        {dbpSQLite, "Kod IN (1, 2) AND Kod NOT IN (3)", true},
        {dbpInterBase, "Kod IN Tajne", false},
        // Generators, context variables and functions stored in the database.
        {dbpInterBase, "GEN_ID(G, 1000) > 0", false},
        {dbpInterBase, "gen_id (G, 1) > 0", false},
        {dbpInterBase, "RDB$SET_CONTEXT('USER_SESSION', 'X', Prijmeni) = 0", false},
        {dbpInterBase, "RDB$GET_CONTEXT('USER_SESSION', 'X') = 'a'", false},
        {dbpInterBase, "NEXT VALUE FOR G > 0", false},
        // The session's login, role, connection and transaction.
        {dbpInterBase, "Prijmeni = CURRENT_USER", false},
        {dbpInterBase, "current_role <> 'X' OR Kod = 1", false},
        {dbpInterBase, "Kod = CURRENT_CONNECTION", false},
        {dbpInterBase, "Kod < (CURRENT_TRANSACTION + 0)", false},
        {dbpInterBase, "UPPER(USER) STARTING WITH 'S'", false},
        {dbpInterBase, "rdb$get_context('SYSTEM', 'CLIENT_ADDRESS') IS NOT NULL", false},
        {dbpSQLite, "current_user = 1 OR user = 'x'", true}, // names of columns there
        {dbpInterBase, "MOJE_FUNKCE(Kod) = 1", false},
        {dbpInterBase, "BALIK.UPPER(Prijmeni) = 'A'", false},
        {dbpInterBase, "\"UPPER\"(Prijmeni) = 'A'", false},
        {dbpInterBase, "GEN_UUID() IS NOT NULL", false},
        {dbpSQLite, "load_extension('x') = 1", false},
        {dbpSQLite, "changes() > 0 OR last_insert_rowid() > 0", false},
        {dbpSQLite, "[upper](Prijmeni) = 'A'", false},
        {dbpSQLite, "length(zeroblob(1000000000)) > 0", false},
        {dbpSQLite, "json_extract(Prijmeni, '$.a') = 1", false},
        // Operators and forms the reader does not take are no condition for it.
        {dbpSQLite, "Prijmeni -> '$.a' = 1", false},
        {dbpSQLite, "Prijmeni REGEXP 'N.*'", false},
        {dbpSQLite, "max(Kod) OVER () > 1", false},
        {dbpSQLite, "Kod = 1 LIMIT 1", false},
        {dbpInterBase, "Kod = ANY (1, 2)", false},
        {dbpSQLite, "CAST(Kod AS \"moje\") = 1", false},
        // What conditions are written with.
        {dbpInterBase, "UPPER(Prijmeni) = 'NOVÁK' AND COALESCE(Hodiny, 0) > 1", true},
        {dbpInterBase, "EXTRACT(YEAR FROM Nastup) = 2024 AND DATEADD(DAY, 1, Nastup) > CURRENT_DATE", true},
        {dbpInterBase, "DATEADD(-1 MONTH TO Nastup) < DATE '2024-01-31' AND DATEDIFF(DAY FROM Nastup TO "
                       "CURRENT_TIMESTAMP) > 30", true},
        {dbpInterBase, "CAST(Kod AS VARCHAR(10)) = '1' AND SUBSTRING(Prijmeni FROM 1 FOR 2) = 'No'", true},
        {dbpInterBase, "TRIM(LEADING FROM Prijmeni) STARTING WITH 'N' AND NOT (Kod BETWEEN (1) AND (2))", true},
        {dbpInterBase, "Prijmeni IS NOT DISTINCT FROM 'Novák' OR Prijmeni CONTAINING 'ová' COLLATE UNICODE_CI",
         true},
        {dbpInterBase, "DECODE(Kod, 1, 'jedna', 2, 'dvě', 'jiné') || IIF(Hodiny > 8, 'x', 'y') = 'jednax'", true},
        {dbpInterBase, "OVERLAY(Prijmeni PLACING 'x' FROM 2 FOR 1) = 'Nxvák' AND (Kod = 1) IS TRUE", true},
        {dbpSQLite, "upper(Prijmeni) = 'A' AND strftime('%Y', Nastup) = '2024' AND abs(Kod) = 1", true},
        {dbpSQLite, "substr(Prijmeni, 1, 2) = 'No' AND CAST(Hodiny AS INTEGER) > 1", true},
        {dbpSQLite, "iif(Kod > 1, Prijmeni, 'x') || ' ' || Prijmeni GLOB 'N*' AND Prijmeni NOTNULL", true},
        {dbpSQLite, "CASE Kod WHEN 1 THEN Prijmeni ELSE quote(Prijmeni) END = 'x' COLLATE NOCASE", true},
        {dbpSQLite, "-Kod < +1.5 AND Kod & 3 = 1 AND Kod << 2 > 4 AND Kod % 2 == 0 AND X'00' <> Prijmeni", true},
        {dbpSQLServer, "DATEADD(day, 1, Nastup) > { d '2024-01-31' } AND Prijmeni + 'x' <> ''", true},
    });
    // A word of the session is refused as a function of the session is.
    const auto refusal = [](const QString &sql) {
        try {
            (void)checkedOwnSQLCondition(sql, dbpInterBase, personColumns());
        } catch (const EFilterConditionError &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(QStringLiteral("Prijmeni = current_user")),
              refusal(QStringLiteral("Prijmeni = current_user(1)")));
}

// Every value a condition makes longer than its arguments stays within 32 KB
// as UTF-8, judged from the longest text each argument can be. The REPLACE
// that took a Firebird 3 server down (its result past 64 KB) is refused, so is
// a chain too long for the bound; what fits stays, also on SQLite.
TEST(OwnSQLCondition, NoValueGrowsPastTheBound)
{
    const auto replace = [](int length, const QString &by) {
        return QStringLiteral("char_length(replace('%1', 'a', '%2')) > 0").arg(QString(length, u'a'), by);
    };
    expectCases({
        // 700 × 100 and 3,600 × 20 characters, 30,000 of them kept.
        {dbpInterBase, replace(700, QString(100, u'b')), false},
        {dbpInterBase, replace(3600, QString(20, u'b')), false},
        {dbpInterBase, replace(300, QString(100, u'b')), true},
        // 20,000 characters, but 40,000 bytes.
        {dbpInterBase, replace(200, QString(100, u'ř')), false},
        {dbpSQLite, QString(replace(700, QString(100, u'b'))).replace(QStringLiteral("char_length"),
                                                                     QStringLiteral("length")), false},
        // A column its declared length: 8,000 characters twice may take 64,000 bytes.
        {dbpInterBase, "Popis || Popis <> ''", false},
        {dbpInterBase, "Prijmeni || ' ' || Popis <> ''", true},
        {dbpSQLite, "Popis || Popis <> ''", false},
        {dbpInterBase, "CAST(Kod AS VARCHAR(8192)) = '1' AND CAST(Popis AS CHAR(8000)) <> ''", true},
        {dbpInterBase, "CAST(Kod AS VARCHAR(8193)) = '1'", false},
        {dbpSQLite, "CAST(Popis AS TEXT) || CAST(Popis AS VARCHAR(10)) <> ''", false},
        // A text without a bound, and a name the list does not know, are read
        // as they are, but nothing is made longer of them.
        {dbpSQLite, "Pozn || 'x' <> ''", false},
        {dbpSQLite, "upper(Pozn) LIKE '%X%' AND Neznamy = 'x'", true},
        {dbpSQLite, "Neznamy || 'x' <> ''", false},
        {dbpSQLite, "Prijmeni || :P <> ''", false},
        {dbpSQLite, "Prijmeni || $P <> ''", false},
        {dbpInterBase, "Prijmeni || :P <> ''", false},
        {dbpInterBase, "Prijmeni = :P", true},
        {dbpInterBase, "lpad(Kod, 10) || Neznamy <> ''", false},
    });
    try {
        (void)checkedOwnSQLCondition(QStringLiteral("Popis || Popis <> ''"), dbpInterBase, personColumns());
    } catch (const EFilterConditionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Výraz \"Popis || Popis\" vlastní SQL podmínky filtru může vytvořit text "
                                              "dlouhý až 64\u00A0000 bajtů; smí nejvýše 32\u00A0768 bajtů."));
    }
}

// On Firebird a BLOB is only read: a memo column, or a name the list does not
// know, never goes into a value made of it (the server would keep each in the
// database file), nor does a cast make one, by the word BLOB or without it.
TEST(OwnSQLCondition, MakesNoBlobOnTheServer)
{
    expectCases({
        {dbpInterBase, "Pozn || 'x' = 'a'", false},
        {dbpInterBase, "char_length('x' || Pozn || rpad('', 8000, 'x')) > 0", false},
        {dbpInterBase, "CAST('' AS TYPE OF COLUMN Tabulka.Pozn) = 'a'", false},
        {dbpInterBase, "CAST('' AS TYPE OF D_POZN) = 'a'", false},
        {dbpInterBase, "CAST('' AS D_POZN) = 'a'", false},
        {dbpInterBase, "CAST(Prijmeni AS BLOB SUB_TYPE TEXT) = 'a'", false},
        {dbpInterBase, "COALESCE(Pozn, '') = ''", false},
        {dbpInterBase, "CASE WHEN Kod = 1 THEN Pozn ELSE 'x' END = 'a'", false},
        {dbpInterBase, "UPPER(Pozn) = 'A'", false},
        {dbpInterBase, "SUBSTRING(Pozn FROM 1 FOR 10) = 'a'", false},
        {dbpInterBase, "LPAD(Pozn, 10) = 'a'", false},
        {dbpInterBase, "REPLACE(Pozn, 'a', 'b') = 'a'", false},
        {dbpInterBase, "UPPER(Neznamy) = 'A'", false},
        // Read: compared, searched, measured, converted to a number or a text of a length.
        {dbpInterBase, "Pozn LIKE '%x%' OR Pozn CONTAINING 'x' OR Pozn STARTING WITH 'x' OR Pozn = 'x'", true},
        {dbpInterBase, "Pozn IS NULL OR Pozn IN ('a', 'b') OR CHAR_LENGTH(Pozn) > 10", true},
        {dbpInterBase, "CAST(Pozn AS VARCHAR(100)) = 'x' AND UPPER(CAST(Pozn AS VARCHAR(100))) = 'X'", true},
        {dbpInterBase, "ABS(Neznamy) > 1 AND CAST(Neznamy AS INTEGER) = 1", true},
    });
    try {
        (void)checkedOwnSQLCondition(QStringLiteral("Pozn || 'x' = 'a'"), dbpInterBase, personColumns());
    } catch (const EFilterConditionError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("BLOB \"Pozn\""))) << qPrintable(e.message());
    }
}

// A condition long or deep enough to hold the server for minutes is refused
// with the limit named; one at the limits passes.
TEST(OwnSQLCondition, StaysWithinItsLengthAndDepth)
{
    for (const TDBPlatformCode platform : {dbpInterBase, dbpSQLite}) {
        QString chain = QStringLiteral("Kod = 0");
        while (chain.size() + 12 <= kOwnConditionMaxLength)
            chain += QStringLiteral(" OR Kod = 1");
        EXPECT_NO_THROW((void)checkedOwnSQLCondition(chain, platform, {}));
        try {
            (void)checkedOwnSQLCondition(chain + QString(kOwnConditionMaxLength + 1 - chain.size(), u' '), platform, {});
            ADD_FAILURE() << "too long";
        } catch (const EFilterConditionError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("4\u00A0000"))) << qPrintable(e.message());
        }
        const auto nested = [](int depth) {
            return QString(depth, u'(') + QStringLiteral("Kod = 1") + QString(depth, u')');
        };
        EXPECT_NO_THROW((void)checkedOwnSQLCondition(nested(kOwnConditionMaxDepth), platform, {}));
        EXPECT_THROW((void)checkedOwnSQLCondition(nested(kOwnConditionMaxDepth + 1), platform, {}), EFilterConditionError);
        // Parentheses inside a literal nest nothing.
        EXPECT_NO_THROW((void)checkedOwnSQLCondition(QStringLiteral("Prijmeni = '") + QString(100, u'(') + u'\'', platform, {}));
    }
}

// SQLite's parser reads only so deep inside the statement that holds the
// condition: deeper is refused in the checker's words (not by the database
// when the list opens), parentheses alone within the bound still pass, and
// the server databases take the same nesting.
TEST(OwnSQLCondition, IsNestedNoDeeperThanSQLiteReadsIt)
{
    const auto replaces = [](int depth) {
        QString text = QStringLiteral("Prijmeni");
        for (int i = 0; i < depth; ++i)
            text = QStringLiteral("replace(%1, 'x', 'y')").arg(text);
        return text + QStringLiteral(" = 'a'");
    };
    try {
        (void)checkedOwnSQLCondition(replaces(26), dbpSQLite, personColumns());
        ADD_FAILURE() << "26 nested calls";
    } catch (const EFilterConditionError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Vlastní SQL podmínka filtru vnořuje výrazy (závorky, funkce, CASE) "
                                              "příliš hluboko, než aby ji databáze přečetla; zjednodušte ji."));
    }
    EXPECT_NO_THROW((void)checkedOwnSQLCondition(replaces(12), dbpSQLite, personColumns()));
    EXPECT_NO_THROW((void)checkedOwnSQLCondition(replaces(26), dbpInterBase, personColumns()));
}

// Firebird reads a number with its fraction as one word, and POSITION(a IN b)
// as the function list offers it; SQLite's IN stays followed by a list.
TEST(OwnSQLCondition, ReadsDecimalNumbersAndPositionAsTheServerDoes)
{
    expectCases({
        {dbpInterBase, "Kod > 1.5", true},
        {dbpInterBase, "Hodiny BETWEEN 0.25 AND 7.5E1 OR Hodiny < 1E-3", true},
        {dbpSQLite, "Kod > 1.5", true},
        {dbpInterBase, "POSITION('a' IN Prijmeni) > 0", true},
        {dbpInterBase, "POSITION('a', Prijmeni, 2) > 0 AND Kod IN (1, 2)", true},
        {dbpInterBase, "POSITION('a' IN Prijmeni IN Tajne) > 0", false},
        {dbpInterBase, "Kod IN Tajne AND POSITION('a' IN Prijmeni) > 0", false},
        {dbpSQLite, "POSITION('a' IN Prijmeni) > 0", false},
    });
}

// Firebird's MOD divides with the processor, whose trap on the smallest
// BIGINT divided by -1 ends the server process: every MOD's divisor runs as
// its absolute value (the remainder is the same), nested ones too; other
// databases run the text as written.
TEST(OwnSQLCondition, RunsFirebirdsModuloWithADivisorThatCannotTrap)
{
    const struct {
        const char *sql, *runs;
    } cases[] = {
        {"mod(-9223372036854775808, -1) = 0", "mod(-9223372036854775808, ABS(-1)) = 0"},
        {"MOD(Kod - 9223372036854775807 - 1, Hodiny - 2) = 0", "MOD(Kod - 9223372036854775807 - 1, ABS(Hodiny - 2)) = 0"},
        {"mod(mod(Kod, -1), mod(Hodiny, (Kod))) > 0", "mod(mod(Kod, ABS(-1)), ABS(mod(Hodiny, ABS((Kod))))) > 0"},
        {"Kod > 1 or mod ( Kod , -1 ) = 0", "Kod > 1 or mod ( Kod , ABS(-1) ) = 0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(checkedOwnSQLCondition(QString::fromLatin1(c.sql), dbpInterBase, personColumns()),
                  QString::fromLatin1(c.runs));
        EXPECT_EQ(checkedOwnSQLCondition(QString::fromLatin1(c.sql), dbpSQLite, personColumns()),
                  QString::fromLatin1(c.sql));
    }
}

// A SELECT inside the statement (WITH, a derived table) may show an unreadable
// column to the query around it under another name.
TEST(OwnSQLCondition, NamesGivenToUnreadableColumnsAreUnreadableToo)
{
    const QSet<QString> plat{QStringLiteral("PLAT")};
    const struct {
        const char *statement;
        QSet<QString> names;
    } cases[] = {
        {"with o as (select Kod, Plat as Mzda from T) select Kod from o", {QStringLiteral("MZDA")}},
        {"select Kod from (select Kod, t.Plat * 12 Rocni from T t) x", {QStringLiteral("ROCNI")}},
        {"with o (K, M) as (select Kod, Plat from T) select K from o", {QStringLiteral("M")}},
        {"with a as (select Plat as M from T), b as (select M as N from a) select Kod from b",
         {QStringLiteral("M"), QStringLiteral("N")}},
        {"select Kod from (select Kod, Plat + 1 from T) x", {QStringLiteral("PLAT + 1")}},
        {"select Kod from (select Kod, case when Plat > 1 then 1 else 0 end as Vysoky from T) x",
         {QStringLiteral("VYSOKY")}},
        {"select Kod from (select Kod, \"Plat\" \"Mzda\" from T) x", {QStringLiteral("MZDA")}},
        {"select Kod, Prijmeni as Jmeno, 'Plat' as Popis from (select Kod, Prijmeni from T) x", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(namesGivenToColumns(QString::fromUtf8(c.statement), dbpSQLite, plat), c.names) << c.statement;
}

} // namespace
