// The installed package seen from a program of its own folder: an Orvel
// terminal (the simulator) read into a SQLite database through the driver the
// package installed, found as the installed program finds it. Run by
// .ci/package-check.sh once the package is installed, as an ordinary user;
// the bin folder of the installation is KVORIX_INSTALLED_BIN (/usr/bin).
#include "RawAttendance.h"
#include "TPersonStore.h"
#include "TTerminalFormLists.h"

#include "DbTestDatabase.h"
#include "OrvelSimulator.h"
#include "ProgramFolder.h"
#include "ProgramLayout.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TTerminalDriverLibrary.h"
#include "TTerminalTaskRunner.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

using kvorix::testkit::OrvelSimulator;

// An unset variable and an empty one both give an empty string here, so either falls back to the
// default folder.
QString installedBin()
{
    const QString bin = qEnvironmentVariable("KVORIX_INSTALLED_BIN");
    return bin.isEmpty() ? QStringLiteral("/usr/bin") : bin;
}

// The tables as the installed structure definition describes them.
const TDBStructure &installedStructure()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls don't load the definition again. The first call must come after
    // setProgramFolder, because the path of the .sdf is taken from programLayout() at that moment.
    static const std::unique_ptr<TDBStructure> structure = [] {
        TGConfigurationContainer sdf;
        sdf.loadFromFile(programLayout().shippedFile(QStringLiteral(".sdf")));
        TGConfigurationContainer tables;
        sdf.currentFindElement(QStringLiteral("DatabaseStructure"))->currentCopyTo(tables, true);
        // The system tables join the copied definition before setDefinition, so one structure
        // describes both kinds and createTable can be given names from either.
        TSystemTables::addSystemTablesDefinition(tables);
        auto s = std::make_unique<TDBStructure>(nullptr, QStringLiteral("KVORIX"));
        s->setDefinition(tables);
        return s;
    }();
    return *structure;
}

class InstalledPackage : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before any table is created.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Must precede the loop: the first createTable calls installedStructure(), which looks up
        // the shipped definition through the program folder.
        setProgramFolder(installedBin());
        for (const char *table :
             {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "Terminal",
              "PovolenaOperaceTerminalu", "CasNastaveniOperace", "Rozdeleni", "RozdeleniOsob",
              "OperacePruchoduProSkupinu", "PuvodniDochazka", "HistoriePruchodu", "PuvDochProMonitorovani",
              "StavTerminalu", "PraceSTerminalem", "CteniBezObsluhy", "NepotvrzenaCteni", "ZaznamyNepotvrzenychCteni", "CekajiciZaznamy", "OdlozeneZaznamy", "ZaznamyZprav", "SpinaniRele", "PovoleniPristupuRozdeleni",
              "PovoleniPristupuOsoby",
              "PosledniVygenerovaneSaldo", "PovoleneCasyPristupu", "PovoleneCasyPristupuOsob", "S_AnoNe", "SYS_DDEF",
              "SYS_LOG", "SYS_DB_LOG"})
            createTable(installedStructure(), QLatin1String(table));
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even when SetUp skipped or failed, so the installed folder
        // never carries over to a later test in the same process.
        setProgramFolder(QString());
        DbFrameworkTest::TearDown();
    }
};

TEST_P(InstalledPackage, AnOrvelTerminalIsReadThroughTheInstalledDriver)
{
    const TProgramLayout layout = programLayout();
    // Fatal, because the driver and file checks below mean nothing if the folder isn't recognised
    // as an installation.
    ASSERT_TRUE(layout.installed()) << installedBin().toStdString() << " is not an installed program's folder";
    const QString driver = TTerminalDriverLibrary::driverFileName(QStringLiteral("Orvel"));
    EXPECT_EQ(QFileInfo(driver).absolutePath(), layout.driverFolder());
    ASSERT_TRUE(QFileInfo(driver).isFile()) << driver.toStdString();
    // Paths are relative to the driver folder. EXPECT rather than ASSERT lets one run report every
    // missing file.
    for (const char *beside : {"ParamsEd/Orvel_PE.so", "ParamsEd/Tarnik_PE.so", "ParamsEd/Ombrel_PE.so",
                                "Windows/Tarnik_Windows.so"})
        EXPECT_TRUE(QFileInfo(layout.driverFolder() + u'/' + QLatin1String(beside)).isFile()) << beside;

    // The descriptions hold accented letters in UTF-8, so they go through fromUtf8; QLatin1String
    // would garble them. The plain ASCII codes can use it.
    for (const auto &[kod, popis] : {std::pair{"01", "Příchod"}, {"02", "Odchod"}})
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values (:k, :p, :p2)"),
                      {QLatin1String(kod), QString::fromUtf8(popis), QString::fromUtf8(popis)});
    OrvelSimulator terminal(30, 1);
    // The row carries the port the simulator reports, so the simulator must exist before the
    // terminal is inserted.
    conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, C_TerminalType, C_CommType, "
                                 "C_Host, C_Port, Parametry) values ('T1', 'Vrátnice', 1, 'Orvel', 'ORVEL_T', 1, "
                                 "'127.0.0.1', :port, :params)"),
                  {terminal.port(), QStringLiteral("Comm timeout=500\rComm attempts=5")});
    TLoggedSQL sql(*conn, TSQLLogContext{QStringLiteral("KVORIX"), QStringLiteral("tester"), QStringLiteral("Test")});
    TTerminalFormLists lists(sql, QStringLiteral("T1"), [](const QString &failure) { ADD_FAILURE() << failure.toStdString(); });
    lists.addOperations({QStringLiteral("01"), QStringLiteral("02")});
    // Runs after addOperations, since an update changes only rows that already exist. It maps '01'
    // to '1' and '02' to '2', the codes the simulated records carry.
    conn->execute(QStringLiteral("update PovolenaOperaceTerminalu set KodOperaceVTerminalu = "
                                 "case when Operace = '01' then '1' else '2' end where Terminal = 'T1'"));
    // The card's person, as the person form saves it.
    const QDate start(2024, 1, 1);
    // The card number matches the one in both records, and the start date, 1 January 2024, lies
    // before their day, 6 May 2024.
    TPersonStore(sql).save({QStringLiteral("800101/0001"), QStringLiteral("Jan"), QStringLiteral("Novák"), start, {},
                            QStringLiteral("000000C001")},
                           QString(), start);
    // The arguments after the card are year, month, day, hour, minute, second and the terminal's
    // operation code: 06:55:10 with code 1, then 15:30:00 with code 2.
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 6, 55, 10, 1));
    terminal.addRecord(OrvelSimulator::record(QStringLiteral("000000C001"), 2024, 5, 6, 15, 30, 0, 2));

    TTerminalTaskRunner runner(*conn, QStringLiteral("KVORIX"), QStringLiteral("tester"));
    runner.setShowUI(false);
    // Zero is the result expected of a good read; otherwise the reporter's log is printed with the
    // failure.
    ASSERT_EQ(runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory), 0)
        << runner.lastReporter()->GetLogText().toStdString();
    EXPECT_EQ(terminal.historyCount(), 0) << "every record confirmed to the terminal";

    TDataSet list(conn.get());
    QStringList lines = rawAttendanceSQL();
    // The comparison below depends on row order, so the rows are sorted by time.
    lines << QStringLiteral("order by PuvodniDochazka.DatumCasOperace");
    list.setSQLLines(lines);
    list.open();
    QStringList shown;
    for (; !list.eof(); list.next())
        shown << list.fieldByName(QStringLiteral("KodOperace")).asString().trimmed() + u' '
                     + list.fieldByName(QStringLiteral("DatumCasOperace")).asQDateTime().toString(QStringLiteral("HH:mm:ss"));
    // Terminal code 1 at 06:55:10 must come back as operation 01, and code 2 at 15:30:00 as 02,
    // which shows the mapping was applied.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("01 06:55:10"), QStringLiteral("02 15:30:00")}));
}

// A TEST_P body runs only for the values instantiated here, so this test uses SQLite alone.
INSTANTIATE_TEST_SUITE_P(Db, InstalledPackage, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
