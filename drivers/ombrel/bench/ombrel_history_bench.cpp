// The time a read of a history file takes through the driver's exports, as the
// host reads it: begin, one call per record, end (the import file deleted).
// Run: build/bench/ombrel_history_bench

#include "DriverLibrary.h"
#include "TGConfigurationContainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <dlfcn.h>

namespace {

void HistoryFileThroughExports(benchmark::State &state)
{
    DriverLibrary driver(OMBREL_DRIVER_PATH);
    if (!driver.isOpen()) {
        // SkipWithError does not leave the function, so the return must follow.
        state.SkipWithError(dlerror());
        return;
    }
    QTemporaryDir dir;
    // Set before the terminal is registered, so that the driver's private files go into the
    // temporary folder and not into the user's own state.
    qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toUtf8());
    const QString history = dir.filePath(QStringLiteral("karty01.txt"));
    TGConfigurationContainer settings;
    settings.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
    settings.setString(QStringLiteral("Name"), QStringLiteral("Terminál T1"), true);
    settings.setString(QStringLiteral("Params"), QStringLiteral("Historie=") + history, true);
    const int handle = driver.registerBytes(QStringLiteral("T1"), settings.saveToByteArray());

    const int lines = static_cast<int>(state.range(0));
    QByteArray content;
    // The first line is T1,0012340000,20240105,1,07:10:10. The operation runs from 1 to 4, and
    // minutes and seconds stay between 10 and 59, so they need no padding.
    for (int i = 0; i < lines; ++i)
        content += "T1,00" + QByteArray::number(12340000 + i) + ",20240105," + QByteArray::number(1 + i % 4) + ",07:"
            + QByteArray::number(10 + i % 50) + ":" + QByteArray::number(10 + i % 50) + "\r\n";

    TextBuffer terminal(256), key(256), operation(256);
    for (auto _ : state) {
        // A pass starts from the same full file, whatever the one before left of it; the writing
        // is kept out of the measured time.
        state.PauseTiming();
        QFile file(history);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        file.close();
        state.ResumeTiming();

        std::int32_t count = 0, threaded = 0, canContinue = 0, last = 0;
        double timeStamp = 0;
        driver.beginHistoryReceiving(handle, &count, &threaded);
        for (int i = 0; i < count; ++i)
            driver.receiveOfHistoryRecord(handle, terminal.data(), key.data(), operation.data(), &timeStamp,
                                          &canContinue, &last);
        driver.endHistoryReceiving(handle);
        // A begin that leaves count at 0 skips the receives and is caught here, as is a final
        // receive that does not set last.
        if (count != lines || !last)
            state.SkipWithError("not every record arrived");
    }
    state.SetItemsProcessed(state.iterations() * lines);
    driver.unRegisterTerminal(handle);
}

BENCHMARK(HistoryFileThroughExports)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
