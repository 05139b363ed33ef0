// The column a statement's "?" is written to or compared with, by which a
// refused parameter's value is told of.
#include "ParameterColumns.h"

#include <gtest/gtest.h>

namespace {

TEST(ParameterColumns, NameTheColumnTheTextGivesEachPlaceholder)
{
    // The list has one entry per placeholder, in the order of the text. It is empty where the "?"
    // is not directly the value assigned or the right side of a comparison, as in "? + 1" or "? =
    // Kod". A "?" inside a string or a comment gets no entry, and c."Kod" loses its qualifier and
    // quotes.
    const struct {
        const char *sql;
        QStringList columns;
    } cases[] = {
        {"insert into Castky (Kod, \"Castka\") values (?, ?)", {"Kod", "Castka"}},
        {"insert into Castky (Kod, Castka, Kusy) values (?, coalesce(?, 0), ?)", {"Kod", "", "Kusy"}},
        {"insert into Castky (Kod, Castka) values (?, (select max(Castka) from Castky where Kod = ?))", {"Kod", "Kod"}},
        {"update Castky c set c.Kusy = ?, Pocet=? where c.\"Kod\" >= ? and Nazev <> 'a = ?'", {"Kusy", "Pocet", "Kod"}},
        {"update Castky set Kusy = ? + 1, Pocet = ? -- Kusy = ?\n where Kod = ?", {"", "Pocet", "Kod"}},
        {"execute procedure Prepocet(?, ?)", {"", ""}},
        {"select * from Castky where ? = Kod or Kusy between ? and ?", {"", "", ""}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parameterColumns(QString::fromUtf8(c.sql)), c.columns) << c.sql;
}

} // namespace
