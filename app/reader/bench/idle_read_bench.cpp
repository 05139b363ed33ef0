// What one read of an idle terminal (nothing new in it) costs the database:
// the unattended reader's read (a round of one due terminal: its schedule and
// outcome, the hold on the terminal, the program's task with its reads) beside
// the clerk's read of the same terminal through the program's task alone, with
// the test driver, on a SQLite database of the shipped tables and, when the
// environment names a Firebird server (KVORIX_FB_HOST and the rest, as for the
// tests), on a database of that server. The counter gives the statements each
// read runs on SQLite (its statement trace); on Firebird the same statements
// run, and the database's clock is asked twice besides. Fifty terminals read
// every minute make fifty such reads a minute. Repeat with
// --benchmark_repetitions=N.

#include "ReaderJournal.h"
#include "ShippedDefinition.h"
#include "DBCreator.h"
#include "FirebirdDatabase.h"
#include "ProgramFolder.h"
#include "TConnection.h"
#include "TTerminalTaskRunner.h"
#include "UnattendedReader.h"

#include <QCoreApplication>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QUuid>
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

    explicit IdleTerminal(bool firebird)
    {
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
        setProgramFolder(programDir());
        if (firebird) {
            const QString name = QStringLiteral("%1/%2:%3/%4.fdb")
                                     .arg(qEnvironmentVariable("KVORIX_FB_HOST"), qEnvironmentVariable("KVORIX_FB_PORT"),
                                          qEnvironmentVariable("KVORIX_FB_DATA"),
                                          QUuid::createUuid().toString(QUuid::Id128));
            const QString user = qEnvironmentVariable("KVORIX_FB_USER");
            const QString password = qEnvironmentVariable("KVORIX_FB_PASSWORD");
            createFirebirdDatabase(name, user, password);
            conn = std::make_unique<TConnection>(
                QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=%3").arg(name, user, password));
        } else {
            conn = std::make_unique<TConnection>(
                QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
        }
        conn->open();
        TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
        for (const char *table :
             {"Osoba", "PracovniPomer", "Karta", "PrirazeniKarty", "OperaceDochazky", "Terminal", "PovolenaOperaceTerminalu",
              "Rozdeleni", "RozdeleniOsob", "OperacePruchoduProSkupinu", "PuvodniDochazka", "HistoriePruchodu",
              "PuvDochProMonitorovani", "StavTerminalu", "PraceSTerminalem", "CteniBezObsluhy", "NepotvrzenaCteni", "ZaznamyNepotvrzenychCteni", "CekajiciZaznamy", "OdlozeneZaznamy", "ZaznamyZprav", "SYS_DDEF", "SYS_LOG"})
            creator.createTable(QLatin1String(table),
                                *shippedStructure().definition().currentFindElement(QLatin1String(table)), true);
        conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku, PritomnostProMonitorovani) "
                                     "values ('01', 'Příchod', 'Příchod', 1)"));
        conn->execute(QStringLiteral("insert into Terminal (Kod, Popis, KodUrceni, Driver, SMTPport, remoteBrokerPort) "
                                     "values ('T1', 'Vrátnice', 1, 'TestDriver', 25, 15500)"));
        conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo, "
                                     "KodOperaceVTerminalu, OteviratZamek) values ('T1', '01', 1, '01', 0)"));
        if (!firebird) {
            const QVariant handle = conn->database().driver()->handle();
            sqlite3 *db = *static_cast<sqlite3 *const *>(handle.data());
            sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, nullptr);
        }
    }
};

void countStatements(benchmark::State &state, bool firebird)
{
    if (!firebird)
        state.counters["statements"] = benchmark::Counter(double(statements) / double(state.iterations()));
}

void BM_ClerksRead(benchmark::State &state, bool firebird)
{
    IdleTerminal terminal(firebird);
    TTerminalTaskRunner runner(*terminal.conn, QStringLiteral("KVORIX"), QStringLiteral("NOVAK"));
    runner.setShowUI(false);
    runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1"));
    statements = 0;
    for (auto _ : state)
        runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory, QStringLiteral("T1"));
    countStatements(state, firebird);
}

void BM_ReadersRead(benchmark::State &state, bool firebird)
{
    IdleTerminal terminal(firebird);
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
    countStatements(state, firebird);
}

BENCHMARK_CAPTURE(BM_ClerksRead, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(400);
BENCHMARK_CAPTURE(BM_ReadersRead, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(400);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (qEnvironmentVariableIsSet("KVORIX_FB_HOST")) {
        benchmark::RegisterBenchmark("BM_ClerksRead/Firebird", BM_ClerksRead, true)
            ->Unit(benchmark::kMillisecond)->Iterations(200);
        benchmark::RegisterBenchmark("BM_ReadersRead/Firebird", BM_ReadersRead, true)
            ->Unit(benchmark::kMillisecond)->Iterations(200);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
