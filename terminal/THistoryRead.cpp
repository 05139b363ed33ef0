#include "THistoryRead.h"

#include "FailureText.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalLease.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

using TStep = THistoryReadHooks::TStep;

// Failures of records the driver went past that are told one by one; the
// rest of a read are counted.
constexpr int kMostFailuresTold = 100;

// The driver's records into the reception until the last.
class TRecordLoop {
public:
    TRecordLoop(TTerminalDriverInterface &driver, int handle, THistoryReception &reception, THistoryReadHooks &hooks,
                int announced)
        : m_driver(driver), m_handle(handle), m_reception(reception), m_hooks(hooks), m_announced(announced),
          m_mostRequests(mostRecordRequests(announced))
    {
    }

    // Answers whether every record came whole; stopped() tells a stop asked for.
    bool run();
    bool stopped() const { return m_stopped; }
    int requests() const { return m_requests; }

private:
    // A record the driver failed, and its message.
    struct TFailure {
        QString text;
        THistoryRecord record;
    };
    void loop();
    void breakWith(const QString &text, const THistoryRecord &record, std::exception_ptr failure);
    // After a request for a record: what the terminal did with the
    // acknowledgement of the one taken before, as the driver heard it.
    void noteKept();
    // In the caller's thread: what the loop handed over is stored and told.
    void takeOver();

    TTerminalDriverInterface &m_driver;
    const int m_handle;
    THistoryReception &m_reception;
    THistoryReadHooks &m_hooks;
    const int m_announced;
    const int m_mostRequests;
    int m_requests = 0;
    // Failures past the most told one by one, counted only.
    int m_failuresTold = 0;
    int m_failuresUntold = 0;
    // Handed over from the loop to the caller's thread.
    std::mutex m_lock;
    std::vector<TPendingRecord> m_toStore;
    std::vector<TFailure> m_failures; // of records the driver went past
    int m_asked = 0;
    std::vector<TPendingRecord> m_storing;
    bool m_inCallersThread = false;
    // The last call delivered a record that was taken: the one the driver
    // acknowledges with the next.
    bool m_previousTaken = false;
    std::atomic<bool> m_storingFailed = false;
    bool m_stopped = false;
    bool m_whole = true;
    // The failure the driver could not go past, and its record.
    std::exception_ptr m_broken;
    std::optional<TFailure> m_brokenRecord;
};

void TRecordLoop::takeOver()
{
    int asked = 0;
    std::vector<TFailure> failures;
    {
        std::lock_guard lock(m_lock);
        m_storing.swap(m_toStore);
        asked = std::exchange(m_asked, 0);
        failures.swap(m_failures);
    }
    for (const TPendingRecord &record : m_storing)
        m_reception.store(record);
    m_storing.clear();
    for (const TFailure &failure : failures)
        m_hooks.recordFailed(failure.text, failure.record, true);
    m_hooks.asked(asked);
}

// Ends the loop with a failure the driver cannot go past.
void TRecordLoop::breakWith(const QString &text, const THistoryRecord &record, std::exception_ptr failure)
{
    m_whole = false;
    m_broken = std::move(failure);
    m_brokenRecord = TFailure{text, record};
}

void TRecordLoop::loop()
{
    const bool meeting = m_hooks.meetsRecords();
    const auto handOver = [this](const TPendingRecord &record) {
        std::lock_guard lock(m_lock);
        m_toStore.push_back(record);
    };
    for (bool last = false; !last;) {
        // Another copy may have taken the terminal over: not a record more.
        if (m_reception.leaseLost())
            throw ETerminalLeaseLost(m_reception.leaseLostText());
        if (m_hooks.stopRequested() || m_storingFailed.load()) {
            // Asked to end (a Storno, the unattended reader stops), or the
            // records could not be stored: no further record is asked for;
            // those taken are stored, and the read is not confirmed.
            m_stopped = !m_storingFailed.load();
            m_whole = false;
            return;
        }
        // A driver that never says "last" (it lost count, or fails every
        // request and says it may go on) is not asked without end.
        if (m_requests >= m_mostRequests) {
            const ETooManyRecordRequests failure(
                QStringLiteral("Terminál ohlásil záznamů: %1, ale ani po %2 vyžádaných záznamech neoznámil poslední. "
                               "Načítání bylo ukončeno.")
                    .arg(std::max(m_announced, 0))
                    .arg(m_requests));
            breakWith(failure.message(), {}, std::make_exception_ptr(failure));
            return;
        }
        ++m_requests;
        {
            std::lock_guard lock(m_lock);
            ++m_asked;
        }
        // A terminal may let the record taken last go once the next is asked
        // for. Every request before this one was answered.
        m_reception.askingPast(m_requests - 1);
        THistoryRecord record;
        bool received = false;
        // Each call answers for itself: a failed call that does not say the
        // read may go on ends it, whatever the call before said.
        bool canContinue = false;
        try {
            last = m_driver.receiveOfHistoryRecord(m_handle, record, canContinue);
            received = true;
        } catch (const std::exception &e) {
            noteKept();
            m_whole = false;
            if (!canContinue) {
                breakWith(failureText(e), record, std::current_exception());
                return;
            }
            if (m_failuresTold < kMostFailuresTold) {
                ++m_failuresTold;
                std::lock_guard lock(m_lock);
                m_failures.push_back({failureText(e), record});
            } else {
                ++m_failuresUntold;
            }
        }
        if (received) {
            noteKept();
            // Another copy took the terminal over while the driver answered
            // (this one was stopped past its lease): the record stays in the
            // terminal for it, neither spooled nor stored here, nor is the
            // driver asked past it.
            if (m_reception.leaseLost())
                throw ETerminalLeaseLost(m_reception.leaseLostText());
            if (meeting)
                m_hooks.meet(record);
            // A failure of the spool: the record is not held, the terminal
            // must not be asked for another.
            m_reception.take(record, handOver);
            m_previousTaken = true;
        }
        if (m_inCallersThread)
            takeOver();
    }
}

void TRecordLoop::noteKept()
{
    // After a failed call the driver's record before is not the one taken last.
    if (!std::exchange(m_previousTaken, false))
        return;
    bool kept = false;
    try {
        kept = m_driver.historyRecordKept(m_handle);
    } catch (const std::exception &) {
        // Not heard: the record may have left the terminal, as the spool says.
    }
    if (kept)
        m_reception.keptWhenAskedPast();
}

bool TRecordLoop::run()
{
    // A failure while the loop runs aside ends the loop first, then is told.
    std::exception_ptr brokenMeanwhile;
    const auto whileLooping = [&] {
        try {
            takeOver();
        } catch (...) {
            if (!brokenMeanwhile)
                brokenMeanwhile = std::current_exception();
            m_storingFailed.store(true);
        }
    };
    std::exception_ptr broken;
    try {
        if (m_hooks.meetsRecords() || !m_driver.runLoopAside([this] { loop(); }, whileLooping)) {
            m_inCallersThread = true;
            loop();
        }
    } catch (...) {
        broken = std::current_exception();
    }
    // What the loop took last goes to the writer before a failure is told.
    takeOver();
    if (m_failuresUntold > 0)
        m_hooks.failuresUntold(m_failuresUntold);
    if (brokenMeanwhile)
        std::rethrow_exception(brokenMeanwhile);
    if (broken)
        std::rethrow_exception(broken);
    if (m_broken && !m_hooks.recordFailed(m_brokenRecord->text, m_brokenRecord->record, false))
        std::rethrow_exception(m_broken);
    return m_whole;
}

// What a driver that told no log messages before the read tells after it (an
// Orvel record delivered as a possible repeat, a Tarnik record kept aside
// because it cannot be decoded): the messages the read made, to the hooks,
// and taken from the driver once the hooks have them. A failure to read or
// keep them costs only them, and is told; false then.
bool tellMessagesOfTheRead(TTerminalDriverInterface &driver, int handle, bool toldBefore, THistoryReadHooks &hooks)
{
    if (toldBefore)
        return true;
    try {
        if (!driver.LOGMessagesSupported(handle))
            return true;
        std::vector<TLogMessage> messages;
        bool threaded = false;
        if (driver.beginLOGMessagesReceiving(handle, threaded) > 0) {
            for (bool last = false; !last;) {
                TLogMessage message;
                last = driver.receiveLOGMessage(handle, message);
                messages.push_back(std::move(message));
            }
        }
        if (!messages.empty())
            hooks.messagesOfTheRead(messages);
        driver.endLOGMessagesReceiving(handle);
        return true;
    } catch (const std::exception &e) {
        hooks.messagesLost(failureText(e));
        return false;
    }
}

} // namespace

int mostRecordRequests(int announced)
{
    const qint64 count = std::max(announced, 0);
    return int(std::min<qint64>(count + count / 10 + 100, std::numeric_limits<int>::max()));
}

THistoryReadOutcome readHistory(TTerminalDriverInterface &driver, int handle, int reason,
                                const QString &connectionString, THistoryReception &reception,
                                THistoryReadHooks &hooks, TThreadedHistoryWriter::TBatchHook batchHook)
{
    THistoryReadOutcome outcome;
    // What the terminal delivers again of a read never confirmed to it.
    reception.setRedelivery(driver.historyRedelivery(handle));
    // What earlier reads left goes into the database before the terminal is asked for anything.
    if (reception.leftOverCount() > 0)
        hooks.step(TStep::LeftOver);
    reception.replayLeftOver();
    hooks.step(TStep::Counting);
    // A driver may tell of a record it delivered in doubt among its log messages.
    const bool toldBefore = driver.LOGMessagesSupported(handle);
    driver.beginCommunication(handle, reason, connectionString);
    bool whole = true;
    // The requests of records the driver answered, all of them once the loop ended well.
    int answered = 0;
    try {
        bool threaded = false;
        outcome.announced = driver.beginHistoryReceiving(handle, threaded);
        std::exception_ptr broken;
        if (outcome.announced != 0) {
            hooks.step(TStep::Writer);
            // A hook that meets the records writes between them, in this thread.
            reception.start(threaded && !hooks.meetsRecords(), std::move(batchHook), outcome.announced);
            hooks.step(TStep::Receiving);
            hooks.announced(outcome.announced);
            TRecordLoop records(driver, handle, reception, hooks, outcome.announced);
            try {
                whole = records.run();
                outcome.stopped = records.stopped();
                answered = records.requests();
            } catch (...) {
                // What was taken is still stored before the failure is told.
                whole = false;
                broken = std::current_exception();
            }
        } else {
            reception.noneDelivered();
        }
        const THistoryReception::TOutcome stored =
            reception.finish([&hooks](TThreadedHistoryWriter &writer) { hooks.draining(writer); });
        hooks.stored(reception);
        // Records stored although the terminal may have delivered them again.
        if (!reception.possibleRepeats().empty())
            hooks.messagesOfTheRead(reception.possibleRepeats());
        if (broken) {
            // Not confirmed: what stays in a terminal that lets records go.
            if (!reception.leaseLost())
                reception.endsKeepingTheLast();
            tellMessagesOfTheRead(driver, handle, toldBefore, hooks);
            std::rethrow_exception(broken);
        }
        hooks.step(TStep::Ending);
        // The terminal may forget the records once they are confirmed: only
        // when every record of the read is committed.
        // What the driver kept aside is in the event log before the terminal
        // may forget it.
        if (whole && stored.allCommitted && tellMessagesOfTheRead(driver, handle, toldBefore, hooks)) {
            // Only while this copy still holds the terminal.
            reception.checkLease();
            reception.askingPast(answered);
            try {
                driver.endHistoryReceiving(handle);
            } catch (...) {
                // Whether the terminal took it is not known: what the count
                // said, for whichever reader comes next.
                if (!reception.leaseLost())
                    reception.endsKeepingTheLast();
                throw;
            }
            reception.confirmed();
            outcome.confirmed = true;
        } else if (!reception.leaseLost()) {
            // Not confirmed: the record taken last stays in a terminal that
            // lets records go as the next is asked for.
            reception.endsKeepingTheLast();
        }
        tellMessagesOfTheRead(driver, handle, toldBefore, hooks);
    } catch (...) {
        // The failure is the one told, not that of ending a communication it
        // may have left unusable.
        try {
            driver.endCommunication(handle);
        } catch (const std::exception &) {
        }
        throw;
    }
    try {
        driver.endCommunication(handle);
    } catch (const std::exception &) {
        // A read that broke off has told its failure (the caller took it):
        // the end of a communication it may have left unusable adds none.
        if (whole)
            throw;
    }
    return outcome;
}
