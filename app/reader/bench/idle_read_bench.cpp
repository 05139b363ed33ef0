// What one read of an idle terminal (nothing new in it) costs the database:
// the unattended reader's read (a round of one due terminal: its schedule and
// outcome, the hold on the terminal, the program's task with its reads) beside
// the clerk's read of the same terminal through the program's task alone, on a
// SQLite database of the shipped tables and the test driver. The counters give
// the statements each read runs (SQLite's statement trace) and the ratio of
// the times. Fifty terminals read every minute make fifty such reads a minute.
// Repeat with --benchmark_repetitions=N.

#include "ReaderJournal.h"
#include "ShippedDefinition.h"
#include "DBCreator.h"
#include "ProgramFolder.h"
#include "TConnection.h"
#include "TTerminalTaskRunner.h"
#include "UnattendedReader.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

int statements = 0;

int countStatement(unsigned, void *, void *, void *)
{
    ++statements;
    return 0;
}

// A database of the tables a terminal task touches, with one terminal of the
// test driver that holds no record.
struct IdleTerminal {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;

    IdleTerminal()
    {
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        setProgramFolder(programDir());
        conn = std::make_unique<TConnection>(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
        conn->open();
        TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
        for (const char *table :
             {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "Terminal", "PovolenaOperaceTerminalu",
              "Rozdeleni", "RozdeleniOsob", "OperacePruchoduProSkupinu", "PuvodniDochazka", "HistoriePruchodu",
              "PuvDochProMonitorovani", "StavTerminalu", "PraceSTerminalem", "CteniBezObsluhy", "SYS_DDEF", "SYS_LOG"})
            creator.createTable(QLatin1String(table),
                                *shippedStructure().definition().currentFindElement(QLatin1String(table)), true);
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, PritomnostProMonitorovani) "
                                     "values ('01', 'Příchod', 'Příchod', 1)"));
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, SMTPport, remoteBrokerPort) "
                                     "values ('T1', 'Vrátnice', 1, 'TestDriver', 25, 15500)"));
        conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                     "KodOperaceVTerminalu, OteviratZamek) values ('T1', '01', 1, '01', 0)"));
        const QVariant handle = conn->database().driver()->handle();
        sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
        sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
    }
};

void BM_ClerksRead(benchmark::State &state)
{
    IdleTerminal terminal;
    TTerminalTaskRunner runner(*terminal.conn, QStringLiteral("KVORIX"), QStringLiteral("NOVAK"));
    runner.setShowUI(false);
    runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1"));
    statements = 0;
    for (auto _ : state)
        runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1"));
    state.counters["statements"] = benchmark::Counter(double(statements) / double(state.iterations()));
}

void BM_ReadersRead(benchmark::State &state)
{
    IdleTerminal terminal;
    TReaderJournal journal([](TReaderJournal::TLevel, const QString &) {});
    TUnattendedReader reader(*terminal.conn, QStringLiteral("KVORIX"), QStringLiteral("CTECKA"), journal, 60s);
    // Every round a minute later in the same day: the terminal is due, its
    // clock was set by the first read.
    QDateTime clock(QDate(2024, 3, 5), QTime(0, 0));
    reader.setClock([&clock] { return clock; });
    reader.runRound();
    statements = 0;
    for (auto _ : state) {
        clock = clock.addSecs(60);
        if (reader.runRound().read != 1)
            state.SkipWithError("the terminal was not read");
    }
    state.counters["statements"] = benchmark::Counter(double(statements) / double(state.iterations()));
}

BENCHMARK(BM_ClerksRead)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK(BM_ReadersRead)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
