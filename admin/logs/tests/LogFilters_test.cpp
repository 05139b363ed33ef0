// The log windows' filters: their conditions run on SQLite and Firebird with
// hostile values.
#include "DbTestDatabase.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TLogFilters.h"

namespace {

// Runs each test against one backend with both log tables created. The add helpers insert rows
// directly, and matching() counts what a filter set lets through.
class LogFiltersTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base set-up returns only from the base method, so it
        // has to be asked for here before conn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_LOG);
        createSystemTable(SystemTableNames::SYS_DB_LOG);
    }
    void addEvent(const QDateTime &at, const QString &application, const QString &user, const QString &category)
    {
        // The rising number keeps rows of the same moment apart.
        conn->execute(QStringLiteral("insert into SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, "
                                     "GCategory, GDecription) values (?, ?, ?, ?, ?, 'x')"),
                      {application, at, ++m_sequence, user, category});
    }
    void addChange(const QString &type, const QString &table, const QString &source)
    {
        // Every change row gets the same time; only the sequence number, type, table and source
        // tell them apart.
        conn->execute(QStringLiteral("insert into SYS_DB_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, "
                                     "GEventType, GTableName, GSrcDescription) values ('KVORIX', ?, ?, 'U', ?, ?, ?)"),
                      {wallClockDateTime(QDate(2024, 3, 1), QTime(8, 0)), ++m_sequence, type, table, source});
    }
    // The rows the filters let through.
    int matching(const TLogFilters &filters)
    {
        TDataSet query(conn.get());
        QString sql = QStringLiteral("select * from ") + filters.table();
        // With no filter on, the condition is empty, and a bare "where" would be a syntax error.
        if (!filters.condition().isEmpty())
            sql += QStringLiteral(" where ") + filters.condition();
        query.setSQL(sql);
        // Values are bound after the text is set and before the open, as the log window does it in
        // its beforeOpen handler.
        filters.bindValues(query.parameters());
        query.open();
        return query.recordCount();
    }
    static QDateTime at(int day, int hour, int minute = 0, int second = 0, int ms = 0)
    {
        // Days count from 1 March 2024, so day -1 is 29 February of a leap year.
        return wallClockDateTime(QDate(2024, 3, 1).addDays(day), QTime(hour, minute, second, ms));
    }

private:
    int m_sequence = 0;
};

TEST_P(LogFiltersTest, HostileValuesAreMatchedAsValues)
{
    const QStringList hostile = {QStringLiteral("O'Brien"), QStringLiteral("x' or '1'='1"),
                                 QStringLiteral("a;delete from SYS_LOG;--"), QStringLiteral("-- /* */")};
    for (const QString &value : hostile)
        addEvent(at(0, 8), QStringLiteral("KVORIX"), value, value);
    addEvent(at(0, 9), QStringLiteral("KVORIX"), QStringLiteral("JAN"), QStringLiteral("")); // empty, not NULL
    addEvent(at(0, 9), QStringLiteral("JINA"), QStringLiteral("JAN"), QStringLiteral("Systém"));

    TLogFilters filters(TLogKind::EventLog);
    // Four hostile rows and two plain ones, with no filter switched on yet.
    EXPECT_EQ(matching(filters), 6);
    // Positions in the event log's list; the change log has other filters at the same numbers.
    const int user = 3, category = 2, application = 0;
    filters.setOn(user, true);
    for (const QString &value : hostile) {
        // Pasted into the statement, "x' or '1'='1" would let all 6 rows through; as a parameter
        // it finds the one row holding that very text.
        filters.setValue(user, value);
        EXPECT_EQ(matching(filters), 1) << value.toStdString();
        filters.setOn(category, true);
        filters.setValue(category, value);
        EXPECT_EQ(matching(filters), 1) << value.toStdString();
        // Off again, so that the next value is first tried on the user alone.
        filters.setOn(category, false);
    }
    // A delete smuggled in by the third value would have lowered this count.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG")).toInt(), 6);

    // An empty value matches the rows with an empty text only.
    filters.setOn(user, false);
    filters.setOn(category, true);
    // A null QString has to arrive as empty text: compared with an SQL NULL, no row would match.
    filters.setValue(category, QString());
    EXPECT_EQ(matching(filters), 1);
    filters.setOn(category, false);
    filters.setOn(application, true);
    filters.setValue(application, QStringLiteral("JINA"));
    EXPECT_EQ(matching(filters), 1);
}

TEST_P(LogFiltersTest, TheDateFilterTakesOneWholeDay)
{
    // Four rows on the two edges of 1 March: the last millisecond before it, its first and last
    // moments, and the next midnight.
    addEvent(at(-1, 23, 59, 59, 999), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("C"));
    addEvent(at(0, 0), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("C"));
    addEvent(at(0, 23, 59, 59, 999), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("C"));
    addEvent(at(1, 0), QStringLiteral("KVORIX"), QStringLiteral("U"), QStringLiteral("C"));
    TLogFilters filters(TLogKind::EventLog);
    filters.setOn(1, true);
    filters.setDate(QDate(2024, 3, 1));
    // The lower bound is included and the upper one is not: 00:00:00.000 and 23:59:59.999 count,
    // the next midnight does not.
    EXPECT_EQ(matching(filters), 2);
    filters.setDate(QDate(2024, 2, 29));
    // Only the row of 23:59:59.999 is left; midnight of 1 March belongs to the next day.
    EXPECT_EQ(matching(filters), 1);
}

TEST_P(LogFiltersTest, TheChangeLogHasItsOwnFiltersAndLists)
{
    addChange(QStringLiteral("UPDATE"), QStringLiteral("Osoba"), QStringLiteral("Osoby <TOsobaBrowser>"));
    addChange(QStringLiteral("DELETE"), QStringLiteral("Osoba"), QStringLiteral("Osoby <TOsobaBrowser>"));
    addChange(QStringLiteral("ERROR"), QStringLiteral("Karta"), QStringLiteral("SQL Terminal <TSQLTerminalNMForm>"));
    TLogFilters filters(TLogKind::ChangeLog);
    // An assertion that ends the test, because filters up to number 5 are used below.
    ASSERT_EQ(filters.count(), 6);
    // The lists come sorted and without duplicates: "Osoba" is in two rows but is offered once.
    EXPECT_EQ(filters.distinctValues(*conn, 2), (QStringList{"DELETE", "ERROR", "UPDATE"}));
    EXPECT_EQ(filters.distinctValues(*conn, 4), (QStringList{"Karta", "Osoba"}));
    // Filter 1 is the date, which has no list of values.
    EXPECT_TRUE(filters.distinctValues(*conn, 1).isEmpty());
    filters.setOn(4, true);
    filters.setValue(4, QStringLiteral("Osoba"));
    filters.setOn(5, true);
    filters.setValue(5, QStringLiteral("Osoby <TOsobaBrowser>"));
    // Conditions are joined by "and": the UPDATE and DELETE rows of Osoba pass both, and the type
    // filter then leaves one.
    EXPECT_EQ(matching(filters), 2);
    filters.setOn(2, true);
    filters.setValue(2, QStringLiteral("DELETE"));
    EXPECT_EQ(matching(filters), 1);
}

// Each TEST_P above runs once per backend.
INSTANTIATE_TEST_SUITE_P(Db, LogFiltersTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

// Needs no database: it checks only the settings keys and the text of the condition.
TEST(LogFilters, SwitchesAndValuesLiveInTheWindowSettings)
{
    TGConfigurationContainer settings;
    settings.currentSetBoolean(QStringLiteral("OmezeniNaUzivatele"), true, true);
    settings.currentSetString(QStringLiteral("AktUzivatel"), QStringLiteral("JAN"), true);
    settings.currentSetBoolean(QStringLiteral("OmezeniDatum"), true, true);
    TLogFilters filters(TLogKind::EventLog);
    filters.load(settings);
    EXPECT_TRUE(filters.isOn(3));
    EXPECT_EQ(filters.value(3), QStringLiteral("JAN"));
    EXPECT_EQ(filters.date(), QDate::currentDate()); // the day is never stored
    // The parts follow the filters' order, not the order of the settings above, and the text holds
    // parameter names instead of values.
    EXPECT_EQ(filters.condition(),
              QStringLiteral("( (GTimeStamp >= :LogFilter_DateFrom) and (GTimeStamp < :LogFilter_DateTo) ) and "
                             "( UserName = :LogFilter_UserName )"));
    filters.setOn(3, false);
    filters.setValue(3, QString());
    filters.setOn(0, true);
    filters.store(settings);
    // A switch turned off and a value made empty are removed from the settings, not kept as false
    // or "".
    EXPECT_EQ(settings.currentIndexOf(QStringLiteral("OmezeniNaUzivatele")), -1);
    EXPECT_EQ(settings.currentIndexOf(QStringLiteral("AktUzivatel")), -1);
    EXPECT_TRUE(settings.currentGetBoolean(QStringLiteral("OmezeniNaIdentifikatorAplikace")));
}

} // namespace
