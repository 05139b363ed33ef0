// Filter conditions and quick-search conditions run on SQLite and Firebird:
// the rows each one selects, values that try to change the statement staying
// values, LIKE wildcards typed by the user matching themselves, and ranges of
// the simple form through the security object's restriction routine.

#include "FilterConditions.h"

#include "CzechFormats.h"
#include "DBSecurity.h"
#include "DbTestDatabase.h"
#include "QuickSearchCondition.h"
#include "RowRestriction.h"
#include "QtPrinters.h"
#include "ShippedDefinition.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <gtest/gtest.h>

namespace {

// The suite runs once for each backend. Its fixture puts the same rows into both databases, so one
// expected count has to hold for the two dialects.
class FilterOnDatabase : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp ends that function alone, so it has to be
        // asked for here before conn is used.
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Osoba comes from the shipped structure and not from a hand-written statement, so it also
        // has the columns the conditions may use beside the surname.
        createTable(shippedStructure(), QStringLiteral("Osoba"));
        conn->execute(QStringLiteral("create table FT (Kod integer not null primary key, Cena double precision, "
                                     "Datum timestamp, Pozn varchar(30))"));
        // The surnames carry the characters under test: an apostrophe, a percent sign and an
        // underscore, one row each. Each entry is key, surname, first name, while the insert takes
        // the surname last, hence the order 0, 2, 1.
        const char *people[][3] = {{"1", "Novák", "Jan"},     {"2", "Nováková", "Eva"}, {"3", "O'Neil", "Tom"},
                                   {"4", "50% sleva", "X"},   {"5", "a_b", "Y"},        {"6", "Dvořák", "Petr"}};
        for (const auto &p : people)
            conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values (:r, :j, :p)"),
                          {QString::fromLatin1(p[0]), QString::fromUtf8(p[2]), QString::fromUtf8(p[1])});
        // Ten o'clock, not midnight, so a condition that compared with the start of the day by
        // equality would miss the row. The other two rows lie exactly one day before and after.
        const QDateTime today(QDate(2024, 6, 30), QTime(10, 0), Qt::UTC);
        conn->execute(QStringLiteral("insert into FT values (1, 1.5, :d, null)"), {today});
        conn->execute(QStringLiteral("insert into FT values (2, 2.5, :d, 'x')"), {today.addDays(-1)});
        conn->execute(QStringLiteral("insert into FT values (3, 0.5, :d, null)"), {today.addDays(1)});
        context.dialect = TDBConnectionInfo(*conn);
        context.connection = conn.get();
        context.today = EncodeDate(2024, 6, 30);
    }
    int count(const QString &table, const QString &condition)
    {
        return scalar(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ") + condition).toInt();
    }
    // A member, so that the Czech reading of "1,5" and "30.6.2024" holds for SetUp and the whole
    // test body.
    CzechFormats czech;
    TFilterSQLContext context;
};

TEST_P(FilterOnDatabase, ConditionsSelectTheirRows)
{
    struct Case {
        const char *table;
        // Given bare or with its table name; both forms have to work where texts are compared by
        // order.
        const char *column;
        TFieldType type;
        int op;
        const char *value;
        // For "less than O" the five rows are those except O'Neil. A comparison by character code
        // would put "a_b" after "O" and give four. "At least novák" finds Novák, Nováková and
        // O'Neil.
        int rows;
    } cases[] = {
        {"Osoba", "Prijmeni", TFieldType::String, foEqual, "O'Neil", 1},
        {"Osoba", "Prijmeni", TFieldType::String, foEqual, "x' OR '1'='1", 0},
        {"Osoba", "Prijmeni", TFieldType::String, foStarts, "Nov", 2},
        {"Osoba", "Prijmeni", TFieldType::String, foEnds, "ák", 2},
        {"Osoba", "Prijmeni", TFieldType::String, foNotEnds, "ák", 4},
        {"Osoba", "Prijmeni", TFieldType::String, foContains, "%", 1},
        {"Osoba", "Prijmeni", TFieldType::String, foContains, "_", 1},
        {"Osoba", "Prijmeni", TFieldType::String, foNotContains, "'", 5},
        {"Osoba", "Titul", TFieldType::String, foIsNull, "", 6},
        // Less and greater as the lists order texts, without letter case:
        // "a_b" before "O", "Novák" not before "novák" (by the key Firebird
        // keeps beside the surname, or made over the column).
        {"Osoba", "Prijmeni", TFieldType::String, foLess, "O", 5},
        {"Osoba", "Osoba.Prijmeni", TFieldType::String, foGreaterEqual, "novák", 3},
        {"Osoba", "Osoba.Prijmeni", TFieldType::String, foLessEqual, "novák", 4},
        {"FT", "Kod", TFieldType::Integer, foGreater, "1", 2},
        {"FT", "Cena", TFieldType::Float, foGreaterEqual, "1,5", 2},
        {"FT", "Datum", TFieldType::DateTime, foToday, "", 1},
        {"FT", "Datum", TFieldType::DateTime, foBeforeToday, "", 1},
        {"FT", "Datum", TFieldType::DateTime, foAfterToday, "", 1},
        {"FT", "Datum", TFieldType::DateTime, foLess, "30.6.2024", 1},
        {"FT", "Pozn", TFieldType::String, foIsNotNull, "", 1},
    };
    for (const Case &c : cases) {
        // A date without a time means its midnight, so "less than 30.6.2024" leaves out the row of
        // ten o'clock that day and finds one row.
        const QString condition = filterFieldCondition(QString::fromLatin1(c.column), c.type, c.op,
                                                       QString::fromUtf8(c.value), context);
        EXPECT_EQ(count(QString::fromLatin1(c.table), condition), c.rows) << qPrintable(condition);
    }
}

TEST_P(FilterOnDatabase, QuickSearchTextStaysAValue)
{
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select o.RC, o.Prijmeni from Osoba o"));
    ds.open();
    TField &f = ds.fieldByName(QStringLiteral("Prijmeni"));
    // The origin carries the alias o, so the counts below have to select from "Osoba o".
    f.setOrigin(QStringLiteral("o.Prijmeni"));
    // With false the text has to match the start of the surname, in either letter case: "nov"
    // finds two rows. No surname starts with an underscore, and zero rows also shows that it is
    // not taken as a wildcard.
    const std::pair<const char *, int> cases[] = {{"nov", 2}, {"O'N", 1}, {"' or '1'='1", 0}, {"50%", 1}, {"_", 0}};
    for (const auto &[text, rows] : cases) {
        const QString condition = buildQuickSearchCondition(f, QString::fromUtf8(text), false, context.dialect);
        EXPECT_EQ(count(QStringLiteral("Osoba o"), condition), rows) << text;
    }
    // With true the text may stand anywhere, so the underscore finds "a_b" and nothing else.
    EXPECT_EQ(count(QStringLiteral("Osoba o"), buildQuickSearchCondition(f, QStringLiteral("_"), true, context.dialect)),
              1);
}

TEST_P(FilterOnDatabase, SimpleFormRangesGoThroughTheRestrictionRoutine)
{
    TGConfigurationContainer settings;
    TSecurity security(conn.get(), &settings, nullptr);
    context.structure = &shippedStructure();
    // The lambda refers to security, a local of this test, while context belongs to the fixture.
    // It may therefore be called only while this body runs.
    context.rangeCondition = [&security](const QString &column, const QString &range, TDBFieldKind kind) {
        return security.restrictionToSQLCondition(column, range, fieldTypeOfKind(kind));
    };
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select RC, Titul, Jmeno, Prijmeni from Osoba"));
    ds.open();
    // Unlike a form that leaves the key out, this one stores the range even when it is empty.
    auto simple = [](TGConfigurationContainer &filter, const char *field, int type, const char *range) {
        TGConfigurationContainer *f = filter.setContext(FilterKeys::SimpleFilter + u'/' + QLatin1String(field), true);
        filter.setContext(QString(), false);
        f->currentSetInteger(FilterKeys::TypPodminky, type, true);
        f->currentSetString(FilterKeys::RozsahHodnotVycet, QString::fromUtf8(range), true);
    };
    TGConfigurationContainer filter;
    // Texts from A to O as the lists order them, "a_b" among them: Czech,
    // without letter case.
    simple(filter, "Prijmeni", 3, "A..O;O'Neil");
    // The five are Novák, Nováková, a_b and Dvořák from the range and O'Neil, named on its own
    // after the semicolon with its apostrophe. "50% sleva" sorts before A and stays out.
    const QString condition = GetFilterSQLCondition(ds, filter, nullptr, context);
    EXPECT_EQ(count(QStringLiteral("Osoba"), condition), 5) << qPrintable(condition);
    TGConfigurationContainer empty;
    // Type 1 asks for null and needs no range. No insert fills Titul, so the six people all match.
    simple(empty, "Titul", 1, "");
    EXPECT_EQ(count(QStringLiteral("Osoba"), GetFilterSQLCondition(ds, empty, nullptr, context)), 6);
}

INSTANTIATE_TEST_SUITE_P(Db, FilterOnDatabase, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
