#include "DBPlatform.h"
#include "DbTestDatabase.h"
#include "ScopedTimeZone.h"

// A date literal writes the wall clock that a bound parameter stores, in every
// zone of the machine: a UTC QDateTime its UTC wall time, a local one its local
// wall time, also a time that the zone skips in its spring change.
class DateLiteralsTest : public DbFrameworkTest {};

TEST_P(DateLiteralsTest, LiteralsFindWhatParametersStored)
{
    conn->execute(QStringLiteral("create table Den (Id integer not null primary key, Kdy %1)")
                      .arg(firebird() ? QStringLiteral("timestamp") : QStringLiteral("datetime")));
    for (const char *zone : kTestTimeZones) {
        ScopedTimeZone tz(zone);
        const QDateTime values[] = {
            QDateTime(QDate(2021, 3, 28), QTime(2, 30), Qt::LocalTime),       // skipped in Prague
            QDateTime(QDate(2021, 3, 14), QTime(2, 30, 0, 7), Qt::LocalTime), // skipped in New York
            QDateTime(QDate(2021, 10, 3), QTime(2, 15), Qt::LocalTime),       // skipped on Lord Howe
            QDateTime(QDate(2021, 7, 1), QTime(10, 0), Qt::UTC),
        };
        conn->execute(QStringLiteral("delete from Den"));
        for (int i = 0; i < int(std::size(values)); ++i)
            conn->execute(QStringLiteral("insert into Den (Id, Kdy) values (?, ?)"), {i, values[i]});
        for (int i = 0; i < int(std::size(values)); ++i) {
            const QDateTime &v = values[i];
            const TDateTime asDouble = EncodeDate(v.date().year(), v.date().month(), v.date().day())
                                       + EncodeTime(v.time().hour(), v.time().minute(), v.time().second(), v.time().msec());
            for (const QString &literal : {DB_VariantToSQLConst(*conn, v), DB_DateTimeToSQLConst(*conn, false, asDouble)}) {
                EXPECT_EQ(scalar(QStringLiteral("select Id from Den where Kdy = ") + literal).toInt(), i)
                    << zone << ": " << literal.toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DateLiteralsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
