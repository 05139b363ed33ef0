#pragma once
// The answers of the re-delivery judge (HistoryRedelivery.h): what each
// record a read takes is, and what of a spool's records later reads of other
// spools took.

#include "THistorySpool.h"

#include <optional>
#include <vector>

struct TRedeliveryVerdict {
    enum TKind {
        New,            // a new punch
        Repeat,         // delivered again: neither stored nor written to the text file again
        PossibleRepeat, // a new punch that may be one delivered again: stored and told
        // Delivered again, unless the terminal let the listed record go and
        // the record next is just like it: a copy in doubt, taken as a new
        // record and kept aside, the listed one stored once.
        CopyInDoubt,
    };
    TKind kind = New;
    // A repeat or a copy in doubt: the record it repeats as listed (at the
    // stamp it is stored at), valid as long as the judge; a repeat's place in
    // the spool when the spool holds it.
    const THeldRecord *listed = nullptr;
    std::optional<size_t> spoolPlace;
};

// Of what the spool holds, what became of it at later reads of other spools.
struct TLeftToLaterReads {
    // Places of records the terminal delivered again to such a read, which
    // stored them: neither this spool's to store nor to list.
    std::vector<size_t> taken;
    // Places of records such a read may have got again (the driver was asked
    // past them before): stored here and told as possible repeats.
    std::vector<size_t> possibleRepeats;
};
