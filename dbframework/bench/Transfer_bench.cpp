// Copying 120,000 rows through SQL_transferData, each beside its peer in the
// same run:
// - within one SQLite database (as a restructuring copies a table), beside
//   INSERT ... SELECT of the same columns and beside a raw prepared row copy;
// - from one SQLite database into another, where rows must pass through the
//   program, beside a raw prepared row copy (a forward-only QSqlQuery read,
//   one prepared insert bound with the values read).
// On the Firebird server of the environment (FirebirdBench.h) the same copies:
// within one database beside INSERT ... SELECT, and from one database into
// another beside the raw prepared row copy.
// Each iteration sets both databases up before the clock starts, runs the
// peer and ours alternately first, and the counters give both real times and
// their ratio (ours / peer), and the ratio of processor times (cpu_ratio).
// Repeat with --benchmark_repetitions=N.

#include "DBUtils.h"
#include "BenchTiming.h"
#include "FirebirdBench.h"

#include <QCoreApplication>
#include <optional>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <cstdlib>
#include <ctime>

// The restructuring's Firebird variant (Rebuild_bench.cpp).
void registerFirebirdRestructuring(int runs);

namespace {
constexpr int kTransferRows = 120000;

std::unique_ptr<TConnection> open(const QTemporaryDir &dir, const QString &file)
{
    return std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(file));
}

void createSource(TConnection &conn)
{
    conn.execute(QStringLiteral("create table Zdroj (Id integer primary key, Karta varchar(20), Kdy datetime, Kod integer)"));
    conn.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                "insert into Zdroj select i, 'K' || i, '2024-01-01 00:00:00.000', i % 7 from n")
                     .arg(kTransferRows));
}

void createDestination(TConnection &conn)
{
    conn.execute(QStringLiteral("create table Cil (Id integer primary key, Karta varchar(20) not null, Kdy datetime, Kod integer)"));
}

int targetRowCount(TConnection &conn)
{
    QSqlQuery q(conn.database());
    q.exec(QStringLiteral("select count(*) from Cil"));
    return q.next() ? q.value(0).toInt() : -1;
}

// One side's databases: the source and the destination (the same one when
// `within`).
struct Side {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> source, destination;
    explicit Side(bool within)
    {
        source = open(dir, QStringLiteral("a.db"));
        createSource(*source);
        if (!within)
            destination = open(dir, QStringLiteral("b.db"));
        createDestination(within ? *source : *destination);
    }
    TConnection &target() { return destination ? *destination : *source; }
};

// ---- Firebird ----

const int kFirebirdRows = fbbench::rows(kTransferRows);

// One side's databases on the server, as Side.
struct FirebirdSide {
    fbbench::Database sourceDb;
    std::optional<fbbench::Database> destinationDb;
    std::unique_ptr<TConnection> source, destination;
    explicit FirebirdSide(bool within)
    {
        source = std::make_unique<TConnection>(sourceDb.connectionString);
        source->execute(QStringLiteral("create table Zdroj (Id integer not null primary key, Karta varchar(20), "
                                       "Kdy timestamp, Kod integer)"));
        source->executeDirect(fbbench::fillBlock(kFirebirdRows, QStringLiteral(
            "insert into Zdroj values (:i, 'K' || :i, timestamp '2024-01-01 00:00:00', mod(:i, 7))")));
        if (!within) {
            destinationDb.emplace();
            destination = std::make_unique<TConnection>(destinationDb->connectionString);
        }
        target().execute(QStringLiteral("create table Cil (Id integer not null primary key, Karta varchar(20) not null, "
                                        "Kdy timestamp, Kod integer)"));
    }
    ~FirebirdSide()
    {
        // Before their databases are dropped.
        destination.reset();
        source.reset();
    }
    TConnection &target() { return destination ? *destination : *source; }
};

// The work of either side, on SQLite (Side) or on the Firebird server
// (FirebirdSide): both hold a source and a target.
template <class S>
void transferData(S &side)
{
    TDataSet source(side.source.get()), destination(&side.target());
    source.setSQL(QStringLiteral("select * from Zdroj"));
    destination.setSQL(QStringLiteral("select * from Cil"));
    source.open();
    destination.open();
    // One transaction, so that the figure is the copy's and not the disk's.
    side.target().beginTransaction();
    SQL_transferData(nullptr, 0, source, destination, 1000);
    side.target().commit();
}

template <class S>
void insertSelect(S &side)
{
    side.source->beginTransaction();
    side.source->execute(QStringLiteral("insert into Cil (Id, Karta, Kdy, Kod) select Id, Karta, Kdy, Kod from Zdroj"));
    side.source->commit();
}

template <class S>
void rawRowCopy(S &side)
{
    QSqlDatabase to = side.target().database();
    to.transaction();
    {
        QSqlQuery read(side.source->database());
        read.setForwardOnly(true);
        read.exec(QStringLiteral("select Id, Karta, Kdy, Kod from Zdroj"));
        QSqlQuery write(to);
        write.prepare(QStringLiteral("insert into Cil (Id, Karta, Kdy, Kod) values (?, ?, ?, ?)"));
        while (read.next()) {
            for (int i = 0; i < 4; ++i)
                write.bindValue(i, read.value(i));
            write.exec();
        }
    }
    to.commit();
}

// Each iteration makes fresh databases for the peer and for ours, then runs
// the two alternately first.
template <class S>
void sideBySide(benchmark::State &state, bool within, int rows, void (*peerWork)(S &))
{
    Timing peerTotal, oursTotal;
    bool peerFirst = true;
    for (auto _ : state) {
        S peerSide(within), oursSide(within);
        Timing peer, ours;
        if (peerFirst)
            peer = measure([&] { peerWork(peerSide); });
        ours = measure([&] { transferData(oursSide); });
        if (!peerFirst)
            peer = measure([&] { peerWork(peerSide); });
        peerFirst = !peerFirst;
        if (targetRowCount(peerSide.target()) != rows || targetRowCount(oursSide.target()) != rows)
            state.SkipWithError("not every row was copied");
        state.SetIterationTime(ours.real);
        peerTotal += peer;
        oursTotal += ours;
    }
    setCounters(state, "peer", peerTotal, oursTotal);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_FirebirdTransferWithinDatabaseVsInsertSelect(benchmark::State &state)
{
    sideBySide<FirebirdSide>(state, true, kFirebirdRows, insertSelect);
}
void BM_FirebirdTransferBetweenDatabasesVsRawRowCopy(benchmark::State &state)
{
    sideBySide<FirebirdSide>(state, false, kFirebirdRows, rawRowCopy);
}

void BM_TransferWithinDatabaseVsInsertSelect(benchmark::State &state) { sideBySide<Side>(state, true, kTransferRows, insertSelect); }
void BM_TransferWithinDatabaseVsRawRowCopy(benchmark::State &state) { sideBySide<Side>(state, true, kTransferRows, rawRowCopy); }
void BM_TransferBetweenDatabasesVsRawRowCopy(benchmark::State &state) { sideBySide<Side>(state, false, kTransferRows, rawRowCopy); }
} // namespace

BENCHMARK(BM_TransferWithinDatabaseVsInsertSelect)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_TransferWithinDatabaseVsRawRowCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_TransferBetweenDatabasesVsRawRowCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    // The machine's zone named once, as the program does at its start: else
    // glibc looks at /etc/localtime at every local-time conversion.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    QCoreApplication app(argc, argv);
    if (fbbench::available()) {
        const int runs = fbbench::shortRun() ? 1 : 3;
        benchmark::RegisterBenchmark("BM_FirebirdTransferWithinDatabaseVsInsertSelect",
                                     BM_FirebirdTransferWithinDatabaseVsInsertSelect)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
        benchmark::RegisterBenchmark("BM_FirebirdTransferBetweenDatabasesVsRawRowCopy",
                                     BM_FirebirdTransferBetweenDatabasesVsRawRowCopy)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
        registerFirebirdRestructuring(runs);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
