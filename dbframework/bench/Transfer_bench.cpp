// Copying 120,000 rows from one SQLite table into another through
// SQL_transferData, as restructuring copies a table: without batches and in
// batches of 1000 rows. The time must grow with the rows, not with their square.

#include "DBUtils.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
constexpr int kRows = 120000;

void BM_TransferData(benchmark::State &state)
{
    const int batchSize = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("t.db")));
        conn.execute(QStringLiteral("create table Zdroj (Id integer primary key, Karta varchar(20), Kdy datetime, Kod integer)"));
        conn.execute(QStringLiteral("create table Cil (Id integer primary key, Karta varchar(20) not null, Kdy datetime, Kod integer)"));
        conn.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
                                    "insert into Zdroj select i, 'K' || i, '2024-01-01 00:00:00.000', i % 7 from n")
                         .arg(kRows));
        TDataSet source(&conn), destination(&conn);
        source.setSQL(QStringLiteral("select * from Zdroj"));
        destination.setSQL(QStringLiteral("select * from Cil"));
        source.open();
        destination.open();
        state.ResumeTiming();

        // One transaction, so that the figure is the copy's and not the disk's.
        conn.beginTransaction();
        SQL_transferData(nullptr, 0, source, destination, batchSize);
        conn.commit();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
} // namespace

BENCHMARK(BM_TransferData)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
