#pragma once
// What a terminal delivers again of a history read that was never confirmed
// to it (endHistoryReceiving did not reach it), as its driver declares it
// through the export historyRedelivery. The host tells a record delivered
// again from a new punch with equal data by its place in what may come
// again, and that place depends on this rule alone, never on the driver's
// name. A host that finds no such export takes the whole transfer.

#include <cstdint>

namespace kvorix::driver {

enum class THistoryRedelivery : std::int32_t {
    // The whole transfer since the last confirmation, in the same order (a
    // terminal with a counter or a ring of records; an import file).
    WholeTransfer = 0,
    // Only the record delivered last: the terminal lets each record go once
    // the next one is asked for, and the last once the read ends.
    LastTaken = 1,
};

// The rule of a code an export answered; an unknown code counts as the whole
// transfer.
constexpr THistoryRedelivery historyRedeliveryOfCode(std::int32_t code)
{
    return code == std::int32_t(THistoryRedelivery::LastTaken) ? THistoryRedelivery::LastTaken
                                                                : THistoryRedelivery::WholeTransfer;
}

} // namespace kvorix::driver
