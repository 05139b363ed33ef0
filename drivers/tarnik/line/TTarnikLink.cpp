/*
 * Moves bytes between the host and one terminal over an attached channel, and selects that
 * terminal on a line shared by address. Sending funnels through sendBytes, which on RS485 reads
 * the converter's echo back before reporting success. Multi-byte replies come in through
 * receiveByteBy under one deadline for the whole reply. All of this shares the channel, the last
 * read time-outs, the check byte and the current terminal's name and address. A channel must be
 * attached first, then OpenLine selects the terminal, and CloseLine releases it before the channel
 * is detached.
 */
#include "TTarnikLink.h"

#include "AnsiCodePage.h"
#include "TarnikCheckByte.h"
#include "TarnikTerminalType.h"
#include "TcpLineClient.h"
#include "TimeCriticalSection.h"

#include <algorithm>
#include <thread>

namespace kvorix::tarnik {

namespace {

const QString kEchoFailure = QStringLiteral("Chyba při příjmu zpětně odražených znaků z převodníku RS232/RS485!\r");

const std::uint8_t *bytesOf(const QByteArray &a) { return reinterpret_cast<const std::uint8_t *>(a.constData()); }

} // namespace

TTarnikLink::TTarnikLink(const TTerminalInfo &info, const QString &terminalID, LineClock &clock)
    : m_info(info), m_terminalID(terminalID), m_clock(clock)
{
}

TTarnikLink::~TTarnikLink() = default;

// Takes over the channel and destroys a previous one. Time-outs set earlier are not handed to the
// new channel, so set them after attaching.
void TTarnikLink::attach(std::unique_ptr<LineChannel> channel, int commType)
{
    m_channel = std::move(channel);
    m_commType = commType;
}

// Destroys the channel without sending anything to the terminal, so the release in CloseLine has
// to come first. The current terminal's name, the firmware version and the check byte survive.
void TTarnikLink::detach()
{
    m_channel.reset();
    m_selected = false;
    m_lineOpen = false;
}

// ---- time-outs and direction ------------------------------------------------

void TTarnikLink::SetWriteTimeout(int ms)
{
    if (m_channel)
        m_channel->setWriteTimeout(ms);
}

void TTarnikLink::SetReadTimeouts(int totalMs, int intervalMs)
{
    // Remembered even without a channel, because replyDeadline and receiveByteBy calculate from
    // these two values.
    m_readTotal = totalMs;
    m_readInterval = intervalMs;
    if (m_channel)
        m_channel->setReadTimeouts(totalMs, intervalMs);
}

void TTarnikLink::BeginSending()
{
    if (m_commType == CommRS485 && m_channel)
        m_channel->setDTR(false);
}

void TTarnikLink::EndSending()
{
    if (m_commType != CommRS485 || !m_channel)
        return;
    // The delay runs while DTR is still low, so the converter keeps transmitting until it is over.
    if (m_info.switchToReceivingDelay != 0)
        PreciseWait(m_info.switchToReceivingDelay);
    m_channel->setDTR(true);
}

// ---- receiving ---------------------------------------------------------------

bool TTarnikLink::ReceiveByte(std::uint8_t &b) { return m_channel && m_channel->read(&b, 1) == 1; }

bool TTarnikLink::ReceiveChar(char &c)
{
    std::uint8_t b = 0;
    if (!ReceiveByte(b))
        return false;
    c = static_cast<char>(b);
    return true;
}

double TTarnikLink::replyDeadline() const
{
    // Without a total time-out a byte is waited for as long as it takes; so is the reply.
    return m_readTotal > 0 ? m_clock.nowMs() + m_readTotal : -1;
}

void TTarnikLink::failWhenStopped()
{
    if (m_stopRequested && m_stopRequested())
        throw TTarnikTerminalAPIException(QStringLiteral("Příjem dat z terminálu %1 byl přerušen.").arg(m_currentTerminal));
}

// Reads one byte within what remains of the reply's time. A negative deadline means no limit, and
// the read then blocks as long as the channel lets it; the stop request is looked at only before
// the read, not during it.
bool TTarnikLink::receiveByteBy(std::uint8_t &b, double deadline)
{
    failWhenStopped();
    if (!m_channel)
        return false;
    if (deadline < 0)
        return m_channel->read(&b, 1) == 1;
    // With a total of 2000 ms and a reply begun at 10000, the deadline is 12000; a byte asked for
    // at 11500 may take 500 ms.
    const double left = deadline - m_clock.nowMs();
    if (left <= 0)
        return false;
    // The byte may take what is left of the reply's time, no more.
    const bool shortened = left < m_readTotal;
    // Goes to the channel directly, since SetReadTimeouts would overwrite m_readTotal, which is
    // needed to restore the full time below. The minimum of 1 keeps a remainder such as 0.4 ms
    // from becoming 0, which stands for no time limit.
    if (shortened)
        m_channel->setReadTimeouts(std::max(1, int(left)), m_readInterval);
    const bool got = m_channel->read(&b, 1) == 1;
    if (shortened)
        m_channel->setReadTimeouts(m_readTotal, m_readInterval);
    return got;
}

// Collects into a local buffer, so the caller's text stays unchanged on a time-out. The check byte
// is not touched here; a caller that verifies the reply has to add the characters itself.
bool TTarnikLink::ReceiveUntil(QByteArray &text, char terminator, bool keepTerminator)
{
    const double deadline = replyDeadline();
    QByteArray received;
    for (;;) {
        std::uint8_t b = 0;
        if (!receiveByteBy(b, deadline))
            return false;
        const char c = static_cast<char>(b);
        if (c == terminator) {
            if (keepTerminator)
                received.append(c);
            text = received;
            return true;
        }
        // The terminator is tested first, so 64 characters followed by the terminator still pass.
        // A 65th character that is not the terminator fails.
        if (received.size() >= kLongestReply) {
            throw TTarnikTerminalAPIException(
                QStringLiteral("Chyba při přenosu dat z teminálu: %1 !\rTerminál poslal %2 znaků bez konce odpovědi; "
                               "nejdelší odpověď má %3 znaků. Na lince vysílá jiné zařízení, nebo je linka rušena.")
                    .arg(m_currentTerminal)
                    .arg(received.size() + 1)
                    .arg(kLongestReply));
        }
        received.append(c);
    }
}

bool TTarnikLink::ReceiveBlock(std::uint8_t *data, int count)
{
    // A count of zero or less succeeds without touching the channel. Unlike ReceiveChars, this
    // neither updates the check byte nor looks at the stop request.
    return count <= 0 || (m_channel && m_channel->read(data, count) == count);
}

QByteArray TTarnikLink::ReceiveChars(int count)
{
    // One character at a time: a terminal may pause inside a reply longer
    // than the interval time-out, but the reply is whole within the total.
    const double deadline = replyDeadline();
    QByteArray text;
    text.reserve(count);
    for (int i = 0; i < count; ++i) {
        std::uint8_t b = 0;
        if (!receiveByteBy(b, deadline)) {
            throw TTarnikTerminalAPIException(QStringLiteral("RECEIVE CHAR - Chyba při přenosu dat z teminálu: ")
                                              + m_currentTerminal + QStringLiteral(" !"));
        }
        // Counted as it arrives, so after a missing character the check byte already holds the
        // ones before it. Reset it before starting another exchange.
        UpdateChecksum(b);
        text.append(static_cast<char>(b));
    }
    return text;
}

// ---- sending -------------------------------------------------------------------

void TTarnikLink::verifyEcho(const QByteArray &sent, bool textEcho)
{
    SetReadTimeouts(m_clock.echoTimeLimit(), m_clock.echoTimeLimit());
    // A text comes back character by character, each within the time-out (a
    // long text takes longer than that to go out); bytes come back as a block.
    QByteArray echo(sent.size(), '\0');
    auto *into = reinterpret_cast<std::uint8_t *>(echo.data());
    const int count = static_cast<int>(sent.size());
    int got = 0;
    if (textEcho) {
        // The time-out starts anew for each character, so the limit bounds the gap between
        // characters, not the whole text. The first missing character ends the loop and leaves got
        // below count.
        while (got < count && m_channel->read(into + got, 1) == 1)
            ++got;
    } else {
        got = m_channel->read(into, count);
    }
    if (got != count)
        throw TGException(kEchoFailure + QStringLiteral("Vypršel timeout!"));
    if (echo == sent)
        return;
    if (textEcho) {
        throw TGException(kEchoFailure + QStringLiteral("Přijatý řetězec: \"%1\" je není shodný s očekávaným "
                                                        "řetězcem: \"%2\" !")
                                             .arg(fromAnsi(echo), fromAnsi(sent)));
    }
    throw TGException(kEchoFailure + QStringLiteral("Přijatý buffer není shodný s očekávaným bufferem!"));
}

// A false answer means there is no channel or the write failed. A missing or different echo throws
// a TGException instead, so it does not pass through the callers' handling of false.
bool TTarnikLink::sendBytes(const QByteArray &bytes, bool textEcho)
{
    if (!m_channel)
        return false;
    if (!m_channel->write(bytesOf(bytes), static_cast<int>(bytes.size())))
        return false;
    if (m_commType == CommRS485)
        verifyEcho(bytes, textEcho);
    return true;
}

bool TTarnikLink::SendChar(char c) { return sendBytes(QByteArray(1, c), true); }

bool TTarnikLink::SendByte(std::uint8_t b) { return sendBytes(QByteArray(1, static_cast<char>(b)), false); }

bool TTarnikLink::SendStr(const QByteArray &ansi)
{
    // Nothing is written for an empty text, so there is no echo to compare. On RS485 the input is
    // still drained, which leaves the read time-outs at 1 ms.
    if (ansi.isEmpty()) {
        if (m_commType == CommRS485)
            drainInput();
        return true;
    }
    return sendBytes(ansi, true);
}

bool TTarnikLink::SendStr(const QString &text) { return SendStr(toAnsi(text)); }

bool TTarnikLink::SendBlock(const std::uint8_t *data, int count)
{
    return sendBytes(QByteArray(reinterpret_cast<const char *>(data), count), false);
}

// ---- check byte and fields --------------------------------------------------------

void TTarnikLink::UpdateChecksum(std::uint8_t b) { m_checkByte = updateCheckByte(m_checkByte, b); }

void TTarnikLink::AddStrToChecksum(const QByteArray &ansi) { m_checkByte = updateCheckByte(m_checkByte, ansi); }

// The cut is made after conversion, so width counts bytes on the wire. "ABCDEFG" with width 5 and
// reserveLast gives "ABCD" and one NUL; "AB" gives "AB" and three NULs. With reserveLast the width
// must be at least 1.
QByteArray TTarnikLink::fieldBytes(const QString &text, int width, bool reserveLast)
{
    QByteArray bytes = toAnsi(text).left(reserveLast ? width - 1 : width);
    bytes.append(QByteArray(width - bytes.size(), '\0'));
    return bytes;
}

void TTarnikLink::SendField(const QString &text, int width, bool reserveLast, bool addToCheckByte)
{
    const QString failure = QStringLiteral("Chyba při přenosu dat do teminálu: ") + m_currentTerminal + QStringLiteral(" !");
    const QByteArray field = fieldBytes(text, width, reserveLast);
    // The length of the text without its padding, cut by the same rule as in fieldBytes. It
    // separates the part sent as one string from the NULs sent singly.
    const qsizetype textLength = toAnsi(text).left(reserveLast ? width - 1 : width).size();
    const QByteArray textPart = field.left(textLength);
    if (!SendStr(textPart))
        throw TTarnikTerminalAPIException(failure);
    if (addToCheckByte)
        AddStrToChecksum(textPart);
    // Each NUL goes out as its own character, so on RS485 each has its own echo check. The padding
    // enters the check byte too, keeping it equal to that of the bytes from fieldBytes.
    for (qsizetype i = textLength; i < width; ++i) {
        if (!SendChar('\0'))
            throw TTarnikTerminalAPIException(failure);
        if (addToCheckByte)
            UpdateChecksum(0);
    }
}

// ---- acknowledgements ----------------------------------------------------------------

bool TTarnikLink::AckFromTerminalSupported() const { return ackFromTerminal(m_info.typeIndex, m_firmware); }

bool TTarnikLink::AckToTerminalSupported() const { return ackToTerminal(m_info.typeIndex, m_firmware); }

// Turns the line to receiving, waits for one character and turns it back, so the caller can go on
// sending. For a terminal without this acknowledgement, neither direction nor time-outs change.
// After a failure the line is left receiving.
void TTarnikLink::ReceiveAck(char expected)
{
    if (!AckFromTerminalSupported())
        return;
    EndSending();
    SetReadTimeouts(20000, 5000);
    const QString failure = QStringLiteral("Chyba při příjmu potvrzovacího znaku z teminálu: ") + m_currentTerminal
        + QStringLiteral(" !");
    char c = 0;
    if (!ReceiveChar(c))
        throw TTarnikTerminalAPIException(failure);
    if (c != expected) {
        // Through the unsigned type, so a character such as 0xC8 is reported as 200 and not as
        // -56.
        const auto code = [](char ch) { return static_cast<int>(static_cast<std::uint8_t>(ch)); };
        throw TTarnikTerminalAPIException(
            failure
            + QStringLiteral("\rPřijat neočekávaný potvrzovací znak!\rOčekáván znak: #%1 (\"%2\"), přijat znak: #%3 "
                             "(\"%4\") .")
                  .arg(code(expected))
                  .arg(fromAnsi(QByteArray(1, expected)))
                  .arg(code(c))
                  .arg(fromAnsi(QByteArray(1, c))));
    }
    BeginSending();
}

void TTarnikLink::SendAck(char c)
{
    if (!AckToTerminalSupported())
        return;
    BeginSending();
    const bool sent = SendChar(c);
    // Turned back before the result is looked at, so the line is receiving again even when
    // SendChar answered false.
    EndSending();
    if (!sent) {
        throw TTarnikTerminalAPIException(QStringLiteral("Chyba při odeslání potvrzovacího znaku \"%1\" do teminálu: ")
                                              .arg(fromAnsi(QByteArray(1, c)))
                                          + m_currentTerminal + QStringLiteral(" !"));
    }
}

// ---- pauses and the line -------------------------------------------------------------

void TTarnikLink::pause(int ms)
{
    if (CommandDelays())
        m_clock.sleep(ms);
}

// Changes the read time-outs to 1 ms and leaves them so; set them again before waiting for a real
// reply. The loop ends at the first read that brings nothing.
void TTarnikLink::drainInput()
{
    if (!m_channel)
        return;
    SetReadTimeouts(1, 1);
    m_clock.sleep(10);
    std::uint8_t b = 0;
    while (m_channel->read(&b, 1) == 1)
        std::this_thread::yield();
}

void TTarnikLink::purgeInput()
{
    if (!m_channel)
        return;
    m_channel->discardInput();
    drainInput();
}

// Leaves the line in the sending direction and waits for no answer, so success means only that the
// bytes went out. On RS485 leftover input is dropped before a failure is thrown.
void TTarnikLink::sendSelection(const QByteArray &sequence, const QString &failure)
{
    BeginSending();
    const bool sent = SendStr(sequence);
    if (m_commType == CommRS485)
        drainInput();
    if (!sent)
        throw TTarnikTerminalAPIException(failure);
}

void TTarnikLink::OpenLine()
{
    // A reader head behind a converter is connected too, but never selected.
    const bool head = isReaderHead(m_info.typeIndex);
    if (!head)
        pause(100);
    if (m_commType == CommTcp && m_channel) {
        wait(200);
        try {
            m_channel->connectLine();
        } catch (const TGException &e) {
            throw TTarnikTerminalAPIException(QStringLiteral("Chyba při navázání spojení s terminálem!\r") + e.message());
        }
        // Set before the first bytes are written, so lineOpen() already tells the caller that
        // there is a connection to release if a later step fails.
        m_lineOpen = true;
        static const std::uint8_t init[] = {0xFF, 0x04, 0xFF, 0x04};
        m_channel->write(init, 4);
    }
    // The serial types make no connection here: an attached channel counts as an open line.
    m_lineOpen = m_channel != nullptr;
    if (head)
        return;
    const QString failure = QStringLiteral("Chyba při odeslání inicializační sekvence!");
    // Whatever was selected before is released first, and only then is this terminal addressed.
    sendSelection(QByteArrayLiteral("&MLEND"), failure);
    pause(100);
    // Name and address must be set before reselect(), which builds its sequence from
    // m_currentAddress.
    m_currentTerminal = m_terminalID;
    m_currentAddress = m_info.address;
    reselect();
    pause(100);
}

void TTarnikLink::reselect()
{
    // Two digits with a leading zero; an address of more digits goes whole.
    const int a = m_currentAddress;
    // Address 7 gives "&ML_07", 12 gives "&ML_12" and 123 gives "&ML_123". The sign is written
    // separately so that the padding applies to the digits, and the 64-bit type lets the smallest
    // int be negated without overflow.
    const QString address = (a < 0 ? QStringLiteral("-") : QString())
        + QStringLiteral("%1").arg(a < 0 ? -qint64(a) : qint64(a), 2, 10, QLatin1Char('0'));
    sendSelection(QByteArrayLiteral("&ML_") + address.toLatin1(),
                  QStringLiteral("Chyba při odeslání inicializační sekvence!"));
    // Reached only when the sequence went out; a failed send leaves the flag as it was.
    m_selected = true;
}

void TTarnikLink::CloseLine()
{
    // Cleared first, so the line no longer counts as open even if the release below throws.
    m_lineOpen = false;
    if (isReaderHead(m_info.typeIndex)) {
        if (m_commType == CommTcp && m_channel)
            m_channel->disconnectLine();
        return;
    }
    pause(100);
    // The release travels over the connection, so it has to precede the disconnect.
    sendSelection(QByteArrayLiteral("&MLEND"), QStringLiteral("Chyba při odeslání ukončovací sekvence!"));
    m_selected = false;
    if (m_commType == CommTcp && m_channel)
        m_channel->disconnectLine();
    // Taken even when command delays are off, unlike the pause before the release.
    wait(500);
    m_currentTerminal.clear();
    m_currentAddress = -1;
}

// Opens a connection of its own to the converter's service port, so it needs no attached channel.
// The final wait holds the caller for two seconds after the disconnect.
void TTarnikLink::ResetConverter(const QString &host)
{
    try {
        TcpLineClient converter(host, m_converterResetPort);
        converter.connectToHost(5000);
        const QByteArray command = QByteArrayLiteral("\r9\r");
        converter.setWriteTimeout(5000);
        converter.write(bytesOf(command), static_cast<int>(command.size()));
        converter.disconnect();
        wait(2000);
    } catch (const TGException &e) {
        throw TTarnikTerminalAPIException(QStringLiteral("Chyba při provedení resetu převodníku!\r") + e.message());
    }
}

} // namespace kvorix::tarnik
