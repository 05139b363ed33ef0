// The two reads every terminal task begins with: the terminal's log messages
// into the event log, then its attendance history into the database.

#include "FailureText.h"
#include "GTranslate.h"
#include "TAgentStatusNotificator.h"
#include "THistoryRead.h"
#include "TOffLineTerminal.h"
#include "TThreadedDBLogWriter.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"


namespace {

// Waits for a writer's queue to drain, showing what is left; ends when the
// queue is empty or the writer has ended.
template <class Writer>
void waitForWriter(Writer &writer, TAgentStatusNotificator &reporter, const QString &message)
{
    // The first call, with 0, takes the backlog as it stands. It becomes the fixed maximum of the
    // bar, and progress is that maximum minus what is still queued: with 40 waiting at the start
    // and 15 left, the bar stands at 25.
    int waiting = writer.WaitForDrain(0);
    // With nothing to wait for, the caller's message and progress bar stay as they are.
    if (waiting == 0 || writer.Finished())
        return;
    reporter.SetProgressMessage(message);
    reporter.SetProgressCurr(0);
    reporter.SetProgressMax(waiting);
    const int total = waiting;
    // Both conditions are needed: a writer that ended with records still in its queue would never
    // bring the count down to 0, and the loop would not end.
    while (waiting > 0 && !writer.Finished()) {
        waiting = writer.WaitForDrain(100);
        reporter.SetProgressCurr(total - waiting);
    }
}

// What the reception could not store (a failure), and the punches of unknown
// cards and the records no terminal can mean that it kept (stored as they
// should be: notices of what to do, not a failure).
void reportReception(const THistoryReception &reception, TAgentStatusNotificator &reporter)
{
    // Only this branch turns the task's result into an error. The outside-attendance line and the
    // notices below add log lines and leave the result alone.
    if (!reception.errors().isEmpty()) {
        reporter.SetAgentResult(TAgentStatusNotificator::arError);
        reporter.AddFailureLines(QStringList{gtr("Chyby při vkládání záznamů historie do databáze:"), QString(81, u'-')}
                                 + reception.errors());
    }
    if (const QString outside = outsideAttendanceLine(reception.outsideAttendance());
        !outside.isEmpty())
        reporter.AddLogLine(outside);
    if (!reception.notices().isEmpty()) {
        reporter.AddLogLine(QStringLiteral("Záznamy uložené mimo docházku (u každého je, co s ním udělat):"));
        reporter.AddLogLine(QString(81, u'-'));
        reporter.AddLogLines(reception.notices());
    }
}

} // namespace

void TOffLineTerminal::logMessages(const std::vector<TLogMessage> &messages)
{
    // Asked for without a thread (false), unlike the writer in ReadLOGMessages, where the driver
    // has a say in it.
    TThreadedDBLogWriter writer(false, m_connection, m_applicationID, m_userName);
    for (const TLogMessage &message : messages)
        writer.AddMessage(message.description, message.category, message.comment);
}

// Answers true also when the driver has no log messages or the terminal reports none. The messages
// go through the writer one by one, and the terminal is told that they were received only after
// the writer has shown that all of them are stored.
bool TOffLineTerminal::ReadLOGMessages(bool beforeUpload, TAgentStatusNotificator &reporter)
{
    // The two flags tell the catch block how far the read got, so that failStep ends only a
    // communication that was begun and closes only a window that was opened.
    bool communicating = false;
    bool windowOpen = false;
    try {
        if (!m_driver->LOGMessagesSupported(m_handle))
            return true;
        reporter.SetProgressCurr(0);
        reporter.SetProgressMessage(step("Zjišťování počtu LOG hlášení..."));
        reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, true,
                                   gtr("Načítání LOG hlášení z terminálu:"));
        windowOpen = true;
        // The first number depends on whether an upload follows in the same task; ReadHistory
        // passes the same pair on to readHistory.
        m_driver->beginCommunication(m_handle, beforeUpload ? 5 : 1, m_connectionString);
        communicating = true;
        // Handed to the driver with the call below; what it holds afterwards decides whether the
        // writer may queue the messages.
        bool threaded = false;
        const int count = m_driver->beginLOGMessagesReceiving(m_handle, threaded);
        QStringList writerErrors;
        // A count of 0 must skip the whole block, because the loop below asks for a message before
        // it can learn that there are no more.
        if (count != 0) {
            reporter.SetProgressMax(count);
            reporter.SetProgressMessage(step("Nastartování zapisovače LOG hlášení..."));
            TThreadedDBLogWriter writer(threaded, m_connection, m_applicationID, m_userName);
            reporter.SetProgressMessage(step("Načítání LOG hlášení z terminálů..."));
            // The driver's answer ends the loop, not the count, which only sizes the progress bar.
            // The message that arrives together with "last" is a real one and is stored like the
            // others.
            for (bool last = false; !last;) {
                TLogMessage message;
                last = m_driver->receiveLOGMessage(m_handle, message);
                writer.AddMessage(message.description, message.category, message.comment);
                reporter.StepProgress(1);
            }
            // The order matters: the writer is told that nothing more comes, its queue is waited
            // for with the window kept up to date, the thread is stopped, and only then is it
            // asked whether everything was written. Asked earlier, it could answer while messages
            // are still queued.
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
        // Lowered before the call, so that a failure of endCommunication itself does not make
        // failStep end the communication a second time.
        communicating = false;
        m_driver->endCommunication(m_handle);
        reporter.EndStatusWindow();
        if (!writerErrors.isEmpty())
            throw TOffLineTerminalException(gtr("Chyby při vkládání hlášení terminálu do LOG tabulky v databázi:")
                                            + u'\r' + writerErrors.join(u'\r'));
        return true;
    } catch (const std::exception &e) {
        // With nullopt the failure is reported but not counted in the terminal's status row,
        // unlike a failed history read.
        return failStep(reporter, e, "Chyba při načítání LOG hlášení z terminálu: %s", communicating, windowOpen,
                        std::nullopt);
    }
}

// The exchange with the terminal is left to readHistory. This method supplies the reception that
// stores the records and the hooks that turn the progress of the read into window messages,
// counters and the task's result, and then records in the status row whether the read was
// confirmed.
bool TOffLineTerminal::ReadHistory(bool beforeUpload, const TOperationIDMappingList &operations, int &recordCounter,
                                   TAgentStatusNotificator &reporter)
{
    // The task's progress window and result around the read.
    class TTaskHooks final : public THistoryReadHooks {
    public:
        // Holds references only, so the object must not outlive the call of readHistory. The
        // counter is the caller's recordCounter.
        TTaskHooks(TOffLineTerminal &terminal, TAgentStatusNotificator &reporter, int &counter)
            : m_terminal(terminal), m_reporter(reporter), m_counter(counter)
        {
        }
        // The inner step() calls are the terminal's private text helper, not this callback. A
        // class local to a member function has that function's access to private members.
        void step(TStep step) override
        {
            switch (step) {
            case TStep::LeftOver:
                m_reporter.SetProgressMessage(m_terminal.step("Ukládání záznamů historie z předchozího načtení..."));
                break;
            case TStep::Counting:
                m_reporter.SetProgressMessage(m_terminal.step("Zjišťování počtu záznamů historie operací..."));
                break;
            case TStep::Writer:
                m_reporter.SetProgressMessage(m_terminal.step("Start zapisovače historie operací..."));
                break;
            case TStep::Receiving:
                m_reporter.SetProgressMessage(m_terminal.step("Načítání záznamů z terminálů..."));
                break;
            case TStep::Ending: m_reporter.SetProgressMessage(m_terminal.step("Ukončení komunikace...")); break;
            }
        }
        void announced(int count) override { m_reporter.SetProgressMax(count); }
        // The bar moves by the number of records received. A request that brought none leaves it
        // in place, but the reporter still gets its turn.
        void asked(int count) override
        {
            if (count > 0)
                m_reporter.StepProgress(count);
            else
                m_reporter.KeepAnswering();
        }
        // The reporter answers from any thread.
        bool stopRequested() override { return m_reporter.StopRequested(); }
        // When the read cannot go on, nothing is reported here and the answer is false. Otherwise
        // the failure is told at once, the task's result becomes an error, and true is answered.
        bool recordFailed(const QString &failure, const THistoryRecord &, bool goesOn) override
        {
            if (!goesOn)
                return false;
            m_reporter.SetAgentResult(TAgentStatusNotificator::arError);
            m_reporter.AddFailureLines({QString(), failure});
            return true;
        }
        void failuresUntold(int count) override
        {
            m_reporter.AddLogLines({QString(), gtr("Dalších záznamů, které se nepodařilo načíst: %1").arg(count)});
        }
        void draining(TThreadedHistoryWriter &writer) override
        {
            waitForWriter(writer, m_reporter, m_terminal.step("Vkládání záznamů historie do databáze..."));
        }
        // What the read put into the database counts, the spool's left-over
        // included and what the terminal delivered again not.
        void stored(const THistoryReception &reception) override
        {
            // The counter and the outside-attendance totals are added to, while the newest stamp
            // and the number kept in the spool are replaced. A counter of 12 and a read that
            // stored 30 records give 42, but keptInSpool() then speaks of this read alone.
            m_counter += reception.storedCount();
            m_terminal.m_outside += reception.outsideAttendance();
            m_terminal.m_newestStamp = reception.newestStamp();
            m_terminal.m_keptInSpool = reception.waitingCount();
            reportReception(reception, m_reporter);
        }
        // Told with the read, and into the event log as the terminal's log messages go.
        void messagesOfTheRead(const std::vector<TLogMessage> &messages) override
        {
            m_reporter.AddLogLine(gtr("Hlášení terminálu k načteným záznamům:"));
            m_reporter.AddLogLine(QString(81, u'-'));
            for (const TLogMessage &message : messages)
                m_reporter.AddLogLines({message.description, message.comment, QString()});
            m_terminal.logMessages(messages);
        }
        void messagesLost(const QString &failure) override
        {
            m_reporter.SetAgentResult(TAgentStatusNotificator::arError);
            m_reporter.AddFailureLines({QString(), gtr("Hlášení terminálu k načteným záznamům nelze přečíst:"), failure});
        }

    private:
        TOffLineTerminal &m_terminal;
        TAgentStatusNotificator &m_reporter;
        int &m_counter;
    };

    bool windowOpen = false;
    try {
        // Stays true for a driver that cannot read history, so such a terminal is recorded as read
        // without failure.
        bool stored = true;
        if (m_driver->historyReceivingSupported(m_handle)) {
            reporter.SetProgressCurr(0);
            reporter.SetProgressMessage(step("Otevírání LOG souboru..."));
            // Its Storno ends the read after the record in hand: those taken
            // are stored, none is confirmed, the terminal delivers them again.
            reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, true,
                                       withID("Načítání dat z terminálu: %s"));
            windowOpen = true;
            THistoryReception reception(m_connection, *m_settings, m_terminals, operations, m_defaultOperation,
                                        m_lease);
            reception.setEventLog({m_applicationID, m_userName});
            TTaskHooks hooks(*this, reporter, recordCounter);
            const THistoryReadOutcome outcome = readHistory(*m_driver, m_handle, beforeUpload ? 5 : 1,
                                                            m_connectionString, reception, hooks, m_batchHook);
            // Stopped, and what it took is stored: a record the database
            // refused meanwhile keeps the failure told.
            if (outcome.stopped && reporter.GetAgentResult() != TAgentStatusNotificator::arError)
                reporter.SetAgentResult(TAgentStatusNotificator::arAborted);
            // What counts is the confirmation, not the number of records stored. A read stopped
            // after 40 of 100 records may have stored all 40, yet it is not confirmed: the method
            // answers false and the status row records a failed read.
            stored = outcome.confirmed;
            // Lowered first, so that a failure from here on does not close the window again in
            // failStep.
            windowOpen = false;
            reporter.EndStatusWindow();
        }
        UpdateTerminalState(m_settings->ID, false, !stored);
        return stored;
    } catch (const std::exception &e) {
        // This method begins no communication of its own, hence the first false. The last one
        // counts the failure as that of a read, not of an upload.
        return failStep(reporter, e, "Chyba při načítání historie operací z terminálu: %s", false, windowOpen, false);
    }
}
