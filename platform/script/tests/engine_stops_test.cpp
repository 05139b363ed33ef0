// One rule of stopping: a Storno ends a script within a second whatever it is
// doing (a host routine's long work, finally parts nested however deep; its
// own statements: script_database_bindings_test), and no host routine takes
// the program past the script's memory limit by more than a small margin.
#include "ScriptTestUtil.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <future>
#include <malloc.h>
#include <thread>

using scripttest::OutputUnit;

namespace {

struct TStopped {
    QString result;
    qint64 msAfterStop = -1;
};

// Runs the source; once it calls Started, another thread waits a moment and
// asks for the stop. The outcome and how long the run went on after the request.
TStopped runStoppedOnceStarted(const QString &source, const std::function<void(TScriptEngine &)> &prepare = {})
{
    OutputUnit out;
    std::promise<void> started;
    bool once = false;
    out.addFunction(u"procedure Started"_qs, [&](TScriptCall &) {
        if (!std::exchange(once, true))
            started.set_value();
        return TScriptValue();
    });
    TScriptEngine engine(&out);
    if (prepare)
        prepare(engine);
    QElapsedTimer clock;
    std::atomic<qint64> stopAt{-1};
    std::thread stopper([&] {
        if (started.get_future().wait_for(std::chrono::seconds(120)) != std::future_status::ready)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        stopAt = clock.elapsed();
        engine.requestStop();
    });
    clock.start();
    TStopped stopped;
    stopped.result = scripttest::runOn(engine, out, source);
    const qint64 ended = clock.elapsed();
    stopper.join();
    if (stopAt >= 0)
        stopped.msAfterStop = ended - stopAt;
    return stopped;
}

// The heap in use, as the allocator counts it.
qint64 heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

// The run ends within a second of the stop; the check allows for a machine
// three times as busy (the routines alone work for several seconds more).
constexpr qint64 kStopMarginMs = 3000;

// A list of a million lines in random order, made by the script.
const QString kMillionLines = u"sl := TStringList.Create; for i := 1 to 1000000 do "
                              u"sl.Add(IntToStr(Random(100000000)) + 'abc'); "_qs;

} // namespace

TEST(Stops, StornoEndsAHostRoutineInItsWork)
{
    // Each routine, alone, works for seconds; the stop comes while it works.
    struct Case {
        const char *what;
        QString body;
    } cases[] = {
        {"sort", kMillionLines + u"Started; sl.Sort;"_qs},
        {"sorted", kMillionLines + u"Started; sl.Sorted := True;"_qs},
        {"adding to a sorted list",
         u"sl := TStringList.Create; other := TStringList.Create; for i := 1 to 300000 do "
         u"other.Add(IntToStr(Random(100000000))); sl.Sorted := True; sl.Duplicates := dupAccept; Started; "
         u"sl.AddStrings(other);"_qs},
        {"text set into a sorted list",
         kMillionLines + u"s := sl.Text; sl.Clear; sl.Sorted := True; Started; sl.Text := s;"_qs},
        {"StringReplace",
         u"s := StringOfChar('a', 40000000); Started; s := StringReplace(s, 'a', 'b', [rfReplaceAll]);"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const TStopped stopped = runStoppedOnceStarted(
            u"var sl, other: TStringList; i: Integer; s: String; begin "_qs + c.body + u" WriteLn('finished'); end."_qs);
        EXPECT_EQ(stopped.result.section(u'@', 0, 0), u"runtime EScriptTerminated: Script stopped "_qs);
        ASSERT_GE(stopped.msAfterStop, 0);
        EXPECT_LT(stopped.msAfterStop, kStopMarginMs);
    }
}

TEST(Stops, FinallyPartsShareOneAllowanceHoweverDeeplyNested)
{
    // Every level's finally sorts the million lines (seconds each): the stop
    // lets them run a moment in all, never a moment each.
    for (int levels : {1, 5, 200}) {
        SCOPED_TRACE(levels);
        QString body = u"Started; while True do ;"_qs;
        for (int i = 0; i < levels; ++i)
            body = u"try "_qs + body + u" finally sl.Sort; s := sl.Text; end;"_qs;
        const TStopped stopped = runStoppedOnceStarted(
            u"var sl: TStringList; i: Integer; s: String; begin "_qs + kMillionLines + body + u" end."_qs);
        EXPECT_EQ(stopped.result.section(u'@', 0, 0), u"runtime EScriptTerminated: Script stopped "_qs);
        ASSERT_GE(stopped.msAfterStop, 0);
        EXPECT_LT(stopped.msAfterStop, kStopMarginMs);
    }
}

TEST(Stops, NoHostRoutineTakesTheProgramPastTheLimit)
{
    // What each would make is several times the limit: it is refused before
    // it is taken, and the heap never holds much more than the limit.
    constexpr qint64 kLimit = qint64(256) << 20;
    struct Case {
        const char *what;
        QString body;
    } cases[] = {
        {"lines of a text", u"sl.Text := StringOfChar(#10, 50000000);"_qs},
        {"the text of shared long lines", u"s := StringOfChar('x', 1000000); for i := 1 to 400 do sl.Add(s); "
                                          u"s := sl.Text;"_qs},
        {"the delimited text of shared long lines",
         u"s := StringOfChar('\"', 1000000); for i := 1 to 150 do sl.Add(s); s := sl.CommaText;"_qs},
        {"items of a delimited text", u"sl.CommaText := DupeString('a,', 40000000);"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        malloc_trim(0);
        const qint64 base = heapInUse();
        std::atomic<bool> done{false};
        std::atomic<qint64> peak{0};
        std::thread sampler([&] {
            while (!done) {
                peak = std::max(peak.load(), heapInUse() - base);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const QString result = scripttest::run(
            u"var sl: TStringList; i: Integer; s: String; begin sl := TStringList.Create; try "_qs + c.body +
                u" WriteLn('made'); except on E: EOutOfMemory do WriteLn(E.ClassName); end; sl.Free; end."_qs,
            [](TScriptEngine &e) { e.setMemoryLimit(kLimit); });
        done = true;
        sampler.join();
        EXPECT_EQ(result, u"EOutOfMemory"_qs);
        // The measurements come an eighth of the limit apart.
        EXPECT_LE(peak.load(), kLimit + kLimit / 4);
        std::cout << "[ peak ] " << c.what << ": " << (peak.load() >> 20) << " MiB of a " << (kLimit >> 20)
                  << " MiB limit\n";
    }
}
