// What reading under a row restriction costs on SQLite, where the restricted
// table is read through a copy of the rows inside the restriction: a table of
// punches (200,000 rows, 50 persons) restricted to half its persons, a
// statement that reads one person's punches of one day, opened
//   - the first time (the copy is made: 100,000 rows),
//   - again with the database unchanged (the copy stands),
//   - again after another connection changed one row (the copy is filled anew),
// beside the same statement with the restriction as its condition, read
// without a copy (peer). The counters give the real times of ours and the
// peer's and their ratio. Repeat with --benchmark_repetitions=N and quote the
// median.

#include "BenchTiming.h"
#include "RestrictedTableCopies.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 200000;
constexpr int kPersons = 50;

struct Db {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    std::unique_ptr<TConnection> other;
    Db()
    {
        const QString cs = QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("b.db"));
        conn = std::make_unique<TConnection>(cs);
        other = std::make_unique<TConnection>(cs);
        conn->execute(QStringLiteral("create table Pruchod (Id integer primary key, Osoba integer not null, "
                                     "Kdy datetime, Kod integer)"));
        conn->execute(QStringLiteral("create index PruchodOsoba on Pruchod (Osoba, Kdy)"));
        conn->beginTransaction();
        for (int i = 0; i < kRows; ++i)
            conn->execute(QStringLiteral("insert into Pruchod (Id, Osoba, Kdy, Kod) values (?, ?, ?, ?)"),
                          {i + 1, i % kPersons,
                           QDateTime(QDate(2024, 1, 1).addDays(i / 2000), QTime(7, 0)).addSecs(i % 2000),
                           i % 7});
        conn->commit();
    }
};

const QString kStatement = QStringLiteral("select Id, Kdy, Kod from Pruchod where Osoba = 3 and Kdy >= "
                                          "'2024-02-01 00:00:00.000' and Kdy < '2024-02-02 00:00:00.000'");
const QString kRestriction = QStringLiteral("(Pruchod.Osoba < 25)");

int rowsRead(TDataSet &ds)
{
    ds.open();
    const int n = ds.recordCount();
    ds.close();
    return n;
}

void BM_RestrictedReading(benchmark::State &state)
{
    Db db;
    const auto tables =
        std::make_shared<const TRestrictedTables>(TRestrictedTables{{QStringLiteral("Pruchod"), kRestriction, {}}});
    Timing first, unchanged, changed, peer;
    int n = 0;
    for (auto _ : state) {
        TDataSet ours(db.conn.get());
        ours.setSQL(kStatement);
        ours.setRestrictedTables(tables);
        first += measure([&] { n = rowsRead(ours); });
        unchanged += measure([&] { n = rowsRead(ours); });
        db.other->execute(QStringLiteral("update Pruchod set Kod = Kod + 1 where Id = 1"));
        changed += measure([&] { n = rowsRead(ours); });
        TDataSet plain(db.conn.get());
        plain.setSQL(kStatement + QStringLiteral(" and ") + kRestriction);
        peer += measure([&] { n = rowsRead(plain); });
        // The next iteration makes its copy anew.
        db.conn->restrictedReadingConnection().close();
    }
    const double runs = double(state.iterations());
    state.counters["first_ms"] = first.real * 1000 / runs;
    state.counters["unchanged_ms"] = unchanged.real * 1000 / runs;
    state.counters["changed_ms"] = changed.real * 1000 / runs;
    state.counters["peer_ms"] = peer.real * 1000 / runs;
    state.counters["rows"] = n;
}
BENCHMARK(BM_RestrictedReading)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
