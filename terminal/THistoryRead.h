#pragma once
// One read of a terminal's history into the database, the same for the
// terminal task and for the persons loader; the rule "a punch is stored once"
// lives here and in the reception it drives (THistoryReception):
//   1. what the spool holds from earlier reads is stored before the terminal
//      is asked for anything;
//   2. the communication begins and the driver announces its records;
//   3. each record goes into the reception (the spool, the writer) before the
//      next one is asked for, until the driver says it was the last, a record
//      fails in a way the driver cannot go past (each call says so for
//      itself), the caller asks to stop, or more records were asked for than
//      the driver announced and a margin (mostRecordRequests);
//   4. the writer finishes: every record taken is committed or kept in the
//      spool for the next read;
//   5. the read is confirmed to the terminal only when every record came and
//      every one is committed, and what the driver kept aside (a record it
//      cannot decode, told as a log message) is in the event log;
//   6. a driver that told no log messages before the read and tells some
//      now (a record it delivered in doubt, one it kept aside) has them read,
//      for the event log, before the confirmation and after it;
//   7. the communication ends, also after a failure (whose message is the
//      one raised, not that of ending the communication).
//
// Where the driver can run its calls aside (TDriverCallsAside) and no hook
// meets the records, the loop runs there: each record is in the spool before
// the next is asked for, and the caller's thread takes the records over every
// twentieth of a second, stores them and keeps answering. A hook that meets
// the records has every record in the caller's thread, and the writer writes
// there between them, so that what the hook changed is in the database
// before its record is stored.

#include "THistoryReception.h"
#include "TGException.h"

#include <QString>
#include <vector>

class TTerminalDriverInterface;
struct TLogMessage;

// What the caller sees of a read and adds to it. Every hook runs in the
// caller's thread but stopRequested, which the loop asks from its own.
class THistoryReadHooks {
public:
    virtual ~THistoryReadHooks() = default;

    enum class TStep {
        LeftOver,  // storing what earlier reads left in the spool
        Counting,  // beginning the communication, asking for the count
        Writer,    // starting the writer
        Receiving, // the records
        Ending,    // confirming and ending the communication
    };
    virtual void step(TStep) {}
    // The records the driver announced (more than none).
    virtual void announced(int) {}
    // So many more records were asked of the driver, failed ones included;
    // none: the read goes on and the caller is kept answering.
    virtual void asked(int) {}
    // The read ends before the next record: those taken are stored, the read
    // is not confirmed.
    virtual bool stopRequested() { return false; }
    // Whether meet() is to see every record before it is taken.
    virtual bool meetsRecords() const { return false; }
    virtual void meet(const THistoryRecord &) {}
    // A record the driver failed (its message) and the record as far as the
    // driver filled it in. goesOn: the driver goes on past it. Answers
    // whether the caller has told it; a failure that the driver cannot go
    // past and the caller has not told ends the read with that failure,
    // raised once the records taken are stored.
    virtual bool recordFailed(const QString &, const THistoryRecord &, bool goesOn) { return goesOn; }
    // Failures the driver went past beyond those told one by one, once the
    // records are taken.
    virtual void failuresUntold(int) {}
    // The writer is queued and still writes: the caller may show its backlog
    // until it is written (TThreadedHistoryWriter::WaitForDrain).
    virtual void draining(TThreadedHistoryWriter &) {}
    // The writer has finished: the reception's errors and notices are final.
    virtual void stored(const THistoryReception &) {}
    // The log messages the read made in a driver that had none before it (a
    // record delivered as a possible repeat, one kept aside), and the failure
    // that lost them.
    virtual void messagesOfTheRead(const std::vector<TLogMessage> &) {}
    virtual void messagesLost(const QString &) {}
};

// A driver asked for more records than it announced, and a margin, without
// saying which was the last.
KVORIX_EXCEPTION(ETooManyRecordRequests, TGException)

// The most records one read asks of a driver that announced so many.
int mostRecordRequests(int announced);

struct THistoryReadOutcome {
    int announced = 0;     // records the driver announced
    bool stopped = false;  // asked to stop before the last record
    // Every record came whole, every one is committed and the terminal was
    // told so.
    bool confirmed = false;
};

// Reads the terminal the driver has registered under the handle into the
// reception. reason and connectionString go to beginCommunication; batchHook
// to the writer (for tests). Raises the failures of the spool, the database
// (of the left-over), the driver and of a record the read could not go past
// (unless the hooks told it); the communication is ended then.
THistoryReadOutcome readHistory(TTerminalDriverInterface &driver, int handle, int reason,
                                const QString &connectionString, THistoryReception &reception,
                                THistoryReadHooks &hooks, TThreadedHistoryWriter::TBatchHook batchHook = {});
