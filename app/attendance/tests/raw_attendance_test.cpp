// The raw attendance list's statement, quick filter, person look-up and history
// file, on SQLite and Firebird.
#include "RawAttendance.h"

#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "DbTestDatabase.h"
#include "ShippedDefinition.h"
#include "THeadlessProgress.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TLoggedSQL.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// A moment in March 2025, the month of all the test records.
TDateTime at(int day, int hour, int minute, int second)
{
    return ComposeDateTime(EncodeDate(2025, 3, day), EncodeTime(hour, minute, second, 0));
}

// Gives each test a small attendance table whose expected results can be counted by hand. The
// tests run the list's statement through list() or stamps(), so the SQL is checked by the rows a
// real database returns, not by its text.
class RawAttendanceTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The four tables that the list's statement joins; it would fail if one were not there.
        for (const char *table : {"Osoba", "OperaceDochazky", "S_AnoNe", "PuvodniDochazka"})
            createTable(shippedStructure(), QLatin1String(table));
        // Records are added with VlozenoManualne 0, so this row gives them the text "Ne".
        conn->execute("insert into S_AnoNe (Kod, Popis) values (0, 'Ne')");
        conn->execute("insert into S_AnoNe (Kod, Popis) values (1, 'Ano')");
        conn->execute("insert into Osoba (RC, Jmeno, Prijmeni) values ('R1', 'Jan', 'Novák')");
        conn->execute("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('P', 'Příchod', 'P')");
        conn->execute("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('O', 'Odchod', 'O')");
        // R2 has no person row any more, X no operation.
        addRecord("R1", at(1, 5, 59, 59), "P");
        // The times sit on the edges of the range 06:00:00 to 14:00:00 used below: one second
        // before it, on its start, on its end and one second after it. The last record, on the
        // 7th, is outside by its day.
        addRecord("R1", at(1, 6, 0, 0), "P");
        addRecord("R2", at(1, 14, 0, 0), "O");
        addRecord("R1", at(1, 14, 0, 1), "X");
        addRecord("R1", at(7, 6, 5, 9), "P");
    }
    // The terminal 01 and the card 777 are the same in all records and return as the first two
    // items of each history line. The rc also serves as the personal number.
    void addRecord(const char *rc, TDateTime stamp, const char *operation)
    {
        conn->execute("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                      "Terminal, Karta, VlozenoManualne) values (:rc, :oc, :dn, :t, :op, '01', '777', 0)",
                      {QLatin1String(rc), QLatin1String(rc), dateTimeToQDateTime(EncodeDate(2024, 1, 1)),
                       dateTimeToQDateTime(stamp), QLatin1String(operation)});
    }
    // The list's statement with the quick filter, in time order.
    std::unique_ptr<TDataSet> list(const TRawAttendanceFilter &filter)
    {
        QStringList statement = rawAttendanceSQL();
        const QString condition = rawAttendanceFilterCondition(*conn, filter);
        // An empty filter gives an empty condition, and then no WHERE may be added. The condition
        // goes in before the ORDER BY line is appended.
        if (!condition.isEmpty())
            addSQLWhereCondition(statement, condition, getDBPlatformOfConnection(*conn));
        // The statement has no order of its own, and the tests compare whole lists, so the order
        // has to be fixed here.
        statement << QStringLiteral("order by PuvodniDochazka.DatumCasOperace");
        auto data = std::make_unique<TDataSet>(conn.get());
        data->setSQLLines(statement);
        data->setReadOnly(true);
        data->open();
        return data;
    }
    // Reduces each row to its day and time, such as "1 06:00:00", which is enough to tell the five
    // records apart.
    QStringList stamps(const TRawAttendanceFilter &filter)
    {
        QStringList out;
        auto data = list(filter);
        for (data->first(); !data->eof(); data->next())
            out << dateTimeToQDateTime(data->fieldByName("DatumCasOperace").asDateTime()).toString("d hh:mm:ss");
        return out;
    }
};

TEST_P(RawAttendanceTest, RecordsWithoutPersonOrOperationStayListed)
{
    // An empty filter lists all five records; inner joins would lose the one of R2 and the one
    // with operation X.
    auto data = list({});
    EXPECT_EQ(data->recordCount(), 5);
    ASSERT_TRUE(data->locate("KodOperace", "X"));
    // Trimmed because a fixed-width code column may return padded.
    EXPECT_EQ(data->fieldByName("OperacePopis").asString().trimmed(), "X") << "an operation without a name shows its code";
    EXPECT_EQ(data->fieldByName("prijmeni").asString(), "Novák");
    EXPECT_EQ(data->fieldByName("ManualneVlozenoPopis").asString(), "Ne");
    ASSERT_TRUE(data->locate("RC", "R2"));
    // Null, not an empty text: the outer join found no person for R2, while its operation O still
    // has its name.
    EXPECT_TRUE(data->fieldByName("prijmeni").isNull());
    EXPECT_EQ(data->fieldByName("OperacePopis").asString(), "Odchod");
}

TEST_P(RawAttendanceTest, QuickFilterConditions)
{
    TRawAttendanceFilter byTime;
    byTime.byDateTime = true;
    byTime.dateFrom = EncodeDate(2025, 3, 1) + EncodeTime(9, 0, 0, 0); // the picker's own time does not count
    byTime.timeFrom = EncodeTime(6, 0, 0, 0);
    byTime.dateTo = EncodeDate(2025, 3, 1);
    byTime.timeTo = EncodeTime(14, 0, 0, 0);
    TRawAttendanceFilter byPerson;
    byPerson.byPerson = true;
    byPerson.personRC = "R2";
    // Starts from the time range, which alone lists 06:00:00 and 14:00:00. The second is an O, so
    // adding operation P leaves just the first and shows that the conditions are joined by "and".
    TRawAttendanceFilter byOperation = byTime;
    byOperation.byOperation = true;
    byOperation.operation = "P";
    TRawAttendanceFilter quoted;
    quoted.byPerson = true;
    // If the quotes ended the literal, the rest would be true for every row and all five records
    // would be listed.
    quoted.personRC = "R' or '1'='1";
    const struct {
        const char *name;
        TRawAttendanceFilter filter;
        QStringList listed;
    } cases[] = {{"both ends included", byTime, {"1 06:00:00", "1 14:00:00"}},
                 {"person", byPerson, {"1 14:00:00"}},
                 {"time and operation", byOperation, {"1 06:00:00"}},
                 {"a quote stays a value", quoted, {}}};
    for (const auto &c : cases)
        EXPECT_EQ(stamps(c.filter), c.listed) << c.name;
    // With no box on there must be no text at all, since list() tests for emptiness.
    EXPECT_EQ(rawAttendanceFilterCondition(*conn, {}), QString());
}

TEST_P(RawAttendanceTest, PersonLookupJoinsNamesWithTheDatabasesConcatenation)
{
    TLoggedSQL sql(*conn, {});
    const QList<QVariantList> rows = sql.rows(rawAttendancePersonLookupSQL(*conn).join('\n'));
    // R2 occurs only in the attendance records, so the look-up offers one person.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), "Novák Jan");
    // P and O; the code X has no row among the operations and is not offered.
    EXPECT_EQ(sql.rows(rawAttendanceOperationLookupSQL(*conn).join('\n')).size(), 2);
}

// One data set serves the complete, the cancelled and the failing export, which works because each
// export that gets as far as the rows starts again from the first.
TEST_P(RawAttendanceTest, HistoryFileHoldsTheListedRowsLineByLine)
{
    const QString path = dir.filePath("history.txt");
    THeadlessProgress progress;
    TRawAttendanceFilter filter;
    filter.byPerson = true;
    filter.personRC = "R1";
    auto data = list(filter);
    ASSERT_TRUE(writeRawAttendanceHistoryFile(*data, path, progress));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The four records of R1 in time order. The third keeps its code X although no such operation
    // exists, because the file takes KodOperace and not the name.
    EXPECT_EQ(file.readAll(), QByteArray("01,777,20250301,P,05:59:59\r\n"
                                         "01,777,20250301,P,06:00:00\r\n"
                                         "01,777,20250301,X,14:00:01\r\n"
                                         "01,777,20250307,P,06:05:09\r\n"));
    file.close();

    // Storno at the first row leaves the older file whole.
    const qint64 written = QFileInfo(path).size();
    progress.requestCancel();
    EXPECT_FALSE(writeRawAttendanceHistoryFile(*data, path, progress));
    EXPECT_EQ(QFileInfo(path).size(), written);
    // The pattern also matches a temporary file made from the name, so a leftover of the cancelled
    // export would show up here.
    EXPECT_EQ(QDir(dir.path()).entryList({"history.txt*"}, QDir::Files | QDir::Hidden), QStringList{"history.txt"});

    // The progress is still cancelled, but without rows it is never asked, so the export succeeds
    // and replaces the older file with an empty one.
    filter.personRC = "NOBODY";
    auto empty = list(filter);
    ASSERT_TRUE(writeRawAttendanceHistoryFile(*empty, path, progress));
    EXPECT_EQ(QFileInfo(path).size(), 0);

    try {
        // The directory does not exist, so opening fails before any row or the progress is
        // touched.
        writeRawAttendanceHistoryFile(*data, dir.filePath("missing/history.txt"), progress);
        FAIL() << "no error for a file that cannot be created";
    } catch (const ERawAttendanceExportError &e) {
        EXPECT_TRUE(e.message().startsWith("Chyba při vytvoření souboru: \"")) << e.message().toStdString();
    }
}

TEST(RawAttendanceFilterSettings, DatesLeftOnTodayAreNotStoredAndOpenOnTheNextDay)
{
    const TDateTime today = EncodeDate(2025, 3, 10);
    TGConfigurationContainer settings;
    // The settings are still empty, so every value read here is a default.
    TRawAttendanceFilter f = readRawAttendanceFilter(settings, today);
    EXPECT_EQ(f.dateFrom, today);
    EXPECT_EQ(f.timeTo, 0);
    f.byPerson = true;
    f.personRC = "R1";
    f.timeTo = EncodeTime(14, 0, 0, 0);
    writeRawAttendanceFilter(settings, f, today);
    // The date equals today, its default, so no key is stored; the changed time in the next check
    // is.
    EXPECT_EQ(settings.indexOf("QF_DatumOd"), -1);
    EXPECT_NE(settings.indexOf("QF_CasDo"), -1);

    // Reading with the following day stands for opening the list a day later: the dates move
    // along, while the person and the time come back as saved.
    const TRawAttendanceFilter next = readRawAttendanceFilter(settings, today + 1);
    EXPECT_EQ(next.dateFrom, today + 1);
    EXPECT_EQ(next.dateTo, today + 1);
    EXPECT_TRUE(next.byPerson);
    EXPECT_EQ(next.personRC, "R1");
    EXPECT_EQ(next.timeTo, EncodeTime(14, 0, 0, 0));
    EXPECT_FALSE(next.byDateTime);
}

// Every TEST_P above runs once on each of the two databases; the settings test needs no database
// and runs once.
INSTANTIATE_TEST_SUITE_P(Db, RawAttendanceTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
