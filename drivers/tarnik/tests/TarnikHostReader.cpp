/*
 * Runs one history read through the supplied calls, one step at a time. Each step runs inside a
 * guard that turns an exception into a text in the returned list, so one failed step does not keep
 * the closing calls from running.
 */
#include "TarnikHostReader.h"

#include "TGException.h"

namespace {
QString messageOf(const std::exception &e)
{
    if (auto *g = dynamic_cast<const TGException *>(&e))
        return g->message();
    return QString::fromUtf8(e.what());
}
} // namespace

QStringList hostRead(const HistoryCalls &calls, HostStore &store, int reason)
{
    QStringList errors;
    auto attempt = [&](const std::function<void()> &work) {
        try {
            work();
            return true;
        } catch (const std::exception &e) {
            errors << messageOf(e);
            return false;
        }
    };
    // A failed begin is still followed by end, but no history call is made.
    if (!attempt([&] { calls.begin(reason); })) {
        attempt(calls.end);
        return errors;
    }
    int count = 0;
    if (attempt([&] { count = calls.beginHistory(); }) && count != 0) {
        for (;;) {
            QString record;
            bool canContinue = false;
            bool last = false;
            // canContinue is false again for each record, so a failure that leaves it unset ends
            // the loop instead of repeating for ever.
            if (!attempt([&] { last = calls.receive(record, canContinue); })) {
                if (!canContinue)
                    break;
                continue;
            }
            if (!store.records.insert(record).second)
                ++store.duplicates;
            if (last)
                break;
        }
    }
    if (calls.messages)
        attempt([&] { store.messages << calls.messages(); });
    attempt(calls.endHistory);
    attempt(calls.end);
    return errors;
}
