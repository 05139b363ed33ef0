#pragma once
// The rounds of the unattended reader. A round looks at every master terminal
// of the database (UnattendedReads.h) and reads each whose read is due by its
// schedule (ReadSchedule.h), through the program's own terminal task
// (TTerminalTaskRunner: the spool, the writer, the event log), one terminal
// after another; the first read of a day also sets the terminal's clock from
// this computer's, as the program's task "Nastavení data a času terminálu"
// does (unless the terminal is set not to have its date and time set). The
// outcome of each read goes into CteniBezObsluhy for the main window and as
// one line into the journal. A terminal that another copy of the program
// works with is left for a later round.
//
// A read that found nothing leaves no entry in the event log (the program's
// own reads do): fifty terminals read every minute would bury the clerks'
// entries. Reads that stored records, set a clock or failed are logged as the
// program logs them.
//
// A stop asked for from another thread (SIGTERM) ends the read in progress
// between two records (TTerminalTaskRunner::requestStop) and the round after it.

#include "ReadSchedule.h"

#include <QDateTime>
#include <QString>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <optional>

class TConnection;
class TReaderJournal;
class TTerminalTaskRunner;

class TUnattendedReader {
public:
    TUnattendedReader(TConnection &connection, const QString &applicationID, const QString &userName,
                      TReaderJournal &journal, std::chrono::seconds defaultInterval);
    ~TUnattendedReader();
    TUnattendedReader(const TUnattendedReader &) = delete;
    TUnattendedReader &operator=(const TUnattendedReader &) = delete;

    struct TRound {
        int read = 0;   // reads done
        int failed = 0; // of them failed
        int busy = 0;   // terminals another copy worked with
        // When the next read falls due (invalid: none ever).
        QDateTime nextDue;
    };
    // Raises the database's failures of the round's own work (the list of
    // terminals, the outcome rows); a read's failures are its outcome.
    TRound runRound();

    // From any thread: the read in progress ends between two records, and no
    // further read begins.
    void requestStop();
    bool stopRequested() const { return m_stop.load(); }

    // For tests: the clock of the round (the database's by default) and of the
    // task's uploads (the machine's by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    TTerminalTaskRunner &runner() { return *m_runner; }

private:
    void readTerminal(const struct TUnattendedRead &terminal, bool setClock, TRound &round);

    TConnection &m_connection;
    TReaderJournal &m_journal;
    const std::chrono::seconds m_defaultInterval;
    std::unique_ptr<TTerminalTaskRunner> m_runner;
    std::function<QDateTime()> m_clock;
    std::atomic<bool> m_stop{false};
    // When this reader last began a read of a terminal, for a terminal whose
    // outcome could not be written.
    std::map<QString, QDateTime> m_began;
    // Settings already reported as wrong, so that a round does not repeat them.
    std::map<QString, QString> m_badSettings;
};
