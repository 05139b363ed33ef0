// The program's script runner gives a script's memory back when the run
// ends: a script that leaves millions of objects behind stops at its memory
// limit with the system's message, and the program's memory comes back down
// afterwards; one that frees what it makes keeps little at any time; one that
// doubles a text stops at the limit too.

#include "PeakMemory.h"
#include "ScriptDbFixture.h"
#include "TScriptManager.h"

namespace {

constexpr qint64 kMiB = 1 << 20;

class ScriptMemoryTest : public ScriptDbTest {};

TEST_P(ScriptMemoryTest, ARunsObjectsCountAgainstItsLimitAndGoWhenItEnds)
{
    putScript(u"K"_qs, u"leaves"_qs,
              u"var L: TStringList; i: Integer; begin for i := 1 to 3000000 do L := TStringList.Create; end."_qs);
    putScript(u"K"_qs, u"frees"_qs,
              u"var L: TStringList; i: Integer; begin for i := 1 to 2000000 do begin L := TStringList.Create; "
              "try L.Add('x'); finally L.Free; end; end; end."_qs);
    TScriptManager manager(conn.get(), kApp, u"novak"_qs);

    PeakMemory peak;
    QString failure;
    try {
        manager.RunScript(u"K"_qs, u"leaves"_qs);
    } catch (const TGException &e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, u"Chyba při provedení skriptu!\rNedostatek paměti"_qs);
    ASSERT_GE(peak.growth(), 0) << "the kernel does not reset the peak";
    EXPECT_LT(peak.growth(), 256 * kMiB + 32 * kMiB);
    EXPECT_GT(peak.growth(), 128 * kMiB) << "the run did not reach its limit";
    // What the script held is given back to the system with the run's end.
    EXPECT_LT(PeakMemory::resident(), peak.base() + 32 * kMiB);

    PeakMemory second;
    manager.RunScript(u"K"_qs, u"frees"_qs);
    EXPECT_LT(second.growth(), 16 * kMiB);

    // A text doubled by a routine stops at the limit as well, before the
    // copy that would pass it is made.
    putScript(u"K"_qs, u"doubles"_qs,
              u"var s: String; begin s := 'x'; while True do s := StringReplace(s, 'x', 'xx', [rfReplaceAll]); end."_qs);
    PeakMemory doubling;
    failure.clear();
    try {
        manager.RunScript(u"K"_qs, u"doubles"_qs);
    } catch (const TGException &e) {
        failure = e.message();
    }
    EXPECT_EQ(failure, u"Chyba při provedení skriptu!\rNedostatek paměti"_qs);
    EXPECT_LT(doubling.growth(), 256 * kMiB + 32 * kMiB);
}

INSTANTIATE_TEST_SUITE_P(Db, ScriptMemoryTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
