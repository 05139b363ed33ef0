// Restructuring a SQLite table of 100,000 rows, alternately gaining and losing
// a required column with a default, beside the same change made by hand in
// the same run: the new table created, the rows copied by INSERT ... SELECT
// (the new column given its default), the old table dropped and the new one
// renamed, in one transaction. Two tables of the same rows, one for each
// side; each iteration makes the same change to both, alternately first, and
// the counters give both real times and their ratio (ours / by hand), and the
// ratio of processor times (cpu_ratio). Repeat with --benchmark_repetitions=N.
// On the Firebird server of the environment (FirebirdBench.h) the same.

#include "DBCreator.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "BenchTiming.h"
#include "FirebirdBench.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <string>
#include <ctime>

namespace {
constexpr int kRebuildRows = 100000;

std::unique_ptr<TGConfigurationContainer> tableDefinition(bool withFlag)
{
    auto t = std::make_unique<TGConfigurationContainer>();
    t->currentSetInteger(QStringLiteral("Number"), 300, true);
    TGConfigurationContainer *fields = t->setUnSortedContext(QStringLiteral("Fields"), true);
    const auto field = [&](const char *name, const char *type, bool primary, const char *defaultValue = nullptr) {
        auto f = std::make_unique<TGConfigurationContainer>();
        f->currentSetString(QStringLiteral("Type"), QLatin1String(type), true);
        if (primary || defaultValue)
            f->currentSetBoolean(QStringLiteral("Required"), true, true);
        if (primary)
            f->currentSetBoolean(QStringLiteral("Primary"), true, true);
        if (defaultValue)
            f->currentSetString(QStringLiteral("DefaultValue"), QLatin1String(defaultValue), true);
        fields->currentAddItem(QLatin1String(name), std::move(f));
    };
    field("Id", "INTEGER", true);
    field("Karta", "CHAR(20)", false);
    field("Kdy", "TIMESTAMP", false);
    field("Kod", "INTEGER", false);
    if (withFlag)
        field("Platna", "SMALLINT", false, "1");
    t->setContext(QString(), false);
    return t;
}

int rowsOf(TConnection &conn) { return conn.isFirebird() ? fbbench::rows(kRebuildRows) : kRebuildRows; }

void fill(TConnection &conn, const QString &table)
{
    if (conn.isFirebird()) {
        conn.executeDirect(fbbench::fillBlock(rowsOf(conn), QStringLiteral(
            "insert into %1 (Id, Karta, Kdy, Kod) values (:i, 'K' || :i, timestamp '2024-01-01 00:00:00', mod(:i, 7))")
                                                                .arg(table)));
        return;
    }
    conn.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                "insert into %2 select i, 'K' || i, '2024-01-01 00:00:00.000', i % 7 from n")
                     .arg(kRebuildRows)
                     .arg(table));
}

// The change written by hand, with the same table text the program writes.
void byHand(TConnection &conn, TDatabaseCreator &creator, const QString &table, bool withFlag)
{
    const QString columns = QStringLiteral("Id, Karta, Kdy, Kod");
    const QString values = withFlag ? columns + QStringLiteral(", 1") : columns;
    const QString written = withFlag ? columns + QStringLiteral(", Platna") : columns;
    if (conn.isFirebird()) {
        // Firebird renames no table and uses a new one only once its creation
        // is committed: the rows go to a copy and back, each statement
        // committed on its own.
        const QString copy = table + QStringLiteral("_kopie");
        conn.execute(creator.getCreateTableSQL(copy, *tableDefinition(withFlag), false));
        conn.execute(QStringLiteral("insert into %1 (%2) select %3 from %4").arg(copy, written, values, table));
        conn.execute(QStringLiteral("drop table ") + table);
        conn.execute(creator.getCreateTableSQL(table, *tableDefinition(withFlag), true));
        conn.execute(QStringLiteral("insert into %1 (%2) select %2 from %3").arg(table, written, copy));
        conn.execute(QStringLiteral("drop table ") + copy);
        return;
    }
    const QString fresh = table + QStringLiteral("_new");
    conn.beginTransaction();
    conn.execute(creator.getCreateTableSQL(fresh, *tableDefinition(withFlag), true));
    conn.execute(withFlag ? QStringLiteral("insert into %1 (Id, Karta, Kdy, Kod, Platna) select Id, Karta, Kdy, Kod, 1 from %2")
                                .arg(fresh, table)
                          : QStringLiteral("insert into %1 (Id, Karta, Kdy, Kod) select Id, Karta, Kdy, Kod from %2")
                                .arg(fresh, table));
    conn.execute(QStringLiteral("drop table ") + table);
    conn.execute(QStringLiteral("alter table %1 rename to %2").arg(fresh, table));
    conn.commit();
}

int tableRowCount(TConnection &conn, const QString &table)
{
    TDataSet q(&conn);
    q.setSQL(QStringLiteral("select count(*) from ") + table);
    q.open();
    return q.field(0)->asInteger();
}

void restructureVsByHand(benchmark::State &state, TConnection &conn)
{
    TDatabaseCreator creator(&conn, QStringLiteral("KVORIX"));
    const QString ours = QStringLiteral("Pruchod"), hand = QStringLiteral("Rucni");
    for (const QString &table : {ours, hand}) {
        creator.createTable(table, *tableDefinition(false), true);
        fill(conn, table);
    }
    const int rows = rowsOf(conn);
    bool withFlag = true, handFirst = true;
    Timing handTotal, oursTotal;
    for (auto _ : state) {
        Timing byHandTime, oursTime;
        if (handFirst)
            byHandTime = measure([&] { byHand(conn, creator, hand, withFlag); });
        oursTime = measure([&] { creator.createOrRestructureTable(nullptr, ours, true, *tableDefinition(withFlag)); });
        if (!handFirst)
            byHandTime = measure([&] { byHand(conn, creator, hand, withFlag); });
        handFirst = !handFirst;
        withFlag = !withFlag;
        if (tableRowCount(conn, ours) != rows || tableRowCount(conn, hand) != rows)
            state.SkipWithError("rows were lost");
        state.SetIterationTime(oursTime.real);
        handTotal += byHandTime;
        oursTotal += oursTime;
    }
    setCounters(state, "by_hand", handTotal, oursTotal);
    state.SetItemsProcessed(state.iterations() * rows);
}

void BM_RestructureVsByHand(benchmark::State &state)
{
    QTemporaryDir dir;
    TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("t.db")));
    restructureVsByHand(state, conn);
}

void BM_FirebirdRestructureVsByHand(benchmark::State &state)
{
    fbbench::Database database;
    TConnection conn(database.connectionString);
    restructureVsByHand(state, conn);
}
} // namespace

BENCHMARK(BM_RestructureVsByHand)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

void registerFirebirdRestructuring(int runs)
{
    // An even number of runs: the column is gained and lost alike.
    benchmark::RegisterBenchmark("BM_FirebirdRestructureVsByHand", BM_FirebirdRestructureVsByHand)
        ->Unit(benchmark::kMillisecond)->Iterations(runs == 1 ? 2 : 4)->UseManualTime();
}
