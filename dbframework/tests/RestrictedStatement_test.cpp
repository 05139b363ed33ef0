// Where a database has no copies of the allowed rows, each reference to a
// restricted table in a statement is read through its restriction, wherever
// it stands, and a reference that cannot be resolved is refused. The rows the
// rewritten statements give are tested against the real databases with the
// report manager's and the lists' paths; here, what the rewriting does to the
// text.

#include "RestrictedStatement.h"

#include "DBPlatform.h"
#include "QtPrinters.h"
#include "TDbTypes.h"

#include <gtest/gtest.h>

namespace {

const TRestrictedTables kTables{{QStringLiteral("Osoba"), QStringLiteral("(Osoba.Titul = 'A')")},
                                {QStringLiteral("Mzda"), QStringLiteral("(Mzda.Plat < 10)"),
                                 {QStringLiteral("Id"), QStringLiteral("Plat")}}};
const QSet<QString> kKnown{QStringLiteral("OSOBA"), QStringLiteral("MZDA"), QStringLiteral("KARTA")};

QString read(const char *sql)
{
    try {
        return readThroughRestrictions(QString::fromUtf8(sql), kTables, dbpInterBase, kKnown);
    } catch (const EDatabaseError &e) {
        return QStringLiteral("refused");
    }
}

TEST(RestrictedStatement, EveryReferenceIsReadThroughItsRestriction)
{
    const QString osoba = QStringLiteral("(select * from %1 where (Osoba.Titul = 'A')) %2");
    const struct {
        const char *sql;
        QString expected;
    } cases[] = {
        {"select o.Prijmeni from Osoba o", u"select o.Prijmeni from "_qs + osoba.arg(u"Osoba"_qs, u"o"_qs)},
        {"select Prijmeni from Osoba", u"select Prijmeni from "_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs)},
        {"select x from \"OSOBA\" as \"o\" where 1 = 1",
         u"select x from "_qs + osoba.arg(u"\"OSOBA\""_qs, u"\"o\""_qs) + u" where 1 = 1"_qs},
        {"select a.X from Osoba a join Osoba b on 1 = 1",
         u"select a.X from "_qs + osoba.arg(u"Osoba"_qs, u"a"_qs) + u" join "_qs + osoba.arg(u"Osoba"_qs, u"b"_qs)
             + u" on 1 = 1"_qs},
        {"SELECT Osoba.*, K.Kod FROM (Osoba LEFT OUTER JOIN Karta K ON (K.RC = Osoba.RC))",
         u"SELECT Osoba.*, K.Kod FROM ("_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs)
             + u" LEFT OUTER JOIN Karta K ON (K.RC = Osoba.RC))"_qs},
        {"select (select list(Prijmeni) from Osoba) from rdb$database",
         u"select (select list(Prijmeni) from "_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs) + u") from rdb$database"_qs},
        {"select k.Kod from Karta k, Osoba where exists (select 1 from Osoba p where p.RC = k.RC)",
         u"select k.Kod from Karta k, "_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs)
             + u" where exists (select 1 from "_qs + osoba.arg(u"Osoba"_qs, u"p"_qs) + u" where p.RC = k.RC)"_qs},
        {"with o as (select * from Osoba) select extract(year from d) from o where a is distinct from b",
         u"with o as (select * from "_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs)
             + u") select extract(year from d) from o where a is distinct from b"_qs},
        {"select x from Osoba union select x from Osoba o",
         u"select x from "_qs + osoba.arg(u"Osoba"_qs, u"Osoba"_qs) + u" union select x from "_qs
             + osoba.arg(u"Osoba"_qs, u"o"_qs)},
        {"select Plat from Mzda m", u"select Plat from (select Id, Plat from Mzda where (Mzda.Plat < 10)) m"_qs},
        // Words that are clauses elsewhere are plain names to the server
        // where an alias stands: the FROM clause goes on past them.
        {"select o.X from Karta window, Osoba o where window.ID = 1",
         u"select o.X from Karta window, "_qs + osoba.arg(u"Osoba"_qs, u"o"_qs) + u" where window.ID = 1"_qs},
        {"select o.X from (select * from Karta) except join Osoba o on 1 = 1",
         u"select o.X from (select * from Karta) except join "_qs + osoba.arg(u"Osoba"_qs, u"o"_qs) + u" on 1 = 1"_qs},
        {"select intersect.X from Osoba intersect, Karta",
         u"select intersect.X from "_qs + osoba.arg(u"Osoba"_qs, u"intersect"_qs) + u", Karta"_qs},
        // A name in a comment or a literal, a column named so, other tables.
        {"select 'from Osoba', Osoba.X /* from Osoba */ from Karta Osoba",
         u"select 'from Osoba', Osoba.X /* from Osoba */ from Karta Osoba"_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.sql), c.expected) << c.sql;
    // With the table's columns known, one the reader may not read stands
    // empty, of its own type.
    EXPECT_EQ(readThroughRestrictions(QStringLiteral("select * from Mzda"), kTables, dbpInterBase, kKnown,
                                      {{QStringLiteral("MZDA"),
                                        {QStringLiteral("Id"), QStringLiteral("Plat"), QStringLiteral("Poznamka")}}}),
              QStringLiteral("select * from (select Id, Plat, CASE WHEN 1 = 0 THEN Poznamka END AS Poznamka from Mzda "
                             "where (Mzda.Plat < 10)) Mzda"));
}

TEST(RestrictedStatement, ReferencesThatCannotBeResolvedAreRefused)
{
    for (const char *sql : {"select * from VOsoba", "select * from PROC_OSOBY(1)", "select * from main.Osoba",
                            "with Osoba as (select * from Karta) select * from Osoba",
                            "select * from Karta k join Neznama n on 1 = 1",
                            "select * from (select * from Karta) x, Pohled",
                            // "AS" before a word that cannot be an alias: written
                            // without the reference, the next one would stand bare.
                            "select o.* from Osoba as join Osoba o on 1 = 1",
                            "select * from Karta k join Osoba AS JOIN Osoba on 1 = 1 on 1 = 1"})
        EXPECT_EQ(read(sql), QStringLiteral("refused")) << sql;
    // A statement without any restricted table as it stands, and none at all.
    EXPECT_EQ(read("select Kod from Karta"), QStringLiteral("select Kod from Karta"));
    EXPECT_EQ(readThroughRestrictions(QStringLiteral("select * from V"), {}, dbpInterBase, kKnown),
              QStringLiteral("select * from V"));
}

} // namespace
