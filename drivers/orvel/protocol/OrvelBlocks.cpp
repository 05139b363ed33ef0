/*
 * Gives the raw blocks of both terminal types their value names. Four tables map a name to its
 * place in a block, three of them constant and one built on first use. A caller takes a table as a
 * span, then passes one entry to fieldValue, or the whole table and a name to setField, along with
 * the bytes. Neither function checks that table and block belong together or that the block is
 * long enough. Two helpers write network addresses as text.
 */
#include "OrvelBlocks.h"

#include "OrvelCoding.h"

#include <QStringList>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace kvorix::orvel {

QString TOrvelNetworkSettings::addressText(const std::array<std::uint8_t, 4> &address)
{
    return QStringLiteral("%1.%2.%3.%4").arg(address[0]).arg(address[1]).arg(address[2]).arg(address[3]);
}

QString TOrvelNetworkSettings::macText() const
{
    QStringList bytes;
    // Width 2 keeps the leading zero, so byte 0A hex gives "0A" and not "A".
    for (std::uint8_t byte : macAddress)
        bytes << IntToHexStr(byte, 2);
    return bytes.join(u'-');
}

namespace {

// Offsets 2, 3, 5, 6, 12 and 13 have no entry. version, at offset 18, lies just past the 18 bytes
// of terminalFunctionWriteSize.
constexpr TOrvelField terminalFunction[] = {
    {"language", 0, 1, 2},  {"soundKey", 1, 1, 1},   {"cause2", 4, 1, 2},   {"allowing", 7, 1, 2},
    {"allowing2", 8, 1, 2}, {"tiLock1", 9, 1, 2},    {"tiLock2", 10, 1, 2}, {"tidipscan", 11, 1, 2},
    {"dayCh", 14, 1, 2},    {"monthCh", 15, 1, 2},   {"hourCh", 16, 1, 2},  {"checking", 17, 1, 2},
    {"version", 18, 1, 2},
};

constexpr TOrvelField terminalConfiguration[] = {
    {"selLockForBut", 0, 1, 2},
    {"recOpenByButton", 1, 1, 2},
    {"recCloseByButton", 2, 1, 2},
    {"recOpenBox", 3, 1, 2},
    {"recCloseBox", 4, 1, 2},
    {"selLockForCheckedDoor", 5, 1, 1},
    {"recOpenDoorViolent", 6, 1, 1},
    {"recCloseDoorViolent", 7, 1, 1},
    {"recOpenDoorByCard", 8, 1, 1},
    {"recCloseAfterCard", 9, 1, 2},
    {"maxTimeOfOpenningDoor", 10, 1, 1},
    {"recMaxAllowedOpenning", 11, 1, 1},
    {"recCloseAfterMaxTime", 12, 1, 1},
    {"useClient", 13, 1, 3},
    {"maxNotGoodAnswers", 14, 1, 1},
    {"timeout", 15, 2, 3},
    {"maxTimeForClient", 17, 1, 2},
    {"periodicityCLientIsCon", 18, 2, 1},
    {"periodicityCLientIsNotCon", 20, 2, 1},
    {"wayOfReturn", 22, 1, 2},
    {"numByCard", 23, 1, 2},
};

// Many names also occur in terminalConfiguration at other offsets: timeout is at 23 here and at 15
// there. A lookup in the wrong table therefore finds a wrong byte instead of throwing.
constexpr TOrvelField controlUnitConfiguration[] = {
    {"recDoInitNetPar", 0, 1, 2},
    {"recOpenDoorViolent", 1, 1, 2},
    {"recCloseDoorViolent", 2, 1, 2},
    {"recOpenDoorByCard", 3, 1, 2},
    {"recCloseAfterCard", 4, 1, 2},
    {"recMaxAllowedOpenning", 5, 1, 2},
    {"recCloseAfterMaxTime", 6, 1, 2},
    {"recOpenDoorByButton", 7, 1, 2},
    {"recCloseDoorByButton", 8, 1, 2},
    {"recOpenDoorByTiZo", 9, 1, 2},
    {"recCloseDoorByTiZo", 10, 1, 2},
    {"recOpenDoorByPC", 11, 1, 2},
    {"recCloseDoorByPC", 12, 1, 2},
    {"recPushButton", 13, 1, 2},
    {"recReleaseButton", 14, 1, 2},
    {"recOpenTiZo", 15, 1, 2},
    {"recCloseTiZo", 16, 1, 2},
    {"recOpenByPC", 17, 1, 2},
    {"recCloseByPC", 18, 1, 2},
    {"recOpenBox", 19, 1, 2},
    {"recCloseBox", 20, 1, 2},
    {"useClient", 21, 1, 3},
    {"maxNotGoodAnswers", 22, 1, 1},
    {"timeout", 23, 2, 3},
    {"maxTimeForClient", 25, 1, 2},
    {"periodicityCLientIsCon", 26, 2, 1},
    {"periodicityCLientIsNotCon", 28, 2, 1},
    {"recResets", 30, 1, 2},
    {"numChangesImputs", 31, 1, 2},
    {"numByCard", 32, 1, 2},
};

// The entries cover offsets 0 to 46 without a gap, the 47 bytes of TControlUnitFunctionInfo; those
// from 43 on lie past controlUnitFunctionWriteSize. An entry holds only a pointer to its name, so
// the generated names need storage that outlives this call.
std::vector<TOrvelField> makeControlUnitFunction()
{
    // Names of the numbered values, kept for the life of the library.
    static char numbered[40][32];
    std::vector<TOrvelField> fields;
    for (int n = 1; n <= 32; ++n) {
        std::snprintf(numbered[n - 1], sizeof numbered[0], "timeopenr%d", n);
        fields.push_back({numbered[n - 1], n - 1, 1, 2});
    }
    fields.push_back({"dayCh", 32, 1, 2});
    fields.push_back({"monthCh", 33, 1, 2});
    fields.push_back({"hourCh", 34, 1, 2});
    // Name slots 32 to 39 follow the 32 used above and fill the array; the offsets run from 35 to
    // 42. Another numbered value needs a larger array.
    for (int n = 1; n <= 8; ++n) {
        std::snprintf(numbered[31 + n], sizeof numbered[0], "maxtimeofopeningdoor%d", n);
        fields.push_back({numbered[31 + n], 34 + n, 1, 2});
    }
    fields.push_back({"readerCount", 43, 1, 3});
    fields.push_back({"tableNextTimeZones", 44, 1, 2});
    fields.push_back({"tableOfCards", 45, 1, 3});
    fields.push_back({"events", 46, 1, 4});
    return fields;
}

} // namespace

std::span<const TOrvelField> terminalFunctionFields() { return terminalFunction; }

std::span<const TOrvelField> controlUnitFunctionFields()
{
    // Built once, on the first call, and never changed afterwards, so the returned spans stay
    // valid.
    static const std::vector<TOrvelField> fields = makeControlUnitFunction();
    return fields;
}

std::span<const TOrvelField> terminalConfigurationFields() { return terminalConfiguration; }
std::span<const TOrvelField> controlUnitConfigurationFields() { return controlUnitConfiguration; }

int fieldValue(const std::uint8_t *block, const TOrvelField &field)
{
    // Bytes 34 12 hex read as 1234 hex, 4660. The bytes are unsigned, so the result is never
    // negative.
    return field.width == 2 ? block[field.offset] | (block[field.offset + 1] << 8) : block[field.offset];
}

void setField(std::uint8_t *block, std::span<const TOrvelField> fields, const char *name, int value)
{
    for (const TOrvelField &field : fields) {
        if (std::strcmp(field.name, name) != 0)
            continue;
        // For 300 (012C hex) this stores 2C; only a two-byte field also keeps the 01.
        block[field.offset] = static_cast<std::uint8_t>(value & 0xFF);
        if (field.width == 2)
            block[field.offset + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
        return;
    }
    // An unknown name leaves the block untouched. This is no TGException, so withPrefix lets it
    // pass without adding its sentence.
    throw std::logic_error(std::string("no block value named ") + name);
}

} // namespace kvorix::orvel
