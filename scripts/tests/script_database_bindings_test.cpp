// The database routines of scripts on a real database: commands, counts,
// serial numbers, SQL literals, public variables and the event log.
#include "ScriptDbFixture.h"
#include "ScriptsTestUtil.h"

namespace {

class DatabaseBindingsTest : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ScriptDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(u"CREATE TABLE Karty (Poradi INTEGER NOT NULL PRIMARY KEY, Skupina INTEGER)"_qs);
    }
    QString run(const QString &source)
    {
        return scriptstest::run(source, [this](TScriptEngine &e) { e.addObject(u"connection"_qs, conn.get()); });
    }
};

TEST_P(DatabaseBindingsTest, CommandsReportFailuresInTheirResult)
{
    EXPECT_EQ(run(u"var e: String; begin e := 'beze změny'; "
                  "WriteLn(BoolToStr(executeSQLCommand(connection, 'INSERT INTO Karty (Poradi, Skupina) VALUES (5, 1)', e), True) + ' ' + e); "
                  "WriteLn(BoolToStr(executeSQLCommand(connection, 'INSERT INTO Neni (X) VALUES (1)', e), True)); "
                  "WriteLn(BoolToStr(e <> '', True)); end."_qs),
              u"True beze změny|False|True"_qs);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Karty"_qs).toInt(), 1);
}

TEST_P(DatabaseBindingsTest, CountsAndSerialNumbers)
{
    EXPECT_EQ(run(u"begin WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi'))); end."_qs), u"1"_qs);
    conn->execute(u"INSERT INTO Karty (Poradi, Skupina) VALUES (7, 1)"_qs);
    conn->execute(u"INSERT INTO Karty (Poradi, Skupina) VALUES (3, 2)"_qs);
    EXPECT_EQ(run(u"var q: TADOQuery; begin "
                  "WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi'))); "
                  "WriteLn(IntToStr(getNextRecordSerialNumber(connection, 'Karty', 'Poradi', 'WHERE Skupina = 2'))); "
                  "q := TADOQuery.Create(nil); q.Connection := connection; q.SQL.Text := 'SELECT * FROM Karty WHERE Skupina = 1'; "
                  "WriteLn(IntToStr(getRecordCountFromQuery(q))); q.SQL.Text := 'SELECT * FROM Neni'; "
                  "WriteLn(IntToStr(getRecordCountFromQuery(q))); q.Free; end."_qs),
              u"8|4|1|-1"_qs);
}

TEST_P(DatabaseBindingsTest, LiteralsOfThePlatform)
{
    EXPECT_EQ(run(u"begin WriteLn(DB_VariantToSQLConst(nil, '')); WriteLn(DB_VariantToSQLConst(nil, '', False)); "
                  "WriteLn(DB_VariantToSQLConst(nil, 'O''Brien')); WriteLn(DB_VariantToSQLConst(nil, 12)); "
                  "WriteLn(DB_DateTimeToSQLConst(connection, EncodeDate(2024, 3, 1) + EncodeTime(10, 20, 30, 0))); "
                  "WriteLn(DB_DateTimeToSQLConst(connection, 0)); end."_qs),
              u"NULL|''|'O''Brien'|12|'2024-03-01 10:20:30.000'|'1899-12-30 00:00:00.000'"_qs);
    EXPECT_EQ(run(u"begin WriteLn(SQL_StrConcatOperator(connection)); end."_qs), u"||"_qs);
}

TEST_P(DatabaseBindingsTest, PublicVariablesAndTheLog)
{
    EXPECT_EQ(run(u"begin WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Neni', 'výchozí')); "
                  "SetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '10', '0', 'mez'); "
                  "WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '0')); "
                  "SetPublicVarValueDefault(connection, 'KVORIX', 'Mez', '0', '0'); "
                  "WriteLn(GetPublicVarValueDefault(connection, 'KVORIX', 'Mez', 'pryč')); "
                  "WriteLn(GetPublicVarValueDefault(nil, 'KVORIX', 'Mez', 'bez spojení')); "
                  "DB_AddRecordToLog(connection, 'KVORIX', 'novak', 'ze skriptu'); end."_qs),
              u"výchozí|10|pryč|bez spojení"_qs);
    EXPECT_EQ(scalar(u"SELECT GDecription FROM SYS_LOG WHERE GCategory IS NULL"_qs).toString(), u"ze skriptu"_qs);
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseBindingsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
