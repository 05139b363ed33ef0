/*
 * Writes dates and times to the Udalost table under one time zone after another and reads them
 * back through a dataset, a bound parameter and, on SQLite, the raw column text. For each zone the
 * table is emptied and one row is appended per case; the rows are then read in Id order, so cases
 * and rows can be walked side by side.
 */
#include "DbFixture.h"
#include "ScopedTimeZone.h"
#include "TCommand.h"
#include "TDataSet.h"

#include <QSqlQuery>

// Dates and times are stored and read as the wall clock they hold, whatever the
// machine's time zone: a time that the zone skips in its spring change too.
class WallClockTest : public DbSchemaTest {};

TEST_P(WallClockTest, DatesStoreTheirWallClockInEveryZone)
{
    struct Case {
        const char *what;
        QDateTime value;
        // The expected wall clock is kept as plain parts, which no zone rule can shift.
        QDate date;
        QTime time;
    };
    const auto local = [](QDate d, QTime t) { return QDateTime(d, t, Qt::LocalTime); };
    const QDate prague(2021, 3, 28), newYork(2021, 3, 14), lordHowe(2021, 10, 3), autumn(2021, 10, 31);
    for (const char *zone : kTestTimeZones) {
        // Set before the cases are built, since a local QDateTime is resolved in the zone then in
        // force: 2:30 on 28 March 2021 is missing in Prague but an ordinary time in New York.
        ScopedTimeZone tz(zone);
        const Case cases[] = {
            {"skipped in Prague", local(prague, QTime(2, 30)), prague, QTime(2, 30)},
            {"skipped in New York", local(newYork, QTime(2, 30, 0, 5)), newYork, QTime(2, 30, 0, 5)},
            {"skipped on Lord Howe", local(lordHowe, QTime(2, 15)), lordHowe, QTime(2, 15)},
            {"twice in Prague", local(autumn, QTime(2, 30)), autumn, QTime(2, 30)},
            // A UTC QDateTime stores its UTC wall time.
            {"UTC", QDateTime(QDate(2021, 7, 1), QTime(10, 0), Qt::UTC), QDate(2021, 7, 1), QTime(10, 0)},
            {"from TDateTime", dateTimeToQDateTime(EncodeDate(2021, 3, 28) + EncodeTime(2, 45, 0, 0)), prague,
             QTime(2, 45)},
        };
        exec(QStringLiteral("delete from Udalost"));
        TDataSet ds(conn.get());
        ds.setSQL(QStringLiteral("select Id, Popis, Kdy from Udalost"));
        ds.open();
        for (const Case &c : cases) {
            ds.append();
            ds.fieldByName("Popis").setAsString(QString::fromUtf8(c.what));
            ds.fieldByName("Kdy").setValue(c.value);
            ds.post();
        }
        // A list holding the rows opens, and each row reads back as it was written.
        TDataSet list(conn.get());
        list.setSQL(QStringLiteral("select Popis, Kdy from Udalost order by Id"));
        list.open();
        // Equal counts keep list.next() in step with the cases below.
        ASSERT_EQ(list.recordCount(), int(std::size(cases))) << zone;
        TCommand find(conn.get());
        // Changes nothing and serves for its row count: 1 means the parameter matched just its own
        // row, as the cases of one zone all differ in value.
        find.setCommandText(QStringLiteral("update Udalost set Popis = Popis where Kdy = :k"));
        for (const Case &c : cases) {
            const std::string what = std::string(zone) + ", " + c.what;
            const QDateTime read = list.fieldByName("Kdy").asQDateTime();
            EXPECT_TRUE(read.isValid()) << what;
            EXPECT_EQ(read.date(), c.date) << what;
            EXPECT_EQ(read.time(), c.time) << what;
            // A TDateTime is whole days plus a fraction of a day: 2:30 adds 2.5 / 24, about 0.104.
            EXPECT_EQ(list.fieldByName("Kdy").asDateTime(), double(EncodeDate(c.date.year(), c.date.month(), c.date.day()))
                                                                + EncodeTime(c.time.hour(), c.time.minute(), c.time.second(), c.time.msec()))
                << what;
            // A bound parameter of the same value finds its row.
            find.parameters().paramByName("k").setValue(c.value);
            EXPECT_EQ(find.execute(), 1) << what;
            list.next();
        }
        // SQLite has no date type, so the column shows the very text stored, such as 2021-03-14
        // 02:30:00.005 for the New York case.
        if (!firebird()) {
            QSqlQuery q(conn->database());
            ASSERT_TRUE(q.exec(QStringLiteral("select Kdy from Udalost order by Id")));
            for (const Case &c : cases) {
                const QString stored = c.date.toString(QStringLiteral("yyyy-MM-dd ")) + c.time.toString(QStringLiteral("HH:mm:ss.zzz"));
                ASSERT_TRUE(q.next());
                EXPECT_EQ(q.value(0).toString(), stored) << zone << ", " << c.what;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, WallClockTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);
