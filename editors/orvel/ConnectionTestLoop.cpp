/*
 * Repeats a wait, a test and a report until the splash asks to stop, then returns the tallies; a
 * thrown std::exception is what marks a test as failed.
 */
#include "ConnectionTestLoop.h"

#include "TGException.h"

namespace kvorix::editors::orvel {

ConnectionTestCounts runConnectionTests(TAbstractSplash &splash, const std::function<void()> &wait,
                                        const std::function<void()> &test)
{
    ConnectionTestCounts counts;
    auto countsLine = [&] {
        return QStringLiteral("Počet testů / úspěšných / neúspěšných: %1 / %2 / %3")
            .arg(counts.tests)
            .arg(counts.ok)
            .arg(counts.failed);
    };
    for (;;) {
        // Called outside the try, so an exception from the wait ends the whole loop instead of
        // counting as a failed test.
        wait();
        ++counts.tests;
        try {
            test();
            ++counts.ok;
            splash.setTextMessage(countsLine() + QStringLiteral("\r\rTest spojení ok.\rProbíhá další test spojení..."));
        } catch (const std::exception &e) {
            ++counts.failed;
            const auto *g = dynamic_cast<const TGException *>(&e);
            splash.setTextMessage(countsLine() + QStringLiteral("\r\rTest spojení selhal!\r")
                                  + (g ? g->message() : QString::fromLocal8Bit(e.what()))
                                  + QStringLiteral("\r\rProbíhá další test spojení..."));
        }
        // True means stop; it is asked after the report, so at least one test runs.
        if (splash.nextIteration())
            return counts;
    }
}

} // namespace kvorix::editors::orvel
