// The two reads every terminal task begins with: the terminal's log messages
// into the event log, then its attendance history into the database.

#include "FailureText.h"
#include "GTranslate.h"
#include "TAgentStatusNotificator.h"
#include "TOffLineTerminal.h"
#include "TThreadedDBLogWriter.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Waits for a writer's queue to drain, showing what is left; ends when the
// queue is empty or the writer has ended.
template <class Writer>
void waitForWriter(Writer &writer, TAgentStatusNotificator &reporter, const QString &message)
{
    int waiting = writer.WaitForDrain(0);
    if (waiting == 0 || writer.Finished())
        return;
    reporter.SetProgressMessage(message);
    reporter.SetProgressCurr(0);
    reporter.SetProgressMax(waiting);
    const int total = waiting;
    while (waiting > 0 && !writer.Finished()) {
        waiting = writer.WaitForDrain(100);
        reporter.SetProgressCurr(total - waiting);
    }
}

// What the reception could not store (a failure), and the punches of unknown
// cards it kept (stored as they should be: notices of what to do, not a failure).
void reportReception(const THistoryReception &reception, TAgentStatusNotificator &reporter)
{
    if (!reception.errors().isEmpty()) {
        reporter.SetAgentResult(TAgentStatusNotificator::arError);
        reporter.AddLogLine(gtr("Chyby při vkládání záznamů historie do databáze:"));
        reporter.AddLogLine(QString(81, u'-'));
        reporter.AddLogLines(reception.errors());
    }
    if (!reception.notices().isEmpty()) {
        reporter.AddLogLine(QStringLiteral("Záznamy karet, které v čase operace nebyly nikomu přiřazeny:"));
        reporter.AddLogLine(QString(81, u'-'));
        reporter.AddLogLines(reception.notices());
    }
}

} // namespace

bool TOffLineTerminal::ReadLOGMessages(bool beforeUpload, TAgentStatusNotificator &reporter)
{
    bool communicating = false;
    bool windowOpen = false;
    try {
        if (!m_driver->LOGMessagesSupported(m_handle))
            return true;
        reporter.SetProgressCurr(0);
        reporter.SetProgressMessage(step("Zjišťování počtu LOG hlášení..."));
        reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, false,
                                   gtr("Načítání LOG hlášení z terminálu:"));
        windowOpen = true;
        m_driver->beginCommunication(m_handle, beforeUpload ? 5 : 1, m_connectionString);
        communicating = true;
        bool threaded = false;
        const int count = m_driver->beginLOGMessagesReceiving(m_handle, threaded);
        QStringList writerErrors;
        if (count != 0) {
            reporter.SetProgressMax(count);
            reporter.SetProgressMessage(step("Nastartování zapisovače LOG hlášení..."));
            TThreadedDBLogWriter writer(threaded, m_connection, m_applicationID, m_userName);
            reporter.SetProgressMessage(step("Načítání LOG hlášení z terminálů..."));
            for (bool last = false; !last;) {
                TLogMessage message;
                last = m_driver->receiveLOGMessage(m_handle, message);
                writer.AddMessage(message.description, message.category, message.comment);
                reporter.StepProgress(1);
            }
            writer.Terminate();
            if (writer.threaded())
                waitForWriter(writer, reporter, step("Vkládání hlášení terminálu do LOG tabulky v databázi..."));
            writer.stopThread();
            if (!writer.AllWritten())
                writerErrors = writer.errorLines();
        }
        reporter.SetProgressMessage(step("Ukončení komunikace..."));
        // Messages that were not stored stay in the terminal for the next read.
        if (writerErrors.isEmpty())
            m_driver->endLOGMessagesReceiving(m_handle);
        communicating = false;
        m_driver->endCommunication(m_handle);
        reporter.EndStatusWindow();
        if (!writerErrors.isEmpty())
            throw TOffLineTerminalException(gtr("Chyby při vkládání hlášení terminálu do LOG tabulky v databázi:")
                                            + u'\r' + writerErrors.join(u'\r'));
        return true;
    } catch (const std::exception &e) {
        return failStep(reporter, e, "Chyba při načítání LOG hlášení z terminálu: %s", communicating, windowOpen,
                        std::nullopt);
    }
}

bool TOffLineTerminal::receiveRecords(THistoryReception &reception, int &recordCounter,
                                      TAgentStatusNotificator &reporter)
{
    // The loop that talks to the terminal runs in the driver's thread where it
    // can: each record is in the spool before the next is asked for, and the
    // caller's thread takes the records over in batches, stores them and keeps
    // the window painted meanwhile. A hand-over for each record would wake
    // both threads twice for every record.
    struct THandOver {
        std::mutex lock;
        std::vector<TPendingRecord> toStore;
        int asked = 0;
        QStringList failures; // of records the driver failed and went past
        std::atomic<bool> stop = false; // storing failed
    } handOver;
    std::vector<TPendingRecord> storing;
    // In the caller's thread: what the loop handed over is stored and shown.
    const auto takeOver = [&] {
        int asked = 0;
        QStringList failures;
        {
            std::lock_guard lock(handOver.lock);
            storing.swap(handOver.toStore);
            asked = std::exchange(handOver.asked, 0);
            failures.swap(handOver.failures);
        }
        for (const TPendingRecord &record : storing)
            reception.store(record);
        storing.clear();
        if (!failures.isEmpty()) {
            reporter.SetAgentResult(TAgentStatusNotificator::arError);
            reporter.AddLogLines(failures);
        }
        recordCounter += asked;
        if (asked > 0)
            reporter.StepProgress(asked);
        else
            reporter.KeepAnswering();
    };
    const auto handOverRecord = [&](const TPendingRecord &record) {
        std::lock_guard lock(handOver.lock);
        handOver.toStore.push_back(record);
    };
    bool inCallersThread = false;
    bool received = true;
    bool stopped = false;
    const auto loop = [&] {
        bool canContinue = false;
        for (bool last = false; !last;) {
            // The reporter answers from any thread.
            if (reporter.StopRequested() || handOver.stop.load()) {
                // Asked to end (the unattended reader stops): no further
                // record is asked for; those taken are stored, and the read
                // is not confirmed.
                stopped = true;
                return;
            }
            {
                std::lock_guard lock(handOver.lock);
                ++handOver.asked;
            }
            try {
                THistoryRecord record;
                last = m_driver->receiveOfHistoryRecord(m_handle, record, canContinue);
                reception.take(record, handOverRecord);
            } catch (const EHistorySpoolError &) {
                // The record is not held: the terminal must not be asked for another.
                throw;
            } catch (const std::exception &e) {
                received = false;
                if (!canContinue)
                    throw;
                std::lock_guard lock(handOver.lock);
                handOver.failures << QString() << failureText(e);
            }
            if (inCallersThread)
                takeOver();
        }
    };
    // A failure while the loop runs aside ends the loop first, then is told.
    std::exception_ptr brokenMeanwhile;
    const auto whileLooping = [&] {
        try {
            takeOver();
        } catch (...) {
            if (!brokenMeanwhile)
                brokenMeanwhile = std::current_exception();
            handOver.stop.store(true);
        }
    };
    std::exception_ptr broken;
    try {
        if (!m_driver->runLoopAside(loop, whileLooping)) {
            inCallersThread = true;
            loop();
        }
    } catch (...) {
        broken = std::current_exception();
    }
    // What the loop took last goes to the writer before a failure is told.
    takeOver();
    if (brokenMeanwhile)
        std::rethrow_exception(brokenMeanwhile);
    if (broken)
        std::rethrow_exception(broken);
    if (stopped) {
        reporter.SetAgentResult(TAgentStatusNotificator::arAborted);
        return false;
    }
    return received;
}

bool TOffLineTerminal::ReadHistory(bool beforeUpload, const TOperationIDMappingList &operations, int &recordCounter,
                                   TAgentStatusNotificator &reporter)
{
    bool communicating = false;
    bool windowOpen = false;
    try {
        bool stored = true;
        if (m_driver->historyReceivingSupported(m_handle)) {
            reporter.SetProgressCurr(0);
            reporter.SetProgressMessage(step("Otevírání LOG souboru..."));
            reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, false,
                                       withID("Načítání dat z terminálu: %s"));
            windowOpen = true;
            THistoryReception reception(m_connection, *m_settings, m_terminals, operations, m_defaultOperation);
            // What earlier reads left goes into the database before the terminal is asked for anything.
            if (reception.leftOverCount() > 0) {
                reporter.SetProgressMessage(step("Ukládání záznamů historie z předchozího načtení..."));
                reception.replayLeftOver();
            }
            reporter.SetProgressMessage(step("Zjišťování počtu záznamů historie operací..."));
            m_driver->beginCommunication(m_handle, beforeUpload ? 5 : 1, m_connectionString);
            communicating = true;
            bool threaded = false;
            const int count = m_driver->beginHistoryReceiving(m_handle, threaded);
            std::exception_ptr broken;
            if (count != 0) {
                reporter.SetProgressMessage(step("Start zapisovače historie operací..."));
                reception.start(threaded, m_batchHook);
                reporter.SetProgressMessage(step("Načítání záznamů z terminálů..."));
                reporter.SetProgressMax(count);
                try {
                    stored = receiveRecords(reception, recordCounter, reporter);
                } catch (...) {
                    // What was taken is still stored before the failure is reported.
                    stored = false;
                    broken = std::current_exception();
                }
            }
            const THistoryReception::TOutcome outcome = reception.finish([&](TThreadedHistoryWriter &writer) {
                waitForWriter(writer, reporter, step("Vkládání záznamů historie do databáze..."));
            });
            reportReception(reception, reporter);
            if (broken)
                std::rethrow_exception(broken);
            stored = stored && outcome.allCommitted;
            reporter.SetProgressMessage(step("Ukončení komunikace..."));
            // The terminal may forget the records once they are confirmed: only
            // when every record of the read is committed.
            if (stored) {
                try {
                    m_driver->endHistoryReceiving(m_handle);
                    reception.confirmed();
                } catch (...) {
                    // The confirmation's failure is the one told, not that of
                    // ending a communication it may have left unusable.
                    communicating = false;
                    try {
                        m_driver->endCommunication(m_handle);
                    } catch (const std::exception &) {
                    }
                    throw;
                }
            }
            communicating = false;
            m_driver->endCommunication(m_handle);
            windowOpen = false;
            reporter.EndStatusWindow();
        }
        UpdateTerminalState(m_settings->ID, false, !stored);
        return stored;
    } catch (const std::exception &e) {
        return failStep(reporter, e, "Chyba při načítání historie operací z terminálu: %s", communicating,
                        windowOpen, false);
    }
}
