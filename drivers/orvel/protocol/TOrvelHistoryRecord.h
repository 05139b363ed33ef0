#pragma once
// One history record as the terminal sends it: the 11 data bytes of a reply
// L 12, code A8 (packet bytes 2 to 12). The same bytes acknowledge it.
//   data 0-4  card identifier
//   data 5-8  and data 10: the time stamp, packed in bits (decoded below)
//   data 9    operation code

#include "TDateTime.h"

#include <QString>
#include <array>
#include <cstdint>

namespace kvorix::orvel {

class TOrvelPacket;

struct TOrvelHistoryRecord {
    std::array<std::uint8_t, 11> data{};

    static TOrvelHistoryRecord fromReply(const TOrvelPacket &reply);

    bool operator==(const TOrvelHistoryRecord &other) const = default;

    QString cardIdentifier() const;
    int operationCode() const { return data[9]; }
    // The fields as the bits give them, possible or not.
    int year() const;
    int month() const;
    int day() const;
    int hour() const;
    int minute() const;
    int second() const;
    // The time stamp; EConvertError with the date or time encoding text when the
    // fields make no date or no time of day.
    TDateTime timeStamp() const;
    // The 11 bytes as two hex digits each, separated by spaces.
    QString rawText() const;
};

} // namespace kvorix::orvel
