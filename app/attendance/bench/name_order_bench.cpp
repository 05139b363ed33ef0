// A firm's lists in the Czech order of names on the Firebird server of the
// environment (FirebirdBench.h): 20,000 persons and 200,000 punches in the
// tables the program's creator makes. The raw attendance list (its punches
// joined to their persons) and the persons list, each opened to its first
// screen and reopened, ordered by surname and first name as the list composes
// it (collateNameOrder: the keys the database keeps beside the names) beside
// the same statement ordered by the bare columns, which is what the Czech
// order may cost at most 1.5 times. The attendance list by date is printed
// beside them.
//
// Each iteration opens the two orders in an order that turns, each twice (the
// opening, then the reopening); the counters give the mean real times and the
// ratios (czech / bare) of the openings and of the reopenings. The work is
// the server's, so processor times are not given.
// With KVORIX_BENCH_SHORT=1, 2,000 persons and 20,000 punches, one iteration.

#include "BenchTiming.h"
#include "BigFirm.h"
#include "DBUtils.h"
#include "PersonList.h"
#include "RawAttendance.h"
#include "TDataSet.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <ctime>
#include <functional>

namespace {

constexpr int kScreenRows = 40;

BigFirm &firm()
{
    static BigFirm f;
    return f;
}

// The first screen of the statement in the order: open, the first rows read.
void openFirstScreen(const QStringList &sql, const QString &order, bool czech)
{
    TDataSet rows(firm().conn.get());
    rows.setReadOnly(true);
    rows.setSQLLines(sql);
    const QString ordered = czech ? collateNameOrder(order, rows) : order;
    rows.setSQLLines(QStringList(sql) << QStringLiteral("ORDER BY ") + ordered);
    rows.open();
    int read = 0;
    for (rows.first(); !rows.eof() && read < kScreenRows; rows.next())
        ++read;
    if (read < kScreenRows)
        throw std::runtime_error("the list holds too few rows");
}

// The Czech order beside the bare columns' order, each opened and reopened.
void compareOrders(benchmark::State &state, const QStringList &sql, const QString &order,
                   const std::function<void()> &reference = {})
{
    firm();
    Timing bare[2], czech[2], byDate;
    bool czechFirst = false;
    for (auto _ : state) {
        double czechOpen = 0;
        const auto run = [&](bool inCzech) {
            Timing *into = inCzech ? czech : bare;
            for (int pass = 0; pass < 2; ++pass) {
                const Timing t = measure([&] { openFirstScreen(sql, order, inCzech); });
                into[pass] += t;
                if (inCzech && pass == 0)
                    czechOpen = t.real;
            }
        };
        run(czechFirst);
        run(!czechFirst);
        czechFirst = !czechFirst;
        if (reference)
            byDate += measure(reference);
        state.SetIterationTime(czechOpen);
    }
    const double n = double(state.iterations());
    state.counters["bare_open_ms"] = bare[0].real / n * 1000;
    state.counters["czech_open_ms"] = czech[0].real / n * 1000;
    state.counters["bare_reopen_ms"] = bare[1].real / n * 1000;
    state.counters["czech_reopen_ms"] = czech[1].real / n * 1000;
    state.counters["ratio_open"] = bare[0].real > 0 ? czech[0].real / bare[0].real : 0;
    state.counters["ratio_reopen"] = bare[1].real > 0 ? czech[1].real / bare[1].real : 0;
    if (reference)
        state.counters["by_date_ms"] = byDate.real / n * 1000;
}

void BM_FirebirdAttendanceByName(benchmark::State &state)
{
    compareOrders(state, rawAttendanceSQL(), QStringLiteral("osoba.prijmeni, osoba.jmeno"), [] {
        openFirstScreen(rawAttendanceSQL(), QStringLiteral("PuvodniDochazka.DatumCasOperace"), false);
    });
}

void BM_FirebirdPersonsByName(benchmark::State &state)
{
    compareOrders(state, personListSQL(), QStringLiteral("Osoba.Prijmeni, Osoba.Jmeno"));
}

} // namespace

int main(int argc, char **argv)
{
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
    QCoreApplication app(argc, argv);
    if (fbbench::available()) {
        const int runs = fbbench::shortRun() ? 1 : 3;
        benchmark::RegisterBenchmark("BM_FirebirdAttendanceByName", BM_FirebirdAttendanceByName)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
        benchmark::RegisterBenchmark("BM_FirebirdPersonsByName", BM_FirebirdPersonsByName)
            ->Unit(benchmark::kMillisecond)->Iterations(runs)->UseManualTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
