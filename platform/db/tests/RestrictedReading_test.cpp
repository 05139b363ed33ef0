// A data set that reads under row restrictions on SQLite meets only the rows
// inside them, whatever its statement says and in whatever order SQLite
// works: the restricted table is read through a copy of those rows, and a
// statement that reads the table itself is refused. The copies follow the
// database and the restriction, and the rows are still edited in the table.

#include "DbFixture.h"
#include "RestrictedTableCopies.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

class RestrictedReadingTest : public DbSchemaTest {
protected:
    void SetUp() override
    {
        DbSchemaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Novák (1) may be seen; Svoboda and Dvořák may not.
        exec(QStringLiteral("create view VOsoba as select * from Osoba"));
        exec(QStringLiteral("create view VPlaty as select Plat, count(*) as Pocet from Osoba group by Plat"));
        restricted = std::make_shared<const TRestrictedTables>(
            TRestrictedTables{{QStringLiteral("Osoba"), QStringLiteral("(Osoba.Kod = 1)")}});
    }

    // The rows of the statement read under the restriction: "1 2" (the first
    // column of each row) or "refused: <message>".
    QString rowsOf(const QString &sql, std::shared_ptr<const TRestrictedTables> tables = nullptr)
    {
        TDataSet ds(conn.get());
        ds.setSQL(sql);
        ds.setRestrictedTables(tables ? tables : restricted);
        try {
            ds.open();
        } catch (const EDatabaseError &e) {
            return QStringLiteral("refused: ") + e.message();
        }
        QStringList rows;
        for (ds.first(); !ds.eof(); ds.next())
            rows << ds.field(0)->asString();
        return rows.join(u' ');
    }

    std::shared_ptr<const TRestrictedTables> restricted;
};

TEST_P(RestrictedReadingTest, EveryShapeOfAStatementMeetsOnlyTheRowsInside)
{
    const QString refused = QStringLiteral("refused: ") + restrictedTableReadMessage(QStringLiteral("Osoba"));
    const struct {
        const char *sql, *rows;
    } cases[] = {
        {"select Kod from Osoba order by Kod", "1"},
        {"select o.Kod from \"Osoba\" \"o\"", "1"},
        {"select count(*) from Osoba", "1"},
        {"select x.Kod from (select distinct Kod, Jmeno from Osoba) x", "1"},
        {"select x.Pocet from (select Plat, count(*) as Pocet from Osoba group by Plat) x", "1"},
        {"with o as (select * from Osoba) select Kod from o", "1"},
        {"select Kod from Osoba where Kod = 1 union select Kod from Osoba where Kod > 1", "1"},
        {"select k.Kod from Karta k where k.Kod in (select KartaKod from Osoba) order by 1", "1"},
        {"select k.Kod from Karta k left join Osoba o on o.KartaKod = k.Kod where o.Kod is null", "2"},
        // The table itself, by its database's name or through a view.
        {"select Kod from main.Osoba", nullptr},
        {"select count(*) from main.Osoba", nullptr},
        {"select Kod from VOsoba", nullptr},
        {"select Pocet from VPlaty", nullptr},
        {"select k.Kod from Karta k where k.Kod in (select KartaKod from main.Osoba)", nullptr},
        {"with Osoba as (select * from main.Osoba) select Kod from Osoba", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rowsOf(QString::fromUtf8(c.sql)), c.rows ? QString::fromUtf8(c.rows) : refused) << c.sql;
    // Other tables are read as they are.
    EXPECT_EQ(rowsOf(QStringLiteral("select Kod from Karta order by Kod")), QStringLiteral("1 2"));
}

// A condition that fails only on a hidden row fails nowhere, however SQLite
// orders its work: flattened, pushed down into a derived table or a view,
// or with the restricted column's value put in its place.
TEST_P(RestrictedReadingTest, NoConditionIsTestedOnAHiddenRow)
{
    const QString failing = QStringLiteral("case when Jmeno = 'Dvořák' then abs(-9223372036854775807 - 1) else 0 end = 0");
    for (const QString &sql :
         {QStringLiteral("select Kod from Osoba where %1"),
          QStringLiteral("select Kod from (select distinct Kod, Jmeno from Osoba) where %1"),
          QStringLiteral("select Kod from (select Kod, Jmeno from Osoba group by Kod, Jmeno) where %1"),
          QStringLiteral("select o.Kod from Osoba o join Karta k on k.Kod = o.KartaKod where %1")})
        EXPECT_EQ(rowsOf(sql.arg(failing)), QStringLiteral("1")) << sql.toStdString();
    // The restriction and a guard around the condition, as a list writes
    // them, do not hold alone: SQLite pushes both into the derived table and
    // puts the restricted column's value in place of the guard's test.
    const QString guarded = QStringLiteral("select Kod from (select distinct Kod, Jmeno, Plat from Osoba) x where "
                                           "(x.Plat = 100.5) and (CASE WHEN (x.Plat = 100.5) THEN CASE WHEN (%1) "
                                           "THEN 1 END END = 1)")
                                .arg(failing);
    EXPECT_EQ(rowsOf(guarded, std::make_shared<const TRestrictedTables>(TRestrictedTables{
                                  {QStringLiteral("Osoba"), QStringLiteral("(Osoba.Plat = 100.5)")}})),
              QStringLiteral("1"));
    EXPECT_EQ(rowsOf(guarded, std::make_shared<const TRestrictedTables>()), QStringLiteral("refused: Unable to fetch row: integer overflow"));
}

// The copies are the database as it stands and the restriction as it is,
// also while another data set has rows of the copy left to read.
TEST_P(RestrictedReadingTest, CopiesFollowTheDatabaseAndTheRestriction)
{
    for (int kod = 10; kod < 700; ++kod)
        exec(QStringLiteral("insert into Osoba (Kod, Jmeno) values (%1, 'N%1')").arg(kod));
    const auto wide = std::make_shared<const TRestrictedTables>(
        TRestrictedTables{{QStringLiteral("Osoba"), QStringLiteral("(Osoba.Kod <> 2)")}});
    TDataSet first(conn.get());
    first.setSQL(QStringLiteral("select Kod from Osoba order by Kod"));
    first.setRestrictedTables(wide);
    first.open();
    EXPECT_LT(first.fieldByName(QStringLiteral("Kod")).asInteger(), 10);
    exec(QStringLiteral("insert into Osoba (Kod, Jmeno) values (5, 'Nová')"));
    exec(QStringLiteral("update Osoba set Jmeno = 'Zeman' where Kod = 3"));
    EXPECT_EQ(rowsOf(QStringLiteral("select Jmeno from Osoba where Kod in (2, 3, 5) order by Kod"), wide),
              QStringLiteral("Zeman Nová"));
    EXPECT_EQ(first.recordCount(), 692) << "the first data set's rows stay whole";
    // Another restriction of the same table fills the copy anew.
    EXPECT_EQ(rowsOf(QStringLiteral("select Jmeno from Osoba where Kod in (2, 3, 5) order by Kod")), QString());
    EXPECT_EQ(rowsOf(QStringLiteral("select count(*) from Osoba"), wide), QStringLiteral("693"));
}

// Rows read through a copy are edited in the table itself, and the data
// set's own connection keeps reading the whole table meanwhile; the columns
// tell what the table's do.
TEST_P(RestrictedReadingTest, RowsAreEditedInTheTableItself)
{
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select Kod, Jmeno, Narozen, Plat from Osoba"));
    ds.setRestrictedTables(restricted);
    ds.open();
    ASSERT_EQ(ds.recordCount(), 1);
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Narozen")).dataType(), TFieldType::DateTime);
    EXPECT_TRUE(ds.fieldByName(QStringLiteral("Jmeno")).required());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba")).toInt(), 3);
    ds.edit();
    ds.fieldByName(QStringLiteral("Jmeno")).setAsString(QStringLiteral("Nováková"));
    ds.post();
    EXPECT_EQ(scalar(QStringLiteral("select Jmeno from main.Osoba where Kod = 1")).toString(), QStringLiteral("Nováková"));
    ds.close();
    ds.open();
    EXPECT_EQ(ds.fieldByName(QStringLiteral("Jmeno")).asString(), QStringLiteral("Nováková"));
}

// The copies belong to the thread's own reading connection: another thread
// reads under its own.
TEST_P(RestrictedReadingTest, EachThreadReadsItsOwnCopies)
{
    QString there;
    QThread *thread = QThread::create([&] {
        there = rowsOf(QStringLiteral("select Kod from Osoba"));
        conn->restrictedReadingConnection().releaseThreadConnection();
        conn->releaseThreadConnection();
    });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(there, QStringLiteral("1"));
    EXPECT_EQ(rowsOf(QStringLiteral("select Kod from Osoba")), QStringLiteral("1"));
}

// A list read again beside the window thread (after a save elsewhere) reads
// through its reader's copies as a list read in it does.
TEST_P(RestrictedReadingTest, AReadBesideTheThreadMeetsOnlyTheRowsInside)
{
    ensureWidgetApplication();
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select Kod from Osoba order by Kod"));
    ds.setRestrictedTables(restricted);
    ds.open();
    exec(QStringLiteral("update Osoba set Jmeno = 'Zeman' where Kod = 2"));
    bool told = false;
    QString error;
    ds.refreshBeside({}, [&](const QString &e, const QVariant &) {
        told = true;
        error = e;
    });
    for (QDeadlineTimer deadline(60000); !told && !deadline.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(told);
    EXPECT_EQ(error, QString());
    QStringList rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows << ds.field(0)->asString();
    EXPECT_EQ(rows.join(u' '), QStringLiteral("1"));
}

INSTANTIATE_TEST_SUITE_P(Backends, RestrictedReadingTest, testing::Values(Backend::SQLite), backendName);

} // namespace
