/*
 * Turns maintenance operations into terminal packets and reads the replies that carry data. Each
 * method runs inside withPrefix with an error text for its operation, builds its request with
 * NewRequest, and hands it to m_api, the connection the methods share. Commands that only need
 * confirmation go through writeWithAck; those that need an answer go through requestReply with a
 * test the reply must pass. Arguments with limits are checked before the request is built, so a
 * refused value sends nothing. networkBlockOf prepares the byte block that WriteNetworkSettings
 * sends.
 */
#include "TOrvelMaintenance.h"

#include "OrvelPrefix.h"

namespace kvorix::editors::orvel {

using kvorix::orvel::OrvelException;
using kvorix::orvel::TOrvelPacket;
using kvorix::orvel::withPrefix;

namespace {

// Keeps the low 8 bits only, so 300 would become 44; callers must check ranges first where a cut
// value would matter.
char byteOf(int value) { return static_cast<char>(value & 0xFF); }

// Pads with zeros but never shortens: hex(10, 4) gives "000A", while hex(0x1234, 2) stays "1234".
QString hex(int value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, u'0'); }

} // namespace

// The fields are packed without gaps into bytes 0 to 19, so moving one offset shifts its
// neighbours or overwrites them.
NetworkBlock networkBlockOf(const kvorix::orvel::TOrvelNetworkSettings &s)
{
    NetworkBlock block{};
    auto put = [&](int offset, const std::array<std::uint8_t, 4> &address) {
        std::copy(address.begin(), address.end(), block.begin() + offset);
    };
    // Ports are stored low byte first: 10001 (0x2711) becomes 0x11, 0x27.
    auto word = [&](int offset, int value) {
        block[static_cast<size_t>(offset)] = static_cast<std::uint8_t>(value & 0xFF);
        block[static_cast<size_t>(offset + 1)] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
    };
    put(0, s.ipAddress);
    word(4, s.udpPort);
    put(6, s.mask);
    put(10, s.gateway);
    put(14, s.onlineServerIP);
    word(18, s.onlineServerPort);
    return block;
}

void TOrvelMaintenance::ResetTerminal(bool initialiseMemory)
{
    // The payload is a single byte, 1 to initialise the memory as well and 0 for a plain reset.
    withPrefix(QStringLiteral("Chyba při provedení resetu terminálu.\r"), [&] {
        TOrvelPacket request = m_api.NewRequest(0xA0, QByteArray(1, initialiseMemory ? '\x01' : '\x00'));
        m_api.writeWithAck(request);
    });
}

void TOrvelMaintenance::AllocateMemory(int cards, int timePlans, int events)
{
    withPrefix(QStringLiteral("Chyba při nastavení alokace paměti.\r"), [&] {
        // Each share is checked before the sum, because 120, -50 and 30 also add up to 100. Time
        // plans may be 0; cards and events may not.
        for (int blocks : {cards, timePlans, events})
            if (blocks < 0 || blocks > 100)
                throw OrvelException(QStringLiteral("Počet 8Kb bloků paměti musí ležet v rozsahu 0 - 100!"));
        if (cards + timePlans + events != 100)
            throw OrvelException(QStringLiteral("Součet všech alokovaných 8Kb bloků paměti musí být 100!"));
        if (cards == 0)
            throw OrvelException(QStringLiteral("Velikost bloku paměti pro uložení karet nesmí být 0!"));
        if (events == 0)
            throw OrvelException(QStringLiteral("Velikost bloku paměti pro uložení událostí nesmí být 0!"));
        QByteArray data;
        // The payload order differs from the parameter order: cards 60, time plans 10 and events
        // 30 go out as 10, 60, 30.
        data.append(byteOf(timePlans)).append(byteOf(cards)).append(byteOf(events));
        TOrvelPacket request = m_api.NewRequest(0xD0, data);
        m_api.writeWithAck(request);
    });
}

TOrvelMaintenance::ReaderAnswer TOrvelMaintenance::SetReaderNumber(int number)
{
    return withPrefix(QStringLiteral("Chyba při nastavení nového čísla čtečky. "), [&] {
        if (number < 0 || number > 255)
            throw OrvelException(QStringLiteral("Číslo čtečky musí ležet v rozsahu 1 - 255!"));
        QByteArray data;
        // The first byte is 0 only when the number is 0. Number 5 gives 01 03 03 05, followed by
        // the two bytes of readerCommandEnd.
        data.append(number != 0 ? '\x01' : '\x00').append('\x03').append('\x03').append(byteOf(number));
        data.append(static_cast<char>(readerCommandEnd[0])).append(static_cast<char>(readerCommandEnd[1]));
        TOrvelPacket request = m_api.NewRequest(0xD1, data);
        const TOrvelPacket reply = m_api.requestReply(
            request, [](const TOrvelPacket &r) { return r.length() == 0x04 && r.code() == 0xD1; },
            QStringLiteral("Přijata naznámá odpověď!"));
        // The old number comes from position 2 of the reply and the version, as one Latin-1
        // character, from position 4.
        ReaderAnswer answer;
        answer.oldNumber = reply.at(2);
        answer.version = QChar::fromLatin1(static_cast<char>(reply.at(4)));
        return answer;
    });
}

void TOrvelMaintenance::TestConnection()
{
    withPrefix(QStringLiteral("Chyba při testu spojení s terminálem.\r"), [&] {
        // The pattern contains a zero byte, so its size is passed explicitly; read as a C string
        // it would end after two bytes.
        static const char pattern[] = {'\x7F', '\xFF', '\x00', '\x10', '\x55', '\xAA'};
        TOrvelPacket request = m_api.NewRequest(0xA3, QByteArray(pattern, sizeof pattern));
        m_api.requestReply(
            request, [](const TOrvelPacket &r) { return r.length() == 0x08; },
            QStringLiteral("Přijata chybná odpověď terminálu!"));
    });
}

void TOrvelMaintenance::WriteNetworkSettings(const NetworkBlock &block)
{
    withPrefix(QStringLiteral("Chyba při zápisu síťových nastavení do terminálu. "), [&] {
        // The explicit size keeps zero bytes inside addresses and ports, and the block goes out
        // exactly as laid out.
        TOrvelPacket request =
            m_api.NewRequest(0xA2, QByteArray(reinterpret_cast<const char *>(block.data()), block.size()));
        m_api.writeWithAck(request);
    });
}

RelayStates TOrvelMaintenance::ReadInternalRelayStates()
{
    return withPrefix(QStringLiteral("Chyba při příjmu stavů interních relé z terminálu. "), [&] {
        TOrvelPacket request = m_api.NewRequest(0xBB);
        const TOrvelPacket reply = m_api.requestReply(
            request, [](const TOrvelPacket &r) { return r.length() == 0x31 && r.code() == 0xBB; },
            QStringLiteral("Přijata naznámá odpověď!"));
        RelayStates states{};
        // States start at position 2 of the reply, so state i is read from position i + 2.
        for (size_t i = 0; i < states.size(); ++i)
            states[i] = reply.at(static_cast<int>(i) + 2);
        return states;
    });
}

void TOrvelMaintenance::SetRelayState(int relay, bool closed)
{
    // The number is put into the prefix before the range check, so the text for a refused relay
    // names it too.
    withPrefix(QStringLiteral("Chyba při nastavení stavu relé č.: %1 v terminálu. ").arg(relay), [&] {
        if (relay < 1 || relay > 32)
            throw OrvelException(QStringLiteral("Číslo relé musí ležet v rozsahu 1 - 32!"));
        QByteArray data;
        data.append(byteOf(relay)).append(closed ? '\x01' : '\x00');
        TOrvelPacket request = m_api.NewRequest(0xBC, data);
        m_api.writeWithAck(request);
    });
}

void TOrvelMaintenance::WriteHexRecord(int addressBank, int address, int startProgramming, const QByteArray &data)
{
    // Taken before the prefix is built, since the error text reports it together with the
    // addresses.
    const int count = static_cast<int>(data.size());
    const QString prefix = QStringLiteral("Chyba při zápisu hexa kódu do terminálu. \rAddr bank: $%1\rAddr: $%2\r"
                                          "Start programming: $%3\rCount: %4\r\r")
                               .arg(hex(addressBank, 2), hex(address, 4), hex(startProgramming, 2))
                               .arg(count);
    withPrefix(prefix, [&] {
        // Must precede the packing below, where byteOf would silently cut a large count to 8 bits.
        if (count > maxHexRecordData)
            throw OrvelException(QStringLiteral("Záznam obsahuje více než %1 datových bajtů!").arg(maxHexRecordData));
        QByteArray bytes;
        // The address goes low byte first, with the bank after it: start 0, three data bytes,
        // address 0x1234 and bank 1 give 00 03 34 12 01, then the data.
        bytes.append(byteOf(startProgramming)).append(byteOf(count)).append(byteOf(address)).append(byteOf(address >> 8));
        bytes.append(byteOf(addressBank)).append(data);
        TOrvelPacket request = m_api.NewRequest(0xB0, bytes);
        m_api.writeWithAck(request);
    });
}

} // namespace kvorix::editors::orvel
