#include "DBPlatform.h"
#include "DbTestDatabase.h"
#include "GDatutil.h"
#include "RowRestriction.h"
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

// The dates of a row restriction or a filter's value list as a Czech user
// writes them: the list's short form with a two-digit year of this century's
// window, never 19xx.
TEST(RestrictionDates, AreReadInTheFormsTheProgramWrites)
{
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const int year = QDate::currentDate().year();
    const QByteArray thisYear = QStringLiteral("01.02.%1").arg(year % 100, 2, 10, QLatin1Char('0')).toLatin1();
    const struct {
        const char *text;
        TDateTime value; // 0 where refused
    } cases[] = {
        {thisYear.constData(), EncodeDate(year, 2, 1)},
        {"1.2.2026", EncodeDate(2026, 2, 1)},
        {"2026-02-01", EncodeDate(2026, 2, 1)},
        {"1. 2. 2026", EncodeDate(2026, 2, 1)},
        {"01.02.26 07:30", EncodeDate(2026, 2, 1) + EncodeTime(7, 30, 0, 0)},
        {"31.02.26", 0},
    };
    for (const auto &c : cases) {
        TDateTime value = 0;
        const bool read = readRestrictionDateTime(QString::fromUtf8(c.text), value);
        EXPECT_EQ(read, c.value != 0) << c.text;
        EXPECT_DOUBLE_EQ(read ? value : 0, c.value) << c.text;
    }
    QLocale::setDefault(QLocale::system());
}
