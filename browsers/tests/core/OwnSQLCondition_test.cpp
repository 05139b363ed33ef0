// The rules of own SQL conditions beyond their parentheses: no table after IN,
// only functions that compute from their arguments, a bounded size; and the
// names under which a statement passes an unreadable column on.

#include "OwnSQLCondition.h"

#include "DBPlatform.h"

#include <gtest/gtest.h>

namespace {

TEST(OwnSQLCondition, ReadsNoOtherTableAndNoStateAndCallsOnlyPureFunctions)
{
    const struct {
        TDBPlatformCode platform;
        const char *sql;
        bool good;
    } cases[] = {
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
        {dbpInterBase, "MOJE_FUNKCE(Kod) = 1", false},
        {dbpInterBase, "BALIK.UPPER(Prijmeni) = 'A'", false},
        {dbpInterBase, "\"UPPER\"(Prijmeni) = 'A'", false},
        {dbpSQLite, "load_extension('x') = 1", false},
        {dbpSQLite, "changes() > 0 OR last_insert_rowid() > 0", false},
        {dbpSQLite, "[upper](Prijmeni) = 'A'", false},
        // What conditions are written with.
        {dbpInterBase, "UPPER(Prijmeni) = 'NOVÁK' AND COALESCE(Hodiny, 0) > 1", true},
        {dbpInterBase, "EXTRACT(YEAR FROM Nastup) = 2024 AND DATEADD(DAY, 1, Nastup) > CURRENT_DATE", true},
        {dbpInterBase, "CAST(Kod AS VARCHAR(10)) = '1' AND SUBSTRING(Prijmeni FROM 1 FOR 2) = 'No'", true},
        {dbpInterBase, "TRIM(LEADING FROM Prijmeni) STARTING WITH 'N' AND NOT (Kod BETWEEN (1) AND (2))", true},
        {dbpSQLite, "upper(Prijmeni) = 'A' AND strftime('%Y', Nastup) = '2024' AND abs(Kod) = 1", true},
        {dbpSQLite, "substr(Prijmeni, 1, 2) = 'No' AND CAST(Hodiny AS INTEGER) > 1", true},
    };
    for (const auto &c : cases) {
        if (c.good)
            EXPECT_NO_THROW(checkOwnSQLCondition(QString::fromUtf8(c.sql), c.platform)) << c.sql;
        else
            EXPECT_THROW(checkOwnSQLCondition(QString::fromUtf8(c.sql), c.platform), EFilterConditionError)
                << int(c.platform) << " " << c.sql;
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
        EXPECT_NO_THROW(checkOwnSQLCondition(chain, platform));
        try {
            checkOwnSQLCondition(chain + QString(kOwnConditionMaxLength + 1 - chain.size(), u' '), platform);
            ADD_FAILURE() << "too long";
        } catch (const EFilterConditionError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("4\u00A0000"))) << qPrintable(e.message());
        }
        const auto nested = [](int depth) {
            return QString(depth, u'(') + QStringLiteral("Kod = 1") + QString(depth, u')');
        };
        EXPECT_NO_THROW(checkOwnSQLCondition(nested(kOwnConditionMaxDepth), platform));
        EXPECT_THROW(checkOwnSQLCondition(nested(kOwnConditionMaxDepth + 1), platform), EFilterConditionError);
        // Parentheses inside a literal nest nothing.
        EXPECT_NO_THROW(checkOwnSQLCondition(QStringLiteral("Prijmeni = '") + QString(100, u'(') + u'\'', platform));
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
