// Speed of the Tarnik driver's own work, without the line's speed: the check
// byte, a history reading of 5,000 records and an upload of 500 persons, each
// on the simulated line reached without threads (the simulator's work is
// counted too).

#include "TarnikCheckByte.h"
#include "TarnikHostReader.h"
#include "TarnikTestSupport.h"

#include <QDateTime>
#include <benchmark/benchmark.h>

using namespace kvorix::tarnik;
using namespace kvorix::tarnik::test;

namespace {

// Runs the check byte over 64 KiB in one call, so the cost of the call itself hardly counts.
// DoNotOptimize keeps the compiler from dropping a result nobody uses.
void BM_CheckByte(benchmark::State &state)
{
    const QByteArray data(64 * 1024, 'x');
    for (auto _ : state)
        benchmark::DoNotOptimize(updateCheckByte(0, data));
    state.SetBytesProcessed(state.iterations() * data.size());
}
BENCHMARK(BM_CheckByte);

// A terminal of the newer protocol that acknowledges every record.
std::unique_ptr<SimTerminalObject> newerTerminal() { return terminalOnLine(QStringLiteral("TR500"), QStringLiteral("02.10")); }

// Each round reads a newly built terminal holding 5,000 passages, since a finished read leaves
// nothing for the next one. Building and filling it happens while the timer is paused.
void BM_HistoryRead5000(benchmark::State &state)
{
    const int records = 5000;
    for (auto _ : state) {
        state.PauseTiming();
        auto object = newerTerminal();
        // Keys are the index padded to 16 digits, so 42 gives 0000000000000042, and the passages
        // lie one second apart.
        for (int i = 0; i < records; ++i)
            object->wire.line.addPassage(1, QStringLiteral("%1").arg(i, 16, 10, QLatin1Char('0')), 1,
                                         QDateTime(QDate(2012, 1, 1), QTime(0, 0)).addSecs(i));
        state.ResumeTiming();
        object->api->beginCommunication(1, {});
        bool threaded = false;
        object->api->beginHistoryReceiving(threaded);
        QString terminal, key, operation;
        TDateTime stamp = 0;
        bool canContinue = false;
        // The call answers true together with the last record, so the empty body still takes all
        // of them. A failure would leave the loop as an exception.
        while (!object->api->receiveOfHistoryRecord(terminal, key, operation, &stamp, canContinue)) {
        }
        object->api->endHistoryReceiving();
        object->api->endCommunication();
    }
    // Counts records, not rounds, so the report shows records per second.
    state.SetItemsProcessed(state.iterations() * records);
}
BENCHMARK(BM_HistoryRead5000)->Unit(benchmark::kMillisecond);

// Measures the upload from opening the communication to closing it. Each round starts with a
// terminal that has no persons yet, built outside the measured time.
void BM_UserUpload500(benchmark::State &state)
{
    const int persons = 500;
    for (auto _ : state) {
        state.PauseTiming();
        auto object = newerTerminal();
        state.ResumeTiming();
        object->api->beginCommunication(2, {});
        object->api->beginOfUserInfoSending(0, persons);
        for (int i = 0; i < persons; ++i) {
            // The final argument is true only for person 499 and tells the driver that the list is
            // complete. No template is sent, hence the null pointer and length 0.
            object->api->sendUserInfo(QStringLiteral("%1").arg(i, 16, 10, QLatin1Char('0')), QString::number(i),
                                      QStringLiteral("Novák"), QStringLiteral("Jan"), QStringLiteral("1234"), 3, 0,
                                      false, QStringLiteral("1;2"), 1.5, {}, nullptr, 0, i == persons - 1);
        }
        object->api->endOfUserInfoSending();
        object->api->endCommunication();
    }
    state.SetItemsProcessed(state.iterations() * persons);
}
BENCHMARK(BM_UserUpload500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
