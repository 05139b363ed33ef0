/*
 * Runs the shipped table definitions against real databases and checks what the program expects of
 * them. The fixture builds the tables before each test, and the tests then insert rows through the
 * same connection and read back counts and values. They cover the default records, date and time
 * literals in comparisons, and the cascades and refusals of the foreign keys. Rows go in with the
 * referenced ones first, and the order of the deletes is part of what is tested.
 */
#include "DBPlatform.h"
#include "DbTestDatabase.h"
#include "ShippedDefinition.h"

#include <QSqlQuery>

namespace {

// Every table of the shipped definition is created with its keys, the default
// records go in, and the cascades the program relies on act as it expects.
class ShippedSchemaTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base class only returns from its own SetUp, so it has
        // to be asked about here before the connection is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        // SQLite leaves foreign keys unenforced on a connection unless told otherwise. Without
        // this the cascades would not run and the refused delete would succeed.
        if (!firebird())
            conn->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        createShippedTables();
    }

    // The container is nested three deep: tables, their rows, and the fields of a row. Each row
    // becomes one insert with its own column list, so rows of one table may fill different
    // columns.
    void insertDefaults(const TGConfigurationContainer &records)
    {
        for (int t = 0; t < records.currentGetCountOfElements(); ++t) {
            const QString table = records.currentGetNameOfElement(t);
            const TGConfigurationContainer *rows = records.currentGetElement(t);
            for (int r = 0; r < rows->currentGetCountOfElements(); ++r) {
                const TGConfigurationContainer *row = rows->currentGetElement(r);
                QStringList columns;
                QVariantList values;
                for (int c = 0; c < row->currentGetCountOfElements(); ++c) {
                    // A field that is not a string is left out of both lists, so names and values
                    // stay paired and the column gets the database's default.
                    if (!row->currentGetElement(c)->isString())
                        continue;
                    columns << row->currentGetNameOfElement(c);
                    values << row->currentGetElement(c)->readAsString();
                }
                // One question mark is made for each column: two columns give "(Kod,Popis) values
                // (?,?)". The values are bound, so quotes in a text need no escaping.
                conn->execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, columns.join(u','), QStringList(columns.size(), QStringLiteral("?")).join(u',')),
                              values);
            }
        }
    }

    int count(const QString &table) { return scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    // The statements contain Czech letters, as in 'Příchod', so the bytes are read as UTF-8.
    void exec(const char *sql) { conn->execute(QString::fromUtf8(sql)); }
};

TEST_P(ShippedSchemaTest, TablesAndDefaultRecordsGoIn)
{
    exec("insert into SYS_DDEF (applicationID) values ('KVORIX')");
    insertDefaults(*shippedSdf().currentFindElement(QStringLiteral("DefaultRecords")));
    TGConfigurationContainer system;
    TSystemTables::addSystemDefaultRecords(system, QStringLiteral("KVORIX"));
    // The system records are a second set, built in code rather than read from the definition, and
    // go in by the same route.
    insertDefaults(system);
    EXPECT_EQ(count(QStringLiteral("S_CommType")), 4);
    EXPECT_EQ(count(QStringLiteral("SYS_USR")), 2);
    // Reads a text back, which a count of rows would not check.
    EXPECT_EQ(scalar(QStringLiteral("select Popis from S_AnoNe where Kod = 1")).toString(), QStringLiteral("Ano"));
}

// The program compares and writes date and time columns with date-time literals
// (card assignments against the time of a record, default operation times at
// six o'clock); every database must take them.
TEST_P(ShippedSchemaTest, DateAndTimeColumnsTakeDateTimeLiterals)
{
    // The literals are made for the connected database, so the same statements can run on each
    // backend.
    const TDBConnectionInfo info(conn->database());
    const QString day = DB_DateToSQLConst(info, false, 46083);              // 2 March 2026
    const QString stamp = DB_DateTimeToSQLConst(info, false, 46088.25);     // 7 March 2026 6:00
    const QString midnight = DB_DateTimeToSQLConst(info, false, 46088);
    // A value below one has no whole days: 0.25 is six o'clock on the zero day, 30 December 1899.
    const QString sixOClock = DB_DateTimeToSQLConst(info, false, 0.25);
    exec("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('P', 'Příchod', 'Příchod')");
    exec("insert into Terminal (Kod, Popis, KodUrceni) values ('01', 'Vrátnice', 1)");
    exec("insert into Osoba (RC, Jmeno, Prijmeni) values ('007', '007', '007')");
    conn->execute(QStringLiteral("insert into PracovniPomer (RC, OsobniCislo, DatumNastupu) values ('007','007',%1)").arg(day));
    conn->execute(QStringLiteral("insert into Karta (Kod, ID) values ('777', 1)"));
    conn->execute(QStringLiteral("insert into PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni) "
                        "values ('007','007',%1,'777',%1)")
             .arg(day));
    // The card was assigned on 2 March and is looked up for 7 March 6:00, so the first condition
    // holds. DatumVraceni was not filled, so the null branch decides, but the database must still
    // accept the midnight literal beside it.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from PrirazeniKarty where (kodKarty = '777') and "
                                    "(datumPrideleni <= %1) and ((datumVraceni is null) or (datumVraceni >= %2))")
                         .arg(stamp, midnight))
                  .toInt(),
              1);

    exec("insert into PovolenaOperaceTerminalu (Terminal,Operace,poradoveCislo,OteviratZamek) values ('01','P',1,0)");
    conn->execute(QStringLiteral("insert into CasNastaveniOperace (Terminal,Operace,poradoveCislo,CasNastaveniOperace) "
                        "values ('01','P',1,%1)")
             .arg(sixOClock));
    // The row goes only if the stored time compares equal to the same literal, so the count of 0
    // proves that the value survived storing unchanged.
    conn->execute(QStringLiteral("delete from CasNastaveniOperace where (Terminal = '01') and (Operace = 'P') and "
                        "(poradoveCislo = 1) and (CasNastaveniOperace = %1)")
             .arg(sixOClock));
    EXPECT_EQ(count(QStringLiteral("CasNastaveniOperace")), 0);
}

TEST_P(ShippedSchemaTest, CascadesThePersonAndTerminalFormsRelyOn)
{
    exec("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('P', 'Příchod', 'Příchod')");
    exec("insert into Terminal (Kod, Popis, KodUrceni) values ('01', 'Vrátnice', 1)");
    exec("insert into Osoba (RC, Jmeno, Prijmeni) values ('007', '007', '007')");
    const QString day = QStringLiteral("'2026-03-02'");
    // Each %D becomes the same quoted date, so the start date in the rows of the person matches
    // the one in PracovniPomer.
    auto run = [&](const QString &sql) { conn->execute(QString(sql).replace(QStringLiteral("%D"), day)); };
    run("INSERT INTO PracovniPomer (RC, OsobniCislo, DatumNastupu, TypPracovnihoPomeru) VALUES ('007','007',%D,'HPP')");
    run("INSERT INTO Karta (Kod, Kod2, ID, DatumPorizeni, OznaceniMedia) VALUES ('777','777',1,%D,'777')");
    run("INSERT INTO PrirazeniKarty (RC, OsobniCislo, DatumNastupu, KodKarty, DatumPrideleni, Primarni) "
        "VALUES ('007','007',%D,'777',%D,0)");
    run("INSERT INTO PovoleniPristupuOsoby (Terminal, RC, OsobniCislo, DatumNastupu, PlatnostOd, Pristup) "
        "VALUES ('01','007','007',%D,%D,0)");
    run("insert into PuvDochProMonitorovani (RC, osobniCislo, datumNastupu, Pritomnost) values ('007','007',%D,0)");
    run("insert into PovolenaOperaceTerminalu (Terminal,Operace,poradoveCislo,OteviratZamek) values ('01','P',1,0)");
    run("insert into StavTerminalu (KodTerminalu, NeuspesnychNacteni) values ('01', 0)");
    // A raw record that names the person, the card, the operation and the terminal; the checks
    // below follow what becomes of it.
    run("insert into PuvodniDochazka (DatumCasOperace,RC,osobniCislo,datumNastupu,KodOperace,Terminal,Karta,"
        "VlozenoManualne) values ('2026-03-07 06:05:09.000','007','007',%D,'P','01','777',0)");

    // A new card code moves its assignments with it.
    exec("update Karta set Kod = '778', Kod2 = '778' where Kod = '777'");
    // No statement touched PrirazeniKarty, so the new code can have come only through the key.
    EXPECT_EQ(scalar(QStringLiteral("select KodKarty from PrirazeniKarty")).toString(), QStringLiteral("778"));

    // Deleting a person: the statements of the person list, in their order.
    exec("DELETE FROM PrirazeniKarty WHERE (RC = '007')");
    // The card can go now because the assignment that named it was deleted just before; the person
    // comes last, after the rows that carry the same RC.
    exec("DELETE FROM Karta WHERE (Kod = '778')");
    exec("DELETE FROM PracovniPomer WHERE (RC = '007')");
    exec("DELETE FROM PovoleniPristupuOsoby WHERE (RC = '007')");
    exec("DELETE FROM Osoba WHERE (RC = '007')");
    // None of the deletes names this table, so its row must have gone by a cascade.
    EXPECT_EQ(count(QStringLiteral("PuvDochProMonitorovani")), 0);
    // The raw records read from the terminals stay.
    EXPECT_EQ(count(QStringLiteral("PuvodniDochazka")), 1);

    // An attendance operation in use cannot go; a terminal takes its rows along.
    EXPECT_THROW(exec("delete from OperaceDochazky where Kod = 'P'"), TGException);
    // Comes after the refused delete, while the terminal's row in PovolenaOperaceTerminalu still
    // names operation P.
    exec("delete from Terminal where Kod = '01'");
    EXPECT_EQ(count(QStringLiteral("PovolenaOperaceTerminalu")), 0);
    EXPECT_EQ(count(QStringLiteral("StavTerminalu")), 0);
}

// Runs every test above once for each backend, as cascades and date literals can differ between
// them.
INSTANTIATE_TEST_SUITE_P(Backends, ShippedSchemaTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
