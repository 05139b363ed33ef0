// The statements of a client-server list: composed from the clauses of the
// initial statement and the conditions in force, the fallback that keeps the
// row restriction, and the quick-search conditions by field type.

#include "TListStatement.h"

#include "CzechFormats.h"
#include "DBPlatform.h"
#include "QuickSearchCondition.h"
#include "ScopedCzechNumbers.h"
#include "TDataSet.h"
#include "TField.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ListStatement, ComposesEveryClause)
{
    TListStatement s;
    // Group by and having share one line here but come out as separate clauses. The select in
    // parentheses inside having must not be taken for the start of a new statement.
    s.setInitialSQL({QStringLiteral("select o.Kod, count(*) as N"), QStringLiteral("from Osoba o join Karta k on k.Kod = o.Kod"),
                     QStringLiteral("where o.Aktivni = 1"), QStringLiteral("group by o.Kod having count(*) > (select 0)"),
                     QStringLiteral("order by o.Kod desc")},
                    dbpSQLite);
    s.quickFilterCondition = QStringLiteral("o.Typ = 2");
    s.filterCondition = QStringLiteral("(o.Prijmeni LIKE 'N%')");
    s.quickSearchCondition = QStringLiteral("(o.Kod = 7)");
    s.currentOrder = QStringLiteral("o.Prijmeni,o.Kod desc");
    // The where clause joins the list's own condition, the quick filter, the filter and the quick
    // search in that order, each in parentheses of its own so that an OR inside one cannot reach
    // into the next. The current order replaces the initial one.
    EXPECT_EQ(s.compose(), (QStringList{
                               QStringLiteral("select o.Kod, count(*) as N"),
                               QStringLiteral("from Osoba o join Karta k on k.Kod = o.Kod"),
                               QStringLiteral("where ( o.Aktivni = 1 ) and ( o.Typ = 2 ) and "
                                              "( (o.Prijmeni LIKE 'N%') ) and ( (o.Kod = 7) )"),
                               QStringLiteral("group by o.Kod"),
                               QStringLiteral("having count(*) > (select 0)"),
                               QStringLiteral("order by o.Prijmeni,o.Kod desc"),
                           }));
    // The fallback keeps the list's own conditions.
    EXPECT_EQ(s.restrictedInitial().at(2), QStringLiteral("where ( o.Aktivni = 1 ) and ( o.Typ = 2 )"));
    // The filter, the quick search and the current order are left out of the fallback, which goes
    // back to the initial order.
    EXPECT_EQ(s.restrictedInitial().last(), QStringLiteral("order by o.Kod desc"));
    // Only the conditions added to the initial statement are given here, so o.Aktivni is not among
    // them.
    EXPECT_EQ(s.addedConditions(), QStringLiteral("( o.Typ = 2 ) and ( (o.Prijmeni LIKE 'N%') ) and ( (o.Kod = 7) )"));
    EXPECT_EQ(s.guard(), nullptr);
    // An own condition runs under a guard whose own statement is the one
    // without the filter.
    s.filterHoldsOwnCondition = true;
    // Asserted because the pointer is followed on the next line. The same statement had no guard
    // until the flag was set.
    ASSERT_NE(s.guard(), nullptr);
    // Prijmeni stands in the filter and also in the current order, so the guard's own statement
    // can carry neither of them.
    EXPECT_FALSE(s.guard()->ownStatement.contains(QStringLiteral("Prijmeni")));
}

TEST(ListStatement, OrdersOnlyByTheCurrentOrderUnlessFixed)
{
    TListStatement s;
    s.setInitialSQL({QStringLiteral("select * from Osoba union select * from Osoba2 order by 1")}, dbpSQLite);
    s.setInitialSQL({QStringLiteral("select * from Jine")}, dbpSQLite); // taken apart once only
    // The initial "order by 1" is dropped because no current order is set and the order is not
    // fixed. The union stays whole as one part behind the from clause.
    EXPECT_EQ(s.compose(), (QStringList{QStringLiteral("select *"), QStringLiteral("from Osoba"),
                                        QStringLiteral("union select * from Osoba2")}));
    s.fixedOrder = true;
    s.currentOrder = QStringLiteral("Prijmeni");
    // A fixed order wins over the current one, so Prijmeni is not used.
    EXPECT_EQ(s.compose().last(), QStringLiteral("order by 1"));
}

TEST(ListStatement, OrdersTextsInTheCollationGivenAndFallsBackWithout)
{
    TListStatement s;
    s.setInitialSQL({QStringLiteral("select * from Osoba order by Prijmeni")}, dbpSQLite);
    // The angle brackets stand in for a collation and show which order texts pass through the
    // hook. It gets the list without the words "order by".
    s.collateOrder = [](const QString &order) { return QStringLiteral("<%1>").arg(order); };
    s.currentOrder = QStringLiteral("Jmeno desc");
    EXPECT_EQ(s.compose().last(), QStringLiteral("order by <Jmeno desc>"));
    s.fixedOrder = true;
    // The fixed order goes through the hook too, not just the current one.
    EXPECT_EQ(s.compose().last(), QStringLiteral("order by <Prijmeni>"));
    // The statement opened when a composed one fails orders as written.
    EXPECT_EQ(s.restrictedInitial().last(), QStringLiteral("order by Prijmeni"));
}

// One row of the table: the column type, the text typed, whether it may stand anywhere in the
// value, and the condition or the kind of failure expected.
struct QuickCase {
    TFieldType type;
    const char *text;
    bool substring;
    const char *expected; // "!" raises the number error, "~" ends silently
};

class QuickSearchConditions : public testing::TestWithParam<QuickCase> {};

TEST_P(QuickSearchConditions, ByFieldType)
{
    // Both format objects are named locals, so they live until the end of the test, past the calls
    // that read the numbers and dates.
    const CzechFormats czech;
    // The numbers of the C library in the Czech form have no say in them.
    const ScopedCzechNumbers czechLibrary;
    const QuickCase &c = GetParam();
    TDataSet ds;
    TField &f = ds.addField(QStringLiteral("Pole"), c.type);
    // The condition names the column by its origin, so the table expects o.Pole and not the field
    // name Pole.
    f.setOrigin(QStringLiteral("o.Pole"));
    const TDBConnectionInfo dialect = TDBConnectionInfo::forPlatform(dbpSQLite);
    const QString text = QString::fromUtf8(c.text);
    // The two marks are told apart by exception type: EQuickSearchError for a bad number, EAbort
    // for a date that cannot be used, such as "7:30" without a day.
    if (QLatin1String(c.expected) == QLatin1String("!"))
        EXPECT_THROW(buildQuickSearchCondition(f, text, c.substring, dialect), EQuickSearchError);
    else if (QLatin1String(c.expected) == QLatin1String("~"))
        EXPECT_THROW(buildQuickSearchCondition(f, text, c.substring, dialect), EAbort);
    else
        EXPECT_EQ(buildQuickSearchCondition(f, text, c.substring, dialect), QString::fromUtf8(c.expected)) << c.text;
}

// Text is searched as typed, in capitals, in small letters and with a capital first letter: "čE"
// gives čE, ČE, če and Če, and equal forms are not merged. Quotes are doubled and a typed % is
// escaped, so it matches itself. A day alone in a TimeStamp column becomes a range from its
// midnight up to, but not including, the next one; with a time it is an equality. Empty text gives
// an empty condition.
INSTANTIATE_TEST_SUITE_P(
    Table, QuickSearchConditions,
    testing::Values(
        QuickCase{TFieldType::String, "nov", false,
                  "((o.Pole LIKE 'nov%' ESCAPE '\\') OR (o.Pole LIKE 'NOV%' ESCAPE '\\') OR "
                  "(o.Pole LIKE 'nov%' ESCAPE '\\') OR (o.Pole LIKE 'Nov%' ESCAPE '\\'))"},
        QuickCase{TFieldType::String, "čE", true,
                  "((o.Pole LIKE '%čE%' ESCAPE '\\') OR (o.Pole LIKE '%ČE%' ESCAPE '\\') OR "
                  "(o.Pole LIKE '%če%' ESCAPE '\\') OR (o.Pole LIKE '%Če%' ESCAPE '\\'))"},
        QuickCase{TFieldType::String, "x')--%", false,
                  "((o.Pole LIKE 'x'')--\\%%' ESCAPE '\\') OR (o.Pole LIKE 'X'')--\\%%' ESCAPE '\\') OR "
                  "(o.Pole LIKE 'x'')--\\%%' ESCAPE '\\') OR (o.Pole LIKE 'X'')--\\%%' ESCAPE '\\'))"},
        QuickCase{TFieldType::Integer, "42", false, "(o.Pole = 42)"},
        QuickCase{TFieldType::Integer, "1,5", false, "(o.Pole = 1.5)"},
        QuickCase{TFieldType::Integer, "1 or 1=1", false, "!"},
        QuickCase{TFieldType::Float, "1,25", false, "(o.Pole = 1.25)"},
        QuickCase{TFieldType::Float, "1.2.3", false, "!"},
        // A decimal point is taken too, in every numeric column alike.
        QuickCase{TFieldType::Float, " 1.25 ", false, "(o.Pole = 1.25)"},
        QuickCase{TFieldType::Integer, "1.5", false, "(o.Pole = 1.5)"},
        QuickCase{TFieldType::Currency, "-2,5", false, "(o.Pole = -2.5)"},
        QuickCase{TFieldType::Currency, "1,2e", false, "!"},
        QuickCase{TFieldType::Date, "1.2.2024", false, "(o.Pole = '2024-02-01 00:00:00.000')"},
        QuickCase{TFieldType::TimeStamp, "1.2.2024", false,
                  "((o.Pole >= '2024-02-01 00:00:00.000') and (o.Pole < '2024-02-02 00:00:00.000'))"},
        QuickCase{TFieldType::TimeStamp, "1.2.2024 7:30", false, "(o.Pole = '2024-02-01 07:30:00.000')"},
        QuickCase{TFieldType::TimeStamp, "7:30", false, "~"},
        QuickCase{TFieldType::Date, "včera", false, "~"},
        QuickCase{TFieldType::Boolean, "a'b", false, "(o.Pole = 'a''b')"},
        QuickCase{TFieldType::String, "", false, ""}));

TEST(QuickSearch, AllTextColumnsAndOrigins)
{
    TDataSet ds;
    // These fields have no origin yet, so the conditions below use the plain names A and B.
    TField &a = ds.addField(QStringLiteral("A"), TFieldType::String);
    TField &n = ds.addField(QStringLiteral("N"), TFieldType::Integer);
    TField &b = ds.addField(QStringLiteral("B"), TFieldType::FixedChar);
    // This dialect gets LIKE without the ESCAPE part that the SQLite cases above carry.
    const TDBConnectionInfo dialect = TDBConnectionInfo::forPlatform(dbpJet);
    // The integer column N is passed over, while FixedChar counts as text. The columns are joined
    // by OR, so a match in one is enough.
    EXPECT_EQ(buildAllStringColumnsCondition({&a, &n, &b}, QStringLiteral("x"), false, dialect),
              QStringLiteral("((((A LIKE 'x%') OR (A LIKE 'X%') OR (A LIKE 'x%') OR (A LIKE 'X%'))) OR "
                             "(((B LIKE 'x%') OR (B LIKE 'X%') OR (B LIKE 'x%') OR (B LIKE 'X%'))))"));
    // With no text column in the list the result is an empty string and not an error.
    EXPECT_EQ(buildAllStringColumnsCondition({&n}, QStringLiteral("x"), false, dialect), QString());
    // An origin with quotes in it is refused with an exception and does not get into the
    // condition.
    a.setOrigin(QStringLiteral("o.\"A\""));
    EXPECT_THROW(buildQuickSearchCondition(a, QStringLiteral("x"), false, dialect), TGException);
}

} // namespace
