/*
 * Copies the 11 data bytes of a reply unchanged and decodes them only when asked, so the same copy
 * serves for comparison, acknowledgement and error text.
 */
#include "TOrvelHistoryRecord.h"

#include "OrvelCoding.h"
#include "TOrvelPacket.h"

namespace kvorix::orvel {

// Packet byte n is data[n - 2].
namespace {
constexpr int b7 = 5, b8 = 6, b9 = 7, b10 = 8, b12 = 10;
} // namespace

TOrvelHistoryRecord TOrvelHistoryRecord::fromReply(const TOrvelPacket &reply)
{
    TOrvelHistoryRecord record;
    for (int i = 0; i < 11; ++i)
        record.data[static_cast<size_t>(i)] = reply.at(2 + i);
    return record;
}

QString TOrvelHistoryRecord::cardIdentifier() const { return cardIdentifierText(data.data()); }

// Five bits hold the year, so it spans 2000 to 2031.
int TOrvelHistoryRecord::year() const { return 2000 + data[b12] / 8; }
int TOrvelHistoryRecord::month() const { return (data[b8] & 0x3C) / 4; }
// The day straddles two bytes: b7 = 0x05 and b8 = 0x5A give 5 * 4 + 1 = 21, and the same b8 holds
// month 6.
int TOrvelHistoryRecord::day() const { return (data[b7] & 0x07) * 4 + data[b8] / 64; }
int TOrvelHistoryRecord::hour() const { return (data[b8] & 0x03) * 8 + data[b9] / 32; }
int TOrvelHistoryRecord::minute() const { return (data[b9] & 0x1F) * 2 + data[b10] / 128; }
int TOrvelHistoryRecord::second() const { return (data[b10] & 0x7E) / 2; }

TDateTime TOrvelHistoryRecord::timeStamp() const
{
    // Month bits can give 0 or 13 to 15, so encoding is where impossible fields surface.
    return EncodeDate(year(), month(), day()) + EncodeTime(hour(), minute(), second(), 0);
}

QString TOrvelHistoryRecord::rawText() const
{
    QStringList bytes;
    for (std::uint8_t byte : data)
        bytes << IntToHexStr(byte, 2);
    return bytes.join(u' ');
}

} // namespace kvorix::orvel
