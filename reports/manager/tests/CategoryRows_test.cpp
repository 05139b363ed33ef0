// The rows a category prints: its statement with the chosen ordering, the
// grouping in front, the user's restriction (also through UNION), parameters
// from the report variables, on the read-only connection, and read anew for
// every report.

#include "CategoryStatement.h"
#include "DBPlatform.h"
#include "CzechOrderKey.h"
#include "DatabaseCollation.h"
#include "ReportManagerTestSupport.h"

#include "TConnection.h"
#include "TDataSet.h"
#include "TOrderAndGroupingSettings.h"

#include <algorithm>

namespace {

// Runs report categories against a small table of persons and checks the rows and SQL they
// produce. Each test makes a category from a statement, sets state on the manager or the test
// services, and then calls prepareCategoryDataSet, or openStructureDataSet for the columns alone.
// A changed ordering, grouping or restriction is followed by a new prepare before its effect is
// checked. The last test leaves out the manager and calls the composing functions directly, so a
// failure there points to the SQL text and not to the reading of it.
class CategoryRows : public ReportManagerDbTest {
protected:
    // Walks the whole data set and leaves it at the end, so the caller's position is lost. Values
    // are trimmed so that padding of fixed-length text does not spoil the comparison.
    QStringList names(TDataSet &ds)
    {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldByName(QStringLiteral("Prijmeni")).asString().trimmed();
        return out;
    }
    // googletest builds a new fixture object for each test, so a value set here by one test is not
    // seen by the next.
    TGConfigurationContainer variables;
};

TEST_P(CategoryRows, OrderingGroupingAndRestriction)
{
    TReportCategory *c = addCategory(QStringLiteral("Osoby"), QStringLiteral("NOVAK"),
                                     QStringLiteral("select Kod, Prijmeni, Stredisko, Hodiny from TestOsoba "
                                                    "where Hodiny >= :MinHodin order by Kod"));
    TReport *r = addReport(c, QStringLiteral("Sloupcová"));
    // The limit is inclusive and Svoboda has exactly 4 hours, so all three persons pass at first
    // and the later restriction has a row to take away.
    variables.currentSetFloat(QStringLiteral("MinHodin"), 4, true);
    manager->setCurrentCategory(c);
    manager->prepareCategoryDataSet(variables);
    // The reference is kept through every later prepare, so the test relies on the category
    // refilling this same data set.
    TDataSet &data = c->dataSet();
    EXPECT_TRUE(data.connection()->readOnly());
    EXPECT_EQ(names(data), (QStringList{QStringLiteral("Novák"), QStringLiteral("Svoboda"), QStringLiteral("Dvořák")}));

    QString name = QStringLiteral("Podle jména");
    manager->orderSettings()->createSetting(name);
    manager->orderSettings()->storeOrder(name, QStringLiteral("Prijmeni desc"));
    manager->setCurrentReport(r);
    // The grouping settings are asked for only after a report is current. The assertion ends the
    // test here on null, as the next lines use the pointer.
    ASSERT_NE(manager->groupingSettings(), nullptr);
    name = QStringLiteral("Střediska");
    manager->groupingSettings()->createSetting(name);
    manager->groupingSettings()->storeOrder(name, QStringLiteral("Stredisko"));
    // Svoboda's 4 hours meet the statement's >= 4 but not > 4, so the two conditions together
    // leave Novák and Dvořák.
    services.restrictRows(QStringLiteral("TestOsoba"), QStringLiteral("(TestOsoba.Hodiny > 4)"), *conn);
    manager->prepareCategoryDataSet(variables);
    const QString sql = data.sql();
    // Texts in the Czech order of the category's database (Firebird's key of
    // texts as long as the columns).
    const auto item = [&](const QString &column, int length) {
        // The expected text depends on the server: Firebird gets a key built for the column's
        // length, the others an item made from the connection.
        return conn->isFirebird() ? czechOrderKeySQL(column, length) : nameOrderItem(*conn, column);
    };
    // The grouping column must come before the chosen ordering, or the rows of one group would be
    // scattered. The desc belongs to the surname alone.
    EXPECT_TRUE(sql.contains(QStringLiteral("order by ") + item(QStringLiteral("Stredisko"), 10) + QStringLiteral(", ")
                                 + item(QStringLiteral("Prijmeni"), 30) + QStringLiteral(" desc"),
                             Qt::CaseInsensitive))
        << sql.toStdString();
    EXPECT_EQ(names(data), (QStringList{QStringLiteral("Novák"), QStringLiteral("Dvořák")}));

    // The same state again is read anew: a report shows the rows as they are
    // when it starts.
    data.last();
    // The cursor was moved to the last of two rows, so record 1 afterwards shows that the
    // unchanged state did not skip the reading.
    manager->prepareCategoryDataSet(variables);
    EXPECT_EQ(data.recNo(), 1);
    // Dropping the restriction takes effect with the next prepare: Svoboda returns and the count
    // goes from 2 to 3.
    services.restricted.reset();
    manager->prepareCategoryDataSet(variables);
    EXPECT_EQ(data.recNo(), 1);
    EXPECT_EQ(data.recordCount(), 3);

    // The variables name the category's state.
    manager->setReportVariables(variables);
    EXPECT_EQ(variables.currentGetString(QStringLiteral("CATEGORY_NAME")), QStringLiteral("Osoby"));
    EXPECT_EQ(variables.currentGetString(QStringLiteral("ORDERING_NAME")), QStringLiteral("Podle jména"));
    EXPECT_EQ(variables.currentGetString(QStringLiteral("ORDERING")), QStringLiteral("Prijmeni desc"));
    // Without a category the variables must be emptied, not left as they were, or a later report
    // would print the name and ordering of the category just left.
    manager->setCurrentCategory(nullptr);
    manager->setReportVariables(variables);
    for (const char *key : {"CATEGORY_NAME", "FILTER_NAME", "FILTER", "ORDERING_NAME", "ORDERING"})
        EXPECT_EQ(variables.currentGetString(QString::fromLatin1(key)), QString()) << key;
    // Leaving the category stored its settings.
    EXPECT_EQ(count(QStringLiteral("SYS_RMCS")), 1);
}

TEST_P(CategoryRows, EachReportReadsWhatIsCommittedWhenItStarts)
{
    // On Firebird the read-only connection holds a transaction: a second
    // report on it would see the first one's snapshot.
    TReportCategory *c = addCategory(QStringLiteral("Osoby"), QStringLiteral("NOVAK"),
                                     QStringLiteral("select Kod, Prijmeni from TestOsoba order by Kod"));
    manager->setCurrentCategory(c);
    manager->prepareCategoryDataSet(variables);
    EXPECT_EQ(names(c->dataSet()).size(), 3);

    // The changes go through conn, while the category reads on its read-only connection, so they
    // are seen only if the second prepare starts a new read.
    conn->execute(QStringLiteral("update TestOsoba set Prijmeni = 'Nováková' where Kod = 1"));
    conn->execute(QStringLiteral("insert into TestOsoba (Kod, Prijmeni, Stredisko, Hodiny) values (4, 'Černý', 'S1', 2)"));
    manager->prepareCategoryDataSet(variables);
    // Both kinds of change must show: the new surname in row 1 and the added row 4, which the
    // order by Kod puts last.
    EXPECT_EQ(names(c->dataSet()), (QStringList{QStringLiteral("Nováková"), QStringLiteral("Svoboda"),
                                                QStringLiteral("Dvořák"), QStringLiteral("Černý")}));
    EXPECT_TRUE(c->dataSet().connection()->readOnly());
}

TEST_P(CategoryRows, RestrictionHoldsForEveryRowOfAUnion)
{
    TReportCategory *c = addCategory(QStringLiteral("Sjednocení"), QStringLiteral("NOVAK"),
                                     QStringLiteral("select Kod, Prijmeni from TestOsoba where Kod = 1 "
                                                    "union select Kod, Prijmeni from TestOsoba where Kod > 1 "
                                                    "order by 1"));
    manager->setCurrentCategory(c);
    // Kod 3 comes from the second select of the union. A condition added to the first select alone
    // would let it through.
    services.restrictRows(QStringLiteral("TestOsoba"), QStringLiteral("(TestOsoba.Kod <> 3)"), *conn);
    manager->prepareCategoryDataSet(variables);
    EXPECT_EQ(names(c->dataSet()), (QStringList{QStringLiteral("Novák"), QStringLiteral("Svoboda")}));
}

TEST_P(CategoryRows, StatementErrorIsShownAndLeavesTheCategoryUsable)
{
    TReportCategory *c = addCategory(QStringLiteral("Chybná"), QStringLiteral("NOVAK"),
                                     QStringLiteral("select Neni from TestOsoba"));
    c->openStructureDataSet(&variables);
    // The unknown column does not raise an exception here: the failure is reported through the
    // services and the data set stays closed.
    EXPECT_FALSE(c->dataSet().active());
    // Asserted, because first() on an empty list is not allowed.
    ASSERT_EQ(services.errors.size(), 1);
    EXPECT_TRUE(services.errors.first().startsWith(QStringLiteral("Daný SQL dotaz u kategorie: \"Chybna\" je chybný!")));
    // A columnar report of it cannot be edited.
    TReport *r = addReport(c, QStringLiteral("Sloupcová"));
    // The right is granted so that the refusal comes from the faulty statement and not from a
    // missing right.
    session.grantedRights = {TReport::kEditRight};
    EXPECT_THROW(r->edit(nullptr, false), TGException);
    c->setOriginalSQLText(QStringLiteral("select Kod from TestOsoba"));
    c->openStructureDataSet(&variables);
    EXPECT_TRUE(c->dataSet().active());
    // The table has three persons, yet none is read: this opening serves only to learn the
    // columns.
    EXPECT_EQ(c->dataSet().recordCount(), 0);
}

TEST_P(CategoryRows, ComposedStatements)
{
    // The apostrophe shows the quoting: S'0 has to appear in the statement as 'S''0'.
    variables.currentSetString(QStringLiteral("Stredisko"), QStringLiteral("S'0"), true);
    // With no choice the statement is only split into its parts. A chosen ordering or a grouping
    // replaces the statement's own order by, grouping first. A filter is joined by and, with the
    // old condition in parentheses so that an or inside it could not widen the result. A union is
    // wrapped as a derived table x, so that the filter meets the rows of both selects, and its
    // order by moves outside.
    const struct {
        const char *sql, *order, *grouping, *filter, *expected;
    } cases[] = {
        {"select Kod from TestOsoba where Kod > 0 order by Kod", "", "", "", "select Kod|from TestOsoba|where Kod > 0|order by Kod"},
        {"select Kod from TestOsoba where Kod > 0 order by Kod", "Prijmeni desc", "Stredisko", "(Hodiny > 1)",
         "select Kod|from TestOsoba|where ( Kod > 0 ) and ( ( (Hodiny > 1) ) )|order by Stredisko, Prijmeni desc"},
        {"select Kod from TestOsoba where Stredisko = :Stredisko", "", "Stredisko", "",
         "select Kod|from TestOsoba|where Stredisko = 'S''0'|order by Stredisko"},
        {"select Kod from A union select Kod from B order by 1", "", "", "(Kod <> 3)",
         "select *|from (select Kod from A union select Kod from B) x|where ( ( (Kod <> 3) ) )|order by 1"},
    };
    for (const auto &c : cases) {
        TCategoryStatementChoice choice{QString::fromUtf8(c.order), QString::fromUtf8(c.grouping),
                                        QString::fromUtf8(c.filter)};
        EXPECT_EQ(composeCategoryStatement(TDBConnectionInfo(*conn), QString::fromUtf8(c.sql), choice, variables).join(u'|'),
                  QString::fromUtf8(c.expected))
            << c.sql;
    }
    // An own condition meets only the rows inside the restriction, also in a
    // statement with common table expressions of its own (the data set reads
    // the restricted table through its restriction).
    {
        // The condition Hodiny >= 0 lets all persons through, so a row missing from the result was
        // removed by the restriction.
        TCategoryStatementChoice own;
        own.filterCondition = QStringLiteral("(Hodiny >= 0)");
        own.filterHoldsOwnCondition = true;
        // The recursion yields 1 to 5 and the join keeps the existing codes 1, 2 and 3. Firebird's
        // variant reads from rdb$database because its select needs a from clause.
        const QStringList lines = composeCategoryStatement(
            TDBConnectionInfo(*conn),
            firebird() ? QStringLiteral("with recursive n(i) as (select 1 from rdb$database union all select i + 1 "
                                        "from n where i < 5) select o.Kod from n join TestOsoba o on o.Kod = n.i")
                       : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 5) "
                                        "select o.Kod from n join TestOsoba o on o.Kod = n.i"),
            own, variables);
        TDataSet rows(conn.get());
        rows.setSQLLines(lines);
        services.restrictRows(QStringLiteral("TestOsoba"), QStringLiteral("(TestOsoba.Kod <> 3)"), *conn);
        // The composed lines know nothing of the restriction, so it has to be given to the data
        // set before open. It takes away Kod 3.
        rows.setRestrictedTables(services.restricted);
        rows.open();
        QList<int> codes;
        for (rows.first(); !rows.eof(); rows.next())
            codes << rows.field(0)->asInteger();
        // The statement has no order by, so the server may return the codes in either order.
        std::sort(codes.begin(), codes.end());
        EXPECT_EQ(codes, (QList<int>{1, 2}));
    }
    // The condition 0=1 gives the columns without rows, and the ordering is dropped as there is
    // nothing to sort.
    EXPECT_EQ(composeCategoryStructureStatement(TDBConnectionInfo(*conn),
                                                QStringLiteral("select Kod from TestOsoba order by Kod"), variables)
                  .join(u'|'),
              QStringLiteral("select Kod|from TestOsoba|where ( 0=1 )"));
}

REPORTS_DB_TEST_SUITE(CategoryRows);

} // namespace
