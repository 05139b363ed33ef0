#pragma once
// What every reader of a terminal must know of the reads that the terminal has
// not been told of, kept in the database beside the records (not in one
// user's files), so that the program, kvorix-reader, the persons loader, any
// account and any computer see the same:
//
// NepotvrzenaCteni: a row per read that took records from the terminal and is
// not settled: its id, its order among the terminal's reads, who read, whether
// every record it took is committed (Ulozeno), whether the terminal has been
// confirmed since (Potvrzeno), and what the next read of another spool found
// first (DalsiPrvni: the record as delivered, empty when the terminal held
// none; DalsiZCteni and DalsiPozice: the read and place of the committed
// record it repeated, if any); for a terminal that lets a record go as the
// next is asked for, the place of the record the read took last when it
// ended without asking past it (PosledniZustava), or -1 when it took no
// record of its own and kept the one it found first (delivered again), which
// leaves the terminal as the read before left it; when it ended once the
// driver was asked past that record, what the terminal's count told then
// (PosledniPozadano, PosledniPocet: TKeptCount), for the
// next read of any spool to judge by the terminal's count at its start.
//
// ZaznamyNepotvrzenychCteni: the records committed from such a read, a row
// per committed transaction of its writer (written in that very transaction),
// each record as the terminal delivered it, with its place in its read and
// the stamp it is stored at.
//
// A read that the terminal confirms clears the records of every read and the
// rows of the settled ones; a read that is not settled (its host ended before
// its records were committed: they wait in that host's spool) keeps its row
// until its host stores or gives up what its spool holds. The next read tells
// it there how far the terminal delivered its records again: those it
// delivered again from there on are the next read's to store.

#include "THistorySpool.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class TConnection;

// A record as the terminal delivered it (terminal, card, operation, stamp to
// the millisecond): what tells a record delivered again.
QString deliveryKey(const QString &terminal, const QString &card, const QString &operation, TDateTime received);
QString deliveryKey(const TPendingRecord &record);

// A record taken last that the driver was asked past: its place in its read,
// and how many records the terminal holds if it kept it and nobody passed
// since (THeldRecord::keptCount).
struct TKeptCount {
    int position = -1;
    int keptCount = 0;
    bool operator==(const TKeptCount &) const = default;
};

struct TUnconfirmedRead {
    QString id;
    int order = 0;
    bool settled = false;
    bool confirmedSince = false;
    // What the next read of another spool found first: none yet; an empty
    // text when the terminal held nothing.
    std::optional<QString> nextFirst;
    // The read (its order) and place of the committed record that first
    // record repeated.
    std::optional<int> nextFromOrder;
    std::optional<int> nextPosition;
    // The place of the record the read took last when the read ended without
    // the driver being asked past it (PosledniZustava): a terminal that lets
    // records go as the next is asked for still holds it; kRepeatStays: it
    // holds what it held before the read. None: not known.
    std::optional<int> lastStays;
    // The driver was asked past the record it took last, and what the count said.
    std::optional<TKeptCount> lastAskedPast;
    // Its committed records (those still listed), by place.
    std::map<int, TPendingRecord> records;
};

class TUnconfirmedReads {
public:
    // PosledniZustava of a read that took only the record the terminal held,
    // delivered again, and ended without asking past it.
    static constexpr int kRepeatStays = -1;

    // The reads of the terminal the database knows, in their order, with
    // their committed records. Raises the database's failures.
    static std::vector<TUnconfirmedRead> load(TConnection &connection, const QString &terminalCode);

    // A new read's id.
    static QString newId();

    // The read begins in the caller's transaction: its row, after every other,
    // and what it found first into the rows of the reads of other spools that
    // no read told yet (first: the key; an empty text when the terminal held
    // none). Answers the read's order.
    static int begin(TConnection &connection, const QString &terminalCode, const QString &readId,
                     const QString &copy, const QString &first, std::optional<int> fromOrder,
                     std::optional<int> position, const QStringList &ownReads);
    // In the caller's transaction: the read ended, and the driver was not
    // asked past its record at this place (or kRepeatStays).
    static void lastStays(TConnection &connection, const QString &terminalCode, const QString &readId, int position);
    // In the caller's transaction: the read ended once the driver was asked
    // past the record it took last, with the terminal's count then.
    static void lastAskedPast(TConnection &connection, const QString &terminalCode, const QString &readId,
                              const TKeptCount &count);
    // The terminal held nothing: the reads of other spools that no read told yet learn so.
    static void noneDelivered(TConnection &connection, const QString &terminalCode, const QStringList &ownReads);
    // In the caller's transaction: these records of the read, at their places, are committed with it.
    static void noteCommitted(TConnection &connection, const QString &terminalCode, const QString &readId,
                              const std::vector<std::pair<int, TPendingRecord>> &records);
    // Every record the read took is committed (its row goes when the
    // terminal was confirmed since).
    static void settled(TConnection &connection, const QString &terminalCode, const QString &readId);
    // The terminal confirmed the read (none when it took no record): no record
    // of any read is delivered again.
    static void terminalConfirmed(TConnection &connection, const QString &terminalCode, const QString &readId);
};
