// What a run holds stays within the memory limit: objects a script frees and
// exceptions it catches are let go as it goes, objects it leaves count against
// the limit, and the memory comes back once the engine lets the objects go.
// (script_memory_bench measures the peaks of the longer runs.)

#include "PeakMemory.h"
#include "ScriptTestUtil.h"

#include <limits>

using scripttest::run;

namespace {

constexpr qint64 kMiB = 1 << 20;

void unlimitedSteps(TScriptEngine &e)
{
    e.setStepLimit(std::numeric_limits<qint64>::max());
}

TEST(Memory, ObjectsFreedAndExceptionsCaughtInLongLoopsAreLetGo)
{
    // Each loop kept some hundred bytes a turn until the run's end: tens of
    // megabytes here, gigabytes in a loop of a few minutes.
    struct Case {
        const char *what;
        QString source, expected;
    } cases[] = {
        {"Create and Free 2,000,000 times",
         u"var L: TStringList; i: Integer; begin for i := 1 to 2000000 do begin L := TStringList.Create; "
         "try L.Add('x'); finally L.Free; end; end; WriteLn('done'); end."_qs,
         u"done"_qs},
        {"conversion errors caught",
         u"var i, n: Integer; begin n := 0; for i := 1 to 300000 do try StrToInt('abc'); "
         "except on E: EConvertError do Inc(n); end; WriteLn(IntToStr(n)); end."_qs,
         u"300000"_qs},
        {"exceptions of the script's own, raised and caught by a plain except",
         u"var i: Integer; begin for i := 1 to 300000 do try raise Exception.Create('no'); except end; "
         "WriteLn('done'); end."_qs,
         u"done"_qs},
    };
    for (const Case &c : cases) {
        PeakMemory peak;
        EXPECT_EQ(run(c.source, unlimitedSteps), c.expected) << c.what;
        ASSERT_GE(peak.growth(), 0) << "the kernel does not reset the peak";
        EXPECT_LT(peak.growth(), 16 * kMiB) << c.what;
    }
}

TEST(Memory, ObjectsLeftCountAgainstTheLimitAndGoBackWithTheEngine)
{
    scripttest::OutputUnit out;
    TScriptEngine engine(&out);
    unlimitedSteps(engine);
    ASSERT_EQ(engine.memoryLimit(), 256 * kMiB);
    PeakMemory peak;
    const QString outcome = scripttest::runOn(
        engine, out,
        u"var L: TStringList; i: Integer; begin for i := 1 to 3000000 do L := TStringList.Create; "
        "WriteLn('never'); end."_qs);
    EXPECT_TRUE(outcome.startsWith(u"runtime EOutOfMemory: Out of memory")) << outcome.toStdString();
    ASSERT_GE(peak.growth(), 0) << "the kernel does not reset the peak";
    EXPECT_LT(peak.growth(), 256 * kMiB + 32 * kMiB);
    // The host's end of the run gives the objects and their memory back.
    const qint64 held = PeakMemory::resident();
    engine.freeScriptObjects();
    EXPECT_LT(PeakMemory::resident(), held - 128 * kMiB);
}

TEST(Memory, WhatHostRoutinesPutIntoAnObjectCountsToo)
{
    // One list that grows through its own method, with texts the script does not make.
    PeakMemory peak;
    EXPECT_EQ(run(u"var L: TStringList; begin L := TStringList.Create; while True do L.Add('x'); end."_qs,
                  [](TScriptEngine &e) {
                      unlimitedSteps(e);
                      e.setMemoryLimit(64 * kMiB);
                  })
                  .left(35),
              u"runtime EOutOfMemory: Out of memory"_qs);
    ASSERT_GE(peak.growth(), 0) << "the kernel does not reset the peak";
    EXPECT_LT(peak.growth(), 96 * kMiB);
}

TEST(Memory, AnExceptionKeptByTheScriptLivesAsLongAsItIsHeld)
{
    // Caught exceptions are freed when nothing refers to them any more, not
    // when their handler ends: one kept in a variable is still whole.
    EXPECT_EQ(run(u"var K: Exception; i: Integer; begin for i := 1 to 3 do try StrToInt('x' + IntToStr(i)); "
                  "except on E: EConvertError do if i = 2 then K := E; end; WriteLn(K.Message); "
                  "K.Free; try WriteLn(K.Message); except on E: Exception do WriteLn(E.ClassName); end; end."_qs),
              u"'x2' is not a valid integer value|EAccessViolation"_qs);
    // Freed objects stay errors to use, whether their handles were let go of or not.
    EXPECT_EQ(run(u"var L, M: TStringList; i: Integer; begin L := TStringList.Create; L.Free; "
                  "for i := 1 to 5000 do begin M := TStringList.Create; M.Free; end; "
                  "try L.Add('x'); except on E: Exception do WriteLn(E.ClassName); end; "
                  "try L.Free; except on E: Exception do WriteLn(E.ClassName); end; end."_qs),
              u"EAccessViolation|EInvalidPointer"_qs);
}

} // namespace
