// 100,000 inserts into SQLite in one transaction, each beside plain QSqlQuery
// in the same run: through data-set posts and through the layer's prepared
// command. The values are made before the clock starts, so that the figures
// are the writing's alone; the raw peer binds them as the database stores
// them, the layer takes them as a program holds them (dates as QDateTime).
//
// On the Firebird server of the environment (FirebirdBench.h), 20,000
// data-set posts in one transaction beside a raw prepared insert of the same
// rows (ratio) and beside the same insert reading back the key the database
// numbers through RETURNING, as a data set must (ratio_returning); and
// 200,000 rows read by a data set to its last row beside a forward-only
// QSqlQuery reading every value.
//
// Each iteration runs the peers and ours on fresh databases, each first in
// turn, and the counters give the real times and their ratio (ours / raw),
// and the ratio of processor times (cpu_ratio).
// Repeat with --benchmark_repetitions=N and quote the median.

#include "BenchTiming.h"
#include "FirebirdBench.h"
#include "TCommand.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <string>
#include <cstdlib>
#include <ctime>

namespace {
constexpr int kRows = 100000;
const int kFirebirdRows = fbbench::rows(20000);
const int kFirebirdReadRows = fbbench::rows(200000);

struct Db {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    Db()
    {
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("b.db"));
        conn->execute(QStringLiteral("create table Zaznam (Id integer primary key, Karta varchar(20), Kdy datetime, Kod integer)"));
    }
};

struct Values {
    QStringList karta, kdyText;
    QList<QDateTime> kdy;
    Values()
    {
        const QDateTime start(QDate(2024, 1, 1), QTime(0, 0));
        for (int i = 0; i < std::max(kRows, kFirebirdRows); ++i) {
            karta << QStringLiteral("K%1").arg(i);
            kdy << start.addMSecs(qint64(i) * 1000);
            kdyText << kdy.last().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        }
    }
};

const Values &values()
{
    static const Values v;
    return v;
}

void rawInserts(Db &db)
{
    const Values &v = values();
    QSqlDatabase d = db.conn->database();
    d.transaction();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (?, ?, ?)"));
    for (int i = 0; i < kRows; ++i) {
        q.bindValue(0, v.karta[i]);
        q.bindValue(1, v.kdyText[i]);
        q.bindValue(2, i);
        q.exec();
    }
    d.commit();
}

void commandInserts(Db &db)
{
    const Values &v = values();
    db.conn->beginTransaction();
    TCommand cmd(db.conn.get());
    cmd.setCommandText(QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (:karta, :kdy, :kod)"));
    TParameter &karta = cmd.parameters().paramByName("karta");
    TParameter &kdy = cmd.parameters().paramByName("kdy");
    TParameter &kod = cmd.parameters().paramByName("kod");
    for (int i = 0; i < kRows; ++i) {
        karta.setValue(v.karta[i]);
        kdy.setValue(v.kdy[i]);
        kod.setValue(i);
        cmd.execute();
    }
    db.conn->commit();
}

void postRows(TConnection &conn, int rows)
{
    const Values &v = values();
    conn.beginTransaction();
    TDataSet ds(&conn);
    ds.setSQL(QStringLiteral("select * from Zaznam where 0 = 1"));
    ds.open();
    TField &karta = ds.fieldByName("Karta");
    TField &kdy = ds.fieldByName("Kdy");
    TField &kod = ds.fieldByName("Kod");
    for (int i = 0; i < rows; ++i) {
        ds.append();
        karta.setValue(v.karta[i]);
        kdy.setValue(v.kdy[i]);
        kod.setValue(i);
        ds.post();
    }
    conn.commit();
}

void dataSetPosts(Db &db) { postRows(*db.conn, kRows); }

int count(Db &db)
{
    QSqlQuery q(db.conn->database());
    q.exec(QStringLiteral("select count(*) from Zaznam"));
    return q.next() ? q.value(0).toInt() : -1;
}

// Ours beside the raw peer, alternately first; the iteration's time is ours.
void sideBySide(benchmark::State &state, void (*ours)(Db &))
{
    values();
    Timing peerTotal, oursTotal;
    bool peerFirst = true;
    for (auto _ : state) {
        Db peerDb, oursDb;
        Timing peer, mine;
        if (peerFirst)
            peer = measure([&] { rawInserts(peerDb); });
        mine = measure([&] { ours(oursDb); });
        if (!peerFirst)
            peer = measure([&] { rawInserts(peerDb); });
        peerFirst = !peerFirst;
        if (count(peerDb) != kRows || count(oursDb) != kRows)
            state.SkipWithError("not every row was stored");
        state.SetIterationTime(mine.real);
        peerTotal += peer;
        oursTotal += mine;
    }
    setCounters(state, "raw", peerTotal, oursTotal);
}

// ---- Firebird ----

// A database of the server with the table the rows go to (its key numbered
// by the database) and, when asked, the table of rows to read.
struct FirebirdDb {
    fbbench::Database database;
    std::unique_ptr<TConnection> conn;
    explicit FirebirdDb(int rowsToRead = 0)
    {
        conn = std::make_unique<TConnection>(database.connectionString);
        conn->execute(QStringLiteral("create table Zaznam (Id integer generated by default as identity primary key, "
                                     "Karta varchar(20), Kdy timestamp, Kod integer)"));
        if (rowsToRead > 0) {
            conn->execute(QStringLiteral("create table Zdroj (Id integer not null primary key, Karta varchar(20), "
                                         "Kdy timestamp, Kod integer)"));
            conn->executeDirect(fbbench::fillBlock(rowsToRead, QStringLiteral(
                "insert into Zdroj values (:i, 'K' || :i, dateadd(:i second to timestamp '2024-01-01 00:00:00'), :i - 7 * (:i / 7))")));
        }
    }
    ~FirebirdDb() { conn.reset(); } // before the database is dropped
    int count(const char *table)
    {
        QSqlQuery q(conn->database());
        q.exec(QStringLiteral("select count(*) from ") + QLatin1String(table));
        return q.next() ? q.value(0).toInt() : -1;
    }
};

// The raw insert alone, and the same reading the key the database numbered
// through RETURNING, as the data set must.
void rawFirebirdInserts(FirebirdDb &db, bool returning)
{
    const Values &v = values();
    QSqlDatabase d = db.conn->database();
    d.transaction();
    {
        QSqlQuery q(d);
        q.prepare(returning ? QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (?, ?, ?) returning Id")
                            : QStringLiteral("insert into Zaznam (Karta, Kdy, Kod) values (?, ?, ?)"));
        for (int i = 0; i < kFirebirdRows; ++i) {
            q.bindValue(0, v.karta[i]);
            q.bindValue(1, v.kdy[i]);
            q.bindValue(2, i);
            q.exec();
            if (returning && q.next())
                benchmark::DoNotOptimize(q.value(0));
        }
    }
    d.commit();
}

// Ours beside both raw peers, in an order that turns with each iteration.
void BM_FirebirdDataSetPostsVsRaw(benchmark::State &state)
{
    values();
    Timing peerTotal, returningTotal, oursTotal;
    int turn = 0;
    for (auto _ : state) {
        FirebirdDb peerDb, returningDb, oursDb;
        Timing peer, returning, mine;
        const std::function<void()> runs[] = {
            [&] { peer = measure([&] { rawFirebirdInserts(peerDb, false); }); },
            [&] { returning = measure([&] { rawFirebirdInserts(returningDb, true); }); },
            [&] { mine = measure([&] { postRows(*oursDb.conn, kFirebirdRows); }); },
        };
        for (int i = 0; i < 3; ++i)
            runs[(turn + i) % 3]();
        ++turn;
        if (peerDb.count("Zaznam") != kFirebirdRows || returningDb.count("Zaznam") != kFirebirdRows
            || oursDb.count("Zaznam") != kFirebirdRows)
            state.SkipWithError("not every row was stored");
        state.SetIterationTime(mine.real);
        peerTotal += peer;
        returningTotal += returning;
        oursTotal += mine;
    }
    setCounters(state, "raw", peerTotal, oursTotal);
    const double n = double(state.iterations());
    state.counters["raw_returning_ms"] = returningTotal.real / n * 1000;
    state.counters["ratio_returning"] = returningTotal.real > 0 ? oursTotal.real / returningTotal.real : 0;
    state.counters["cpu_ratio_returning"] = returningTotal.cpu > 0 ? oursTotal.cpu / returningTotal.cpu : 0;
}

// Every row read to the last, each value made: the data set (its rows kept,
// each value in its field's form) and a forward-only QSqlQuery.
void BM_FirebirdReadRowsVsForwardOnly(benchmark::State &state)
{
    FirebirdDb db(kFirebirdReadRows);
    const QString sql = QStringLiteral("select * from Zdroj");
    const auto forwardOnly = [&] {
        QSqlQuery q(db.conn->database());
        q.setForwardOnly(true);
        q.exec(sql);
        int rows = 0;
        while (q.next()) {
            for (int i = 0; i < 4; ++i)
                benchmark::DoNotOptimize(q.value(i));
            ++rows;
        }
        return rows;
    };
    const auto dataSet = [&] {
        TDataSet ds(db.conn.get());
        ds.setSQL(sql);
        ds.open();
        ds.last();
        return ds.recordCount();
    };
    Timing peerTotal, oursTotal;
    bool peerFirst = true;
    for (auto _ : state) {
        int peerRows = 0, ourRows = 0;
        Timing peer, mine;
        if (peerFirst)
            peer = measure([&] { peerRows = forwardOnly(); });
        mine = measure([&] { ourRows = dataSet(); });
        if (!peerFirst)
            peer = measure([&] { peerRows = forwardOnly(); });
        peerFirst = !peerFirst;
        if (peerRows != kFirebirdReadRows || ourRows != kFirebirdReadRows)
            state.SkipWithError("not every row was read");
        state.SetIterationTime(mine.real);
        peerTotal += peer;
        oursTotal += mine;
    }
    setCounters(state, "forward_only", peerTotal, oursTotal);
    state.SetItemsProcessed(state.iterations() * kFirebirdReadRows);
}

void BM_DataSetPostsVsRaw(benchmark::State &state) { sideBySide(state, dataSetPosts); }
void BM_PreparedCommandVsRaw(benchmark::State &state) { sideBySide(state, commandInserts); }
} // namespace

BENCHMARK(BM_DataSetPostsVsRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_PreparedCommandVsRaw)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

int main(int argc, char **argv)
{
    // The machine's zone named once, as the program does at its start: else
    // glibc looks at /etc/localtime at every local-time conversion.
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    QCoreApplication app(argc, argv);
    if (fbbench::available()) {
        const int runs = fbbench::shortRun() ? 1 : 4;
        benchmark::RegisterBenchmark("BM_FirebirdDataSetPostsVsRaw", BM_FirebirdDataSetPostsVsRaw)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
        benchmark::RegisterBenchmark("BM_FirebirdReadRowsVsForwardOnly", BM_FirebirdReadRowsVsForwardOnly)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
