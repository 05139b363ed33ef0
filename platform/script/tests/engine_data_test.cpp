// Scripts on the data layer: the connection the host publishes, queries with
// parameters made by the script, fields and data sets handed in by the host.
#include "ScriptTestUtil.h"

#include "TConnection.h"
#include "TDataSet.h"

#include <QTemporaryDir>

using scripttest::OutputUnit;

namespace {

// Gives each test its own SQLite file with three PERSON rows, and runs scripts against it through
// run(). A script sees the fixture's connection under the name "connection" and, where a test
// passes one, an open data set as "DataSet". Tests then judge the joined output lines, or read the
// table again with scalar() to see what was really stored.
class ScriptData : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, and googletest then skips the test body, so no
        // test runs with a null conn.
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=%1/data.db").arg(dir.path()));
        conn->open();
        conn->execute(u"create table PERSON (ID integer primary key, NAME varchar(40), SALARY double precision, "
                      u"NOTE varchar(40))"_qs);
        // Salaries lie on both sides of the 1000 used as a parameter below, and NOTE is null in
        // two rows but not in Bara's, so both outcomes of IsNull occur.
        conn->execute(u"insert into PERSON values (1, 'Adam', 900, null)"_qs);
        conn->execute(u"insert into PERSON values (2, 'Bara', 1500, 'x')"_qs);
        conn->execute(u"insert into PERSON values (3, 'Cyril', 2500, null)"_qs);
    }

    // The engine lives only for this call: whatever it frees on destruction is gone before the
    // caller's next check. Both objects are passed as plain pointers and stay owned by the test.
    QString run(const QString &source, TDataSet *eventDataSet = nullptr)
    {
        TScriptEngine engine(&out);
        engine.formatSettings() = scripttest::plainSettings();
        engine.addObject(u"connection"_qs, conn.get());
        // Without a data set the name "DataSet" is not added at all, rather than added as nil.
        if (eventDataSet)
            engine.addObject(u"DataSet"_qs, eventDataSet);
        return scripttest::runOn(engine, out, source);
    }

    // Returns the first column of the row the query opens on, as text, through a data set of its
    // own.
    QString scalar(const QString &sql)
    {
        TDataSet ds(conn.get());
        ds.setSQL(sql);
        ds.open();
        return ds.field(0)->asString();
    }

    // Members are destroyed in reverse order, so the connection goes before the folder holding its
    // database file is removed.
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    OutputUnit out;
};

} // namespace

// Adam's 900 falls below the parameter, leaving 1500 + 2500 = 4000 over 2 rows of 4 fields.
TEST_F(ScriptData, AQueryWithParametersWalksItsRows)
{
    EXPECT_EQ(run(u"var q: TADOQuery; total: Double; begin q := TADOQuery.Create(nil); try q.Connection := connection; "
                  u"q.SQL.Text := 'select ID, NAME, SALARY, NOTE from PERSON where SALARY > :MinSalary order by ID'; "
                  u"q.Parameters.ParamByName('MinSalary').Value := 1000; q.Open; total := 0; "
                  u"while not q.Eof do begin WriteLn(IntToStr(q.FieldByName('ID').AsInteger) + ' ' + q.Fields[1].AsString + "
                  u"' ' + BoolToStr(q.FieldByName('NOTE').IsNull, True)); total := total + q['SALARY']; q.Next; end; "
                  u"WriteLn(FloatToStr(total) + ' ' + IntToStr(q.RecordCount) + ' ' + IntToStr(q.FieldCount)); "
                  u"finally q.Free; end; end."_qs),
              u"2 Bara False|3 Cyril True|4000 2 4"_qs);
}

// The search text 'bara' finds "Bara" only through loCaseInsensitive. The update matches IDs 1 and
// 2, hence the 2 that Execute returns.
TEST_F(ScriptData, EditingTheHostsDataSetAndRunningCommands)
{
    TDataSet ds(conn.get());
    ds.setSQL(u"select ID, NAME, SALARY from PERSON order by ID"_qs);
    ds.open();
    EXPECT_EQ(run(u"begin if DataSet.Locate('NAME', 'bara', [loCaseInsensitive]) then begin DataSet.Edit; "
                  u"DataSet.FieldByName('SALARY').AsFloat := 1600; DataSet.FieldValues['NAME'] := 'Barbora'; DataSet.Post; end; "
                  u"WriteLn(VarToStr(DataSet.Lookup('ID', 3, 'NAME'))); "
                  u"WriteLn(IntToStr(connection.Execute('update PERSON set NOTE = ''y'' where ID < 3'))); end."_qs,
                  &ds),
              u"Cyril|2"_qs);
    // Reads the row back by a new query, so the edit must have reached the database and not just
    // the host's data set.
    EXPECT_EQ(scalar(u"select NAME || ' ' || SALARY from PERSON where ID = 2"_qs), u"Barbora 1600.0"_qs);
    EXPECT_EQ(scalar(u"select count(*) from PERSON where NOTE = 'y'"_qs), u"2"_qs);
}

// The first error is caught by its class; the second is raised outside the try and ends the run.
// The joined literals make one line, so changing the script's text before that call shifts the
// expected column.
TEST_F(ScriptData, DatabaseErrorsReachTheScript)
{
    EXPECT_EQ(run(u"var q: TADOQuery; begin q := TADOQuery.Create(nil); q.Connection := connection; "
                  u"q.SQL.Text := 'select * from NO_SUCH_TABLE'; try q.Open; except on E: EDatabaseError do "
                  u"WriteLn('database error'); end; q.FieldByName('X'); end."_qs),
              u"database error|runtime EDatabaseError: : Field 'X' not found @1:201"_qs);
}

// Fields count from 0, so Fields[1] is NAME. FindField answers nil for an unknown name, where
// FieldByName in the test above raises.
TEST_F(ScriptData, ObjectsCompareByWhatTheyStandFor)
{
    TDataSet ds(conn.get());
    ds.setSQL(u"select ID, NAME from PERSON"_qs);
    ds.open();
    EXPECT_EQ(run(u"begin if DataSet.FieldByName('NAME') = DataSet.Fields[1] then WriteLn('same field'); "
                  u"if DataSet.FieldByName('ID') <> DataSet.Fields[1] then WriteLn('other field'); "
                  u"if DataSet.FindField('X') = nil then WriteLn('none'); end."_qs,
                  &ds),
              u"same field|other field|none"_qs);
}

// The variable f outlives its query. The line written before Free stays in the output, ahead of
// the error.
TEST_F(ScriptData, AFieldOfAFreedQueryIsAnErrorNotACrash)
{
    const QString result = run(u"var q: TADOQuery; f: TField; begin q := TADOQuery.Create(nil); q.Connection := connection; "
                               u"q.SQL.Text := 'select NAME from PERSON'; q.Open; f := q.FieldByName('NAME'); "
                               u"WriteLn(f.AsString); q.Free; WriteLn(f.AsString); end."_qs);
    EXPECT_EQ(result, u"Adam|runtime EAccessViolation: Access violation: the object was freed @1:198"_qs);
}

TEST_F(ScriptData, QueriesTheScriptLeavesAreFreedWithTheEngine)
{
    EXPECT_EQ(run(u"var q: TADOQuery; begin q := TADOQuery.Create(nil); q.Connection := connection; "
                  u"q.SQL.Text := 'select count(*) from PERSON'; q.Open; WriteLn(q.Fields[0].AsString); end."_qs),
              u"3"_qs);
    // Holds only because run() has already destroyed its engine; the script itself never calls
    // Free.
    EXPECT_EQ(conn->dataSetCount(), 0);
}
