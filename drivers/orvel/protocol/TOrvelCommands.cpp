// The reads and writes of the Orvel command set: the bytes of each request and
// reply. Offsets in comments are packet offsets (0 = L, 1 = code, data from 2).

#include "AnsiCodePage.h"
#include "GStrUtil.h"
#include "OrvelCoding.h"
#include "OrvelPrefix.h"
#include "TOrvelAPI.h"
#include "TTerminalParameters.h"
#include "DriverTerminalSettings.h"

namespace kvorix::orvel {

namespace {

// Turns terminal settings, cards, access plans and texts into request bytes, and unpacks replies
// into status, network, counter and block structures. A read gets its packet from read and picks
// the fields by offset; a write gathers its data in a QByteArray, wraps it with NewRequest and
// hands it to writeWithAck. Both run inside withPrefix, which is given the Czech text for that
// operation. The firmware version held by the object decides ranges, field widths and whether some
// writes are sent at all. The last two methods spread stored settings over single writes, one
// request per item or reader.
QByteArray bytesOf(const std::uint8_t *data, int count)
{
    return QByteArray(reinterpret_cast<const char *>(data), count);
}

// Keeps the low eight bits alone, so 256 becomes 0 without an error. A range check therefore
// belongs in the caller, ahead of this.
char byteOf(int value) { return static_cast<char>(value & 0xFF); }

// Low byte first: 0x1234 goes out as 34 12.
void appendWord(QByteArray &data, int value)
{
    data.append(byteOf(value));
    data.append(byteOf(value >> 8));
}

// Adds exactly count bytes whatever the length of items, because the fields behind the slots sit
// at fixed offsets. A slot past the end of the list is 0: three items with count 12 give three
// planSlot values and nine zeros.
void appendPlanSlots(QByteArray &data, const QStringList &items, int first, int count)
{
    for (int i = first; i < first + count; ++i)
        data.append(static_cast<char>(i < items.size() ? planSlot(items.at(i)) : 0));
}

// The identifier takes five bytes in each of the card requests, and the offsets behind it depend
// on that width.
void appendCardIdentifier(QByteArray &data, const QString &key)
{
    const auto id = cardIdentifier(key);
    data.append(bytesOf(id.data(), 5));
}

// Hour and minute of the time of day. Access plans (B1) and default operation
// times (B5) carry them as plain binary numbers, not BCD: BCD is the clock's
// form (A4, A5) and the protocol names it nowhere else.
void appendTimeOfDay(QByteArray &data, TDateTime time)
{
    quint16 hour = 0, minute = 0, second = 0, ms = 0;
    DecodeTime(time, hour, minute, second, ms);
    data.append(byteOf(hour));
    data.append(byteOf(minute));
}

// The limit is a parameter because it depends on both the command and the firmware: 15, 17 or 35
// in the callers below.
QString operationRangeText(int highest)
{
    return QStringLiteral("Kód opeace v terminálu musí být v rozsahu: 0-%1 !").arg(highest);
}

// N comes from the array type, so the size of the block alone decides how many bytes are taken
// from offset 2 on. The length given to read beside it has to reach offset N + 1.
template <size_t N>
void copyBlock(const TOrvelPacket &reply, std::array<std::uint8_t, N> &block)
{
    for (size_t i = 0; i < N; ++i)
        block[i] = reply.at(2 + static_cast<int>(i));
}

// Here the caller names N, for a field in the middle of a packet: copyBytes<4>(reply, 12) takes
// offsets 12 to 15.
template <size_t N>
std::array<std::uint8_t, N> copyBytes(const TOrvelPacket &reply, int offset)
{
    std::array<std::uint8_t, N> bytes{};
    for (size_t i = 0; i < N; ++i)
        bytes[i] = reply.at(offset + static_cast<int>(i));
    return bytes;
}

} // namespace

// ---- reads -----------------------------------------------------------------

TOrvelStatus TOrvelAPI::ReadStatus()
{
    return withPrefix(QStringLiteral("Chyba při příjmu stavových informací terminálu.\r"), [&] {
        // 11 is the last offset used below, since the word at 10 fills 10 and 11. The network and
        // counter reads follow the same rule with 27 and 9.
        const TOrvelPacket reply = read(code::readStatus, 11);
        TOrvelStatus status;
        // The clock bytes are decoded under a prefix of their own, so that a failure here can be
        // told from one while receiving.
        withPrefix(QStringLiteral("Chyba při dekódovaní stavových informací terminálu!\r"), [&] {
            const int day = fromBcd(reply.at(2));
            const int month = fromBcd(reply.at(3));
            const int year = fromBcd(reply.at(4));
            const int hour = fromBcd(reply.at(5));
            const int minute = fromBcd(reply.at(6));
            const int second = fromBcd(reply.at(7));
            // The reply has only two year digits, so a window picks the century: 49 becomes 2049,
            // 50 becomes 1950. WriteStatus needs no window, as it sends the century in a separate
            // byte.
            status.dateTime = EncodeDate(year < 50 ? 2000 + year : 1900 + year, month, day)
                + EncodeTime(hour, minute, second, 0);
        });
        status.cardCount = reply.word(8);
        status.historyCount = reply.word(10);
        return status;
    });
}

TOrvelNetworkSettings TOrvelAPI::ReadNetworkSettings()
{
    return withPrefix(QStringLiteral("Chyba při příjmu síťových nastavení z terminálu. "), [&] {
        // The fields lie back to back: addresses of four bytes, ports of two, and the MAC address
        // in 22 to 27. A change to one width moves all the offsets after it.
        const TOrvelPacket reply = read(code::readNetworkSettings, 27);
        TOrvelNetworkSettings network;
        network.ipAddress = copyBytes<4>(reply, 2);
        network.udpPort = reply.word(6);
        network.mask = copyBytes<4>(reply, 8);
        network.gateway = copyBytes<4>(reply, 12);
        network.onlineServerIP = copyBytes<4>(reply, 16);
        network.onlineServerPort = reply.word(20);
        network.macAddress = copyBytes<6>(reply, 22);
        return network;
    });
}

TOrvelResetCounters TOrvelAPI::ReadResetCounters()
{
    return withPrefix(QStringLiteral("Chyba při příjmu počítadel jednotlivých druhů resetů! \r"), [&] {
        const TOrvelPacket reply = read(code::readResetCounters, 9);
        // The braces fill the members by position, so the order of the words must stay in step
        // with the order of declaration in TOrvelResetCounters.
        return TOrvelResetCounters{reply.word(2), reply.word(4), reply.word(6), reply.word(8)};
    });
}

// Terminal and control unit are asked with the same command code but with different lengths, 20
// here and 48 below. The caller has to choose the method that suits the product, as ConnectionTest
// does by terminal type.
TTerminalFunctionInfo TOrvelAPI::ReadTerminalFunctionInfo()
{
    return withPrefix(QStringLiteral("Chyba při příjmu informací o funkcích terminálu. "), [&] {
        TTerminalFunctionInfo info{};
        copyBlock(read(code::readFunctionInfo, 20), info);
        return info;
    });
}

TControlUnitFunctionInfo TOrvelAPI::ReadControlUnitFunctionInfo()
{
    return withPrefix(QStringLiteral("Chyba při příjmu informací o funkcích terminálu. "), [&] {
        TControlUnitFunctionInfo info{};
        copyBlock(read(code::readFunctionInfo, 48), info);
        return info;
    });
}

// Length 25 covers the code and 24 data bytes, the same 24 that WriteTerminalConfiguration sends.
// For the control unit the pair is 34 and 33.
TTerminalConfiguration TOrvelAPI::ReadTerminalConfiguration()
{
    return withPrefix(QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu. "), [&] {
        TTerminalConfiguration configuration{};
        copyBlock(read(code::readConfiguration, 25), configuration);
        return configuration;
    });
}

TControlUnitConfiguration TOrvelAPI::ReadControlUnitConfiguration()
{
    return withPrefix(QStringLiteral("Chyba při příjmu konfiguračních dat z terminálu. "), [&] {
        TControlUnitConfiguration configuration{};
        copyBlock(read(code::readConfiguration, 34), configuration);
        return configuration;
    });
}

// The number of states comes from the reply itself, not from a constant. The result is a semicolon
// list such as 0;3;255, with the first reader first, which ConnectionTest and InfoTest split
// again.
QString TOrvelAPI::ReadReaderStates()
{
    return withPrefix(QStringLiteral("Chyba při příjmu stavů čteček. "), [&] {
        const TOrvelPacket reply = read(code::readReaderStates, -1);
        QStringList states;
        // The bound is inclusive because L counts the code and the data but not itself, which
        // makes it the last offset. With L = 4 the states are at 2, 3 and 4.
        for (int offset = 2; offset <= reply.length(); ++offset)
            states << QString::number(reply.at(offset));
        return states.join(u';');
    });
}

// ---- writes ----------------------------------------------------------------

void TOrvelAPI::WriteStatus(TDateTime dateTime, int cardCount, bool setDateTime)
{
    withPrefix(QStringLiteral("Chyba při zápisu stavových informací terminálu. "), [&] {
        quint16 year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, ms = 0;
        DecodeDate(dateTime, year, month, day);
        DecodeTime(dateTime, hour, minute, second, ms);
        QByteArray data;
        // 0x80 replaces the digits of the day, and below those of the hour, when the clock is not
        // to be set. The other date and time bytes are sent all the same, so that the card count
        // keeps its place at offsets 9 and 10.
        data.append(static_cast<char>(setDateTime ? toBcd(day) : 0x80));
        data.append(static_cast<char>(toBcd(month)));
        // The year goes out as two BCD bytes, century first: 2024 gives 0x20 and 0x24.
        data.append(static_cast<char>(toBcd(year / 100)));
        data.append(static_cast<char>(toBcd(year % 100)));
        data.append(static_cast<char>(setDateTime ? toBcd(hour) : 0x80));
        data.append(static_cast<char>(toBcd(minute)));
        data.append(static_cast<char>(toBcd(second)));
        appendWord(data, cardCount);
        TOrvelPacket request = NewRequest(code::writeStatus, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteTerminalFunctionInfo(const TTerminalFunctionInfo &info)
{
    withPrefix(QStringLiteral("Chyba při zápisu informací o funkcích terminálu. "), [&] {
        // Sends the front part of the block, as long as the constant says. That constant must not
        // exceed the size of the array, because bytesOf gets a bare pointer and cannot check it.
        TOrvelPacket request = NewRequest(code::writeFunctionInfo, bytesOf(info.data(), terminalFunctionWriteSize));
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteControlUnitFunctionInfo(const TControlUnitFunctionInfo &info)
{
    withPrefix(QStringLiteral("Chyba při zápisu informací o funkcích řídící jednotky. "), [&] {
        TOrvelPacket request =
            NewRequest(code::writeFunctionInfo, bytesOf(info.data(), controlUnitFunctionWriteSize));
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteTerminalConfiguration(const TTerminalConfiguration &configuration)
{
    withPrefix(QStringLiteral("Chyba při zápisu konfiguračních dat do terminálu. "), [&] {
        TOrvelPacket request = NewRequest(code::writeConfiguration, bytesOf(configuration.data(), 24));
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteControlUnitConfiguration(const TControlUnitConfiguration &configuration)
{
    withPrefix(QStringLiteral("Chyba při zápisu konfiguračních dat do terminálu. "), [&] {
        TOrvelPacket request = NewRequest(code::writeConfiguration, bytesOf(configuration.data(), 33));
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteText(int kind, const QString &text)
{
    // Firmware 22 and older gets no request, and the caller sees a normal return, not an error.
    if (m_firmwareVersion <= 22)
        return;
    withPrefix(QStringLiteral("Chyba při zápisu textu do terminálu. "), [&] {
        const int count = kind == 3 ? 20 : 40;
        const QByteArray characters = toAnsi(text);
        QByteArray data;
        data.append(byteOf(kind));
        data.append(byteOf(count));
        // The text field is forty bytes for each kind; count only says how much of it is in use.
        // Text is cut at count, a shorter one is filled with spaces up to count, and the rest is
        // zeros. "Ahoj" with kind 3 gives 4 letters, 16 spaces and 20 zeros.
        for (int i = 1; i <= 40; ++i) {
            if (i > count)
                data.append('\0');
            else if (i <= characters.size())
                data.append(characters.at(i - 1));
            else
                data.append(' ');
        }
        TOrvelPacket request = NewRequest(code::writeText, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteConditionalEvents()
{
    // As in WriteText, firmware that is too old is passed over silently, here up to version 21.
    if (m_firmwareVersion <= 21)
        return;
    withPrefix(QStringLiteral("Chyba při zápisu nastavení použití podmíněných operací v terminálu. "), [&] {
        QByteArray data;
        data.append(static_cast<char>(m_parameters.useConditionalEvents ? 1 : 0));
        data.append(byteOf(m_parameters.minCeSignalTime));
        data.append(byteOf(m_parameters.maxCeTimeAfterSignal));
        const auto mask = static_cast<quint32>(m_parameters.conditionalEventMask);
        // Each mask bit takes a whole byte, bit 0 first: mask 5 gives 1, 0, 1 and then 29 zeros.
        // The unsigned copy keeps the shift free of sign when bit 31 is set.
        for (int n = 0; n < 32; ++n)
            data.append(static_cast<char>((mask >> n) & 1u));
        TOrvelPacket request = NewRequest(code::writeConditionalEvents, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteOperationText(int operationCode, int textNumber, const QString &name, bool last)
{
    withPrefix(QStringLiteral("Chyba při zápisu názvu operace do terminálu. "), [&] {
        // Firmware below 2 has both fewer operations and a narrower text field, so the limit and
        // the width have to change together.
        const bool oldest = m_firmwareVersion < 2;
        const int highest = oldest ? 15 : 35;
        if (operationCode < 0 || operationCode > highest)
            throw OrvelException(operationRangeText(highest));
        const int width = oldest ? 13 : 20;
        const QString bare = DelStartEndSpaces(name);
        // These spellings count as no name and give a field of zeros. The last test compares the
        // number of zeros with the length, so 000 is caught as well as 0. The tests use the
        // trimmed name, while the field is built from the name as it was given.
        const bool blank = bare.isEmpty() || bare == QLatin1String("0") || bare == QLatin1String("*")
            || bare.compare(QLatin1String("disable"), Qt::CaseInsensitive) == 0
            || bare.count(u'0') == bare.size();
        QByteArray data;
        data.append(byteOf(operationCode));
        data.append(byteOf(textNumber));
        data.append(blank ? QByteArray(width, '\0') : ansiField(name, width));
        // From firmware 17 on the request is one byte longer: 23 data bytes with a 20-character
        // text instead of 22.
        if (m_firmwareVersion > 16)
            data.append(static_cast<char>(last ? 1 : 0));
        TOrvelPacket request = NewRequest(code::writeOperationText, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteOperationLockMask(int operationCode, int mask)
{
    withPrefix(QStringLiteral("Chyba při zápisu masky povolených zámků operace: %1 do terminálu. ").arg(operationCode),
               [&] {
                   // The old limit is 17 here, but 15 for operation texts and 16 for default
                   // operation times, so the three cannot share one constant.
                   const int highest = m_firmwareVersion < 2 ? 17 : 35;
                   if (operationCode < 0 || operationCode > highest)
                       throw OrvelException(operationRangeText(highest));
                   QByteArray data;
                   data.append(byteOf(operationCode));
                   // Mask bits 0 and 1 move to 0x40 and 0x10, and higher bits are ignored: mask 3
                   // gives 0x50. WriteReaderRelayMask uses the same command code, but with a
                   // reader number and eight mask bytes.
                   data.append(static_cast<char>(((mask & 1) ? 0x40 : 0) | ((mask & 2) ? 0x10 : 0)));
                   TOrvelPacket request = NewRequest(code::writeMask, data);
                   writeWithAck(request);
               });
}

void TOrvelAPI::WriteReaderRelayMask(int reader, int relayMask)
{
    withPrefix(QStringLiteral("Chyba při zápisu masky spínaní relé pro čtečku: %1 do terminálu. ").arg(reader), [&] {
        if (reader < 1 || reader > 16)
            throw OrvelException(QStringLiteral("Číslo čtečky musí být v rozsahu 1-16 !"));
        const auto mask = static_cast<quint32>(relayMask);
        QByteArray data;
        data.append(byteOf(reader));
        // Four relays share a byte, on every other bit from 0x40 down. Relay mask 0x21 has bits 0
        // and 5 set: bit 0 gives 0x40 in the first byte, bit 5 is the second relay of group 1 and
        // gives 0x10 in the second byte.
        static constexpr int relayBits[4] = {0x40, 0x10, 0x04, 0x01};
        for (int group = 0; group < 8; ++group) {
            int byte = 0;
            for (int i = 0; i < 4; ++i)
                if ((mask >> (4 * group + i)) & 1u)
                    byte |= relayBits[i];
            data.append(byteOf(byte));
        }
        TOrvelPacket request = NewRequest(code::writeMask, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteButtonRelayMask(int button, int relayMask)
{
    withPrefix(QStringLiteral("Chyba při zápisu masky spínaní relé pro tlačítko č.: %1 do terminálu. ").arg(button),
               [&] {
                   if (button < 1 || button > 2)
                       throw OrvelException(QStringLiteral("Číslo tlačítka musí být v rozsahu 1-2 !"));
                   const auto mask = static_cast<quint32>(relayMask);
                   QByteArray data;
                   data.append(byteOf(button));
                   // Here each relay takes a byte of its own, unlike the packed form in
                   // WriteReaderRelayMask, which makes 33 data bytes with the button number.
                   for (int n = 0; n < 32; ++n)
                       data.append(static_cast<char>((mask >> n) & 1u));
                   TOrvelPacket request = NewRequest(code::writeButtonRelayMask, data);
                   writeWithAck(request);
               });
}

void TOrvelAPI::WriteEventRelay(int event, int relay, int third, int fourth)
{
    withPrefix(
        QStringLiteral("Chyba při zápisu nastavení spínaní relé při interní události č.: %1 do terminálu. ").arg(event),
        [&] {
            // Thrown before a request is built. When the call comes from WriteEventRelayMapping
            // this also ends its loop, with the earlier items already written.
            if (relay < 17 || relay > 24) {
                throw OrvelException(
                    QStringLiteral("Číslo relé, pro spínání relé interní událostí, musí být v rozsahu 17-24 !"));
            }
            QByteArray data;
            data.append(byteOf(event));
            data.append(byteOf(relay));
            data.append(byteOf(third));
            data.append(byteOf(fourth));
            TOrvelPacket request = NewRequest(code::writeEventRelay, data);
            writeWithAck(request);
        });
}

void TOrvelAPI::WriteActiveReaders()
{
    if (m_firmwareVersion <= 5)
        return;
    withPrefix(QStringLiteral("Chyba při zápisu masky aktivních čteček. "), [&] {
        // The masks of the main settings and of the subterminals are joined, so a reader is active
        // as soon as one of them names it. Bits 0 to 15 are sent, one byte each, with the retry
        // delay behind them.
        auto readers = static_cast<quint32>(m_settings.ReaderMask);
        for (int i = 0; i < m_settings.count(); ++i)
            readers |= static_cast<quint32>(m_settings.subTerminal(i).ReaderMask);
        QByteArray data;
        for (int n = 0; n < 16; ++n)
            data.append(static_cast<char>((readers >> n) & 1u));
        data.append(byteOf(m_parameters.retryCommWithReaderDelay));
        TOrvelPacket request = NewRequest(code::writeActiveReaders, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteDefaultOperationTimes(const QString &list)
{
    const QStringList items = listItems(list);
    // An empty list sends nothing at all, so it does not clear times that the terminal already
    // holds.
    if (items.isEmpty())
        return;
    withPrefix(QStringLiteral("Chyba při zápisu časů implicitních operací do terminálu!"), [&] {
        // Three bytes an item after the count: 18 fit a 62-byte packet, 16 a 53-byte one.
        const int room = (NewPacket().maxLength() - 2) / 3;
        // The 2 taken off the packet limit is the command code and the item count. With a limit of
        // 56 that leaves (56 - 2) / 3 = 18 items.
        if (items.size() > room) {
            throw OrvelException(QStringLiteral("Terminál pojme nejvýše %1 časů implicitních operací, zadáno je %2.")
                                     .arg(room)
                                     .arg(items.size()));
        }
        const int highest = m_firmwareVersion < 2 ? 16 : 35;
        QByteArray data;
        data.append(byteOf(static_cast<int>(items.size())));
        for (const QString &item : items) {
            // An item reads hour:minute:operation code, and listNumber counts the parts from 1:
            // 6:30:2 becomes 06 1E 02. The request is sent after the loop, so one bad operation
            // code stops the whole list.
            const QStringList parts = item.split(u':');
            const int operationCode = listNumber(parts, 3);
            if (operationCode < 0 || operationCode > highest) {
                throw OrvelException(
                    QStringLiteral("Kód implicitní opeace v záznamu musí být v rozsahu: 0-%1 !").arg(highest));
            }
            data.append(byteOf(listNumber(parts, 1)));
            data.append(byteOf(listNumber(parts, 2)));
            data.append(byteOf(operationCode));
        }
        TOrvelPacket request = NewRequest(code::writeDefaultOperationTimes, data);
        writeWithAck(request);
    });
}

// Builds a record of 50 data bytes ending at offset 51; each append must keep its width or
// everything behind it shifts. WriteCard sends the same command code with a different layout.
void TOrvelAPI::WriteCardWithSaldo(int number, const QString &key, const QString &name, TDateTime balanceDate,
                                   double saldo, int relayBits, bool fullAccess, const QString &planList)
{
    withPrefix(QStringLiteral("Chyba při zápisu informací o kartě a saldu do terminálu. "), [&] {
        const QStringList plans = listItems(planList);
        quint16 year = 0, month = 0, day = 0;
        // The year is decoded only because DecodeDate fills all three; the record carries the
        // month and the day.
        DecodeDate(balanceDate, year, month, day);
        const TOrvelSaldo balance = encodeSaldo(saldo);
        QByteArray data;
        appendWord(data, number);                                           // 2-3
        appendCardIdentifier(data, key);                                    // 4-8
        // 9: the two relay bits high, relay bit 1 (relay 2) in bit 7 and relay bit 0
        // (relay 1) in bit 6, as a two-bit number; the month's digits low.
        data.append(byteOf(((relayBits & 3) << 6) | ((month / 10) << 4) | (month % 10)));
        data.append(static_cast<char>(toBcd(day)));                         // 10
        // Hours take three decimal digits and minutes two, spread over bytes 11 to 13, with the
        // sign in the top bit. A balance of -123:45 gives 0x92, 0x34 and 0x5 in the high half of
        // byte 13.
        data.append(byteOf((balance.negative ? 0x80 : 0) | ((balance.hours / 100) << 4) | (balance.hours / 10 % 10)));
        data.append(byteOf(((balance.hours % 10) << 4) | (balance.minutes / 10)));
        // The relay bits are sent a second time, now with relay bit 0 above relay bit 1, the
        // opposite of byte 9. Minutes ending in 5 with both relays and full access give 0x5E.
        data.append(byteOf(((balance.minutes % 10) << 4) | ((relayBits & 1) ? 0x08 : 0) | ((relayBits & 2) ? 0x04 : 0)
                           | (fullAccess ? 0x02 : 0)));                     // 13
        data.append('\xFF');                                                // 14
        data.append('\xFF');                                                // 15
        // Tells that the card has more plans than the twelve slots below can hold.
        // WriteCardExtraPlans has a request of its own for further ones.
        data.append(static_cast<char>(plans.size() > 12 ? 8 : 0));          // 16
        data.append(ansiField(name, 20));                                   // 17-36
        appendPlanSlots(data, plans, 0, 12);                                // 37-48
        data.append(QByteArray(3, '\0'));                                   // 49-51
        TOrvelPacket request = NewRequest(code::writeCard, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteCard(int number, const QString &key, int relayAccessMask, int relayFullAccessMask,
                          const QString &planList)
{
    withPrefix(QStringLiteral("Chyba při zápisu informací o kartě a saldu do terminálu. "), [&] {
        const QStringList plans = listItems(planList);
        QByteArray data;
        appendWord(data, number);
        appendCardIdentifier(data, key);
        // The access mask goes first, then the full access mask, four bytes each with the lowest
        // byte first. ReverseBits works on one byte at a time, so the order of the bytes is not
        // affected.
        for (int mask : {relayAccessMask, relayFullAccessMask})
            for (int i = 0; i < 4; ++i)
                data.append(static_cast<char>(ReverseBits(static_cast<std::uint8_t>((mask >> (8 * i)) & 0xFF))));
        // The same condition as in WriteCardWithSaldo, but the flag is 0x80 here and 8 there; the
        // two must not be exchanged.
        data.append(static_cast<char>(plans.size() >= 13 ? 0x80 : 0));
        appendPlanSlots(data, plans, 0, 12);
        TOrvelPacket request = NewRequest(code::writeCard, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteCardExtraPlans(int number, const QString &key, const QStringList &plans)
{
    withPrefix(QStringLiteral("Chyba při zápisu dodatečných přístupových plánů karty do terminálu. "), [&] {
        QByteArray data;
        appendWord(data, number);
        appendCardIdentifier(data, key);
        // Slot 0 takes the first entry of plans, with no skipping of the twelve that the card
        // record carries. The caller decides which plans belong here.
        appendPlanSlots(data, plans, 0, 24);
        TOrvelPacket request = NewRequest(code::writeCardExtraPlans, data);
        writeWithAck(request);
    });
}

namespace {

// The upper limit follows from accessPlanData, which adds 1: 254 becomes 255, while 255 would wrap
// to 0, the value of an empty slot in the plan lists.
void checkPlanIndex(int index)
{
    if (index < 0 || index > 254) {
        throw TGException(
            QStringLiteral("Chybné číslo přístupového plánu: %1! Povolená hodnota je (0 - 254)").arg(index));
    }
}

// The six bytes that both plan requests begin with. Index 0 is sent as plan 1, the same shift that
// the plan lists below apply to their numbers.
QByteArray accessPlanData(int index, int weekDays, TDateTime timeFrom, TDateTime timeTo)
{
    QByteArray data;
    data.append(byteOf(index + 1));
    data.append(static_cast<char>(ReverseBits(static_cast<std::uint8_t>(weekDays & 0xFF))));
    appendTimeOfDay(data, timeFrom);
    appendTimeOfDay(data, timeTo);
    return data;
}

} // namespace

void TOrvelAPI::WriteAccessPlan(int index, int weekDays, TDateTime timeFrom, TDateTime timeTo)
{
    withPrefix(QStringLiteral("Chyba při zápisu přístupového plánu do terminálu. "), [&] {
        checkPlanIndex(index);
        TOrvelPacket request = NewRequest(code::writeAccessPlan, accessPlanData(index, weekDays, timeFrom, timeTo));
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteAccessPlanWithReaders(int index, int weekDays, int readerMask, TDateTime timeFrom,
                                           TDateTime timeTo)
{
    withPrefix(QStringLiteral("Chyba při zápisu přístupového plánu do terminálu. "), [&] {
        checkPlanIndex(index);
        QByteArray data = accessPlanData(index, weekDays, timeFrom, timeTo);
        // Sixteen readers in two bytes, the low eight first, each byte reversed by itself. The
        // command code is that of WriteAccessPlan, so the two forms differ only in length, 8 data
        // bytes against 6.
        data.append(static_cast<char>(ReverseBits(static_cast<std::uint8_t>(readerMask & 0xFF))));
        data.append(static_cast<char>(ReverseBits(static_cast<std::uint8_t>((readerMask >> 8) & 0xFF))));
        TOrvelPacket request = NewRequest(code::writeAccessPlan, data);
        writeWithAck(request);
    });
}

namespace {
QString planListPrefix(int relay)
{
    return QStringLiteral("Chyba při zápisu seznamu přístupových přístupového pro relé č.: %1 do terminálu. ")
        .arg(relay);
}
} // namespace

void TOrvelAPI::WritePlanList(int relay, const QList<int> &planNumbers)
{
    withPrefix(planListPrefix(relay), [&] {
        // The relay and the numbers after the code: 54 fit a 62-byte packet, 49 a 53-byte one.
        const int room = NewPacket().maxLength() - 2;
        // Checked before any byte is gathered, so a list that is too long is refused whole and not
        // cut.
        if (planNumbers.size() > room) {
            throw OrvelException(QStringLiteral("Seznam pojme nejvýše %1 plánů, zadáno je %2.")
                                     .arg(room)
                                     .arg(planNumbers.size()));
        }
        QByteArray data;
        data.append(byteOf(relay));
        for (int number : planNumbers)
            data.append(byteOf(number + 1));
        TOrvelPacket request = NewRequest(code::writePlanList, data);
        writeWithAck(request);
    });
}

// Sends 49 data bytes however long the list is, where WritePlanList sends only as many as it
// needs. Unused slots are 0, which stays apart from plan index 0 because that is sent as 1.
// Numbers after the 48th are not sent.
void TOrvelAPI::WritePlanListFixed(int relay, const QList<int> &planNumbers)
{
    withPrefix(planListPrefix(relay), [&] {
        QByteArray data;
        data.append(byteOf(relay));
        for (int slot = 0; slot < 48; ++slot)
            data.append(slot < planNumbers.size() ? byteOf(planNumbers.at(slot) + 1) : '\0');
        TOrvelPacket request = NewRequest(code::writePlanList, data);
        writeWithAck(request);
    });
}

void TOrvelAPI::WriteEventRelayMapping()
{
    // Commas separate the items, and each item is a list of four numbers in the order event,
    // relay, third, fourth. Each item becomes a separate request.
    for (const QString &item : listItems(m_parameters.eventRelayMapping, u',')) {
        const QStringList numbers = listItems(item);
        WriteEventRelay(listNumber(numbers, 1), listNumber(numbers, 2), listNumber(numbers, 3),
                        listNumber(numbers, 4));
    }
}

void TOrvelAPI::WriteReaderRelayMasks()
{
    // All sixteen readers are written, also those that no mask names: they get relay mask 0, which
    // replaces whatever was set for them before.
    for (int reader = 1; reader <= 16; ++reader) {
        const quint32 bit = 1u << (reader - 1);
        // A reader gets the relays of each terminal that uses it. If the main settings have
        // readers 0x3 and relays 0x1, and a subterminal has readers 0x2 and relays 0x4, reader 1
        // gets 0x1 and reader 2 gets 0x5.
        int relays = (static_cast<quint32>(m_settings.ReaderMask) & bit) ? m_settings.RelayMask : 0;
        for (int i = 0; i < m_settings.count(); ++i) {
            const driver::TTerminalSettings &sub = m_settings.subTerminal(i);
            if (static_cast<quint32>(sub.ReaderMask) & bit)
                relays |= sub.RelayMask;
        }
        WriteReaderRelayMask(reader, relays);
    }
}

} // namespace kvorix::orvel
