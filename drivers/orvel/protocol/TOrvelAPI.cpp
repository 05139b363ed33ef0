// The packet layer: opening the line, the firmware version, sending with the
// counter and checksum, receiving with time-outs and attempts, and the two
// request patterns (write with acknowledgement, read) every command uses.

#include "TOrvelAPI.h"

#include "OrvelPrefix.h"
#include "TTerminalParameters.h"
#include "DriverTerminalSettings.h"

#include <algorithm>

namespace kvorix::orvel {

namespace {

QString sizeErrorText(int expected, int received)
{
    return QStringLiteral("Přijat paket neočekávané velikosti!\rOčekávaná velikost paketu: %1\r"
                          "Velikost přijatého paketu: %2")
        .arg(expected)
        .arg(received);
}

const QString timeoutText = QStringLiteral("Vypršel timeout!");
const QString checksumText = QStringLiteral("Přijat paket s chybným kontrolním součtem!");

// Large enough to tell the size of any datagram that is not ours.
constexpr int receiveBufferSize = 2048;

} // namespace

TOrvelAPI::TOrvelAPI(const driver::TTerminalSettings &settings, const TTerminalParameters &parameters)
    : m_settings(settings), m_parameters(parameters)
{
}

TOrvelAPI::~TOrvelAPI() { Close(); }

int TOrvelAPI::attempts() const { return std::max(1, m_parameters.commAttempts); }

OrvelClock::time_point TOrvelAPI::attemptDeadline() const
{
    return OrvelClock::now() + std::chrono::milliseconds(std::max(1, m_parameters.commTimeout));
}

QString TOrvelAPI::errorText(int errorCode)
{
    switch (errorCode) {
    case 1:
        return QStringLiteral("Hodnota je mimo rozsah paměti v terminálu.");
    case 2:
        return QStringLiteral("Chyba kontrolního součtu příkazu přijatého terminálem.");
    case 3:
        return QStringLiteral("Chybný příkaz.");
    case 4:
        return QStringLiteral("V terminálu nejsou žádné další záznamy.");
    default:
        return QStringLiteral("Neznámá chyba.");
    }
}

void TOrvelAPI::failWithErrorReply(int errorCode) const
{
    throw OrvelException(QStringLiteral("Přijato chybové hlášení terminálu!\rText hlášení: ") + errorText(errorCode));
}

void TOrvelAPI::Open()
{
    m_socket.open(m_settings.Host, m_settings.Port);
    m_counter = 0;
    m_firmwareVersion = 0;
    m_terminalType = 0;
    // Every opening starts large: an old terminal answers small and is then
    // addressed small, a new one is never addressed in the size of an old one.
    m_packetSize = largePacketSize;
    readFirmwareVersion();
    const bool oldFirmware = (m_terminalType == 1 && m_firmwareVersion < 13)
        || (m_terminalType == 2 && m_firmwareVersion < 7);
    m_packetSize = oldFirmware ? smallPacketSize : largePacketSize;
}

void TOrvelAPI::Close() { m_socket.close(); }

void TOrvelAPI::readFirmwareVersion()
{
    withPrefix(QStringLiteral("Chyba při příjmu verze firmware. "), [&] {
        int attempt = 0;
        for (;;) {
            TOrvelPacket request = NewRequest(code::readFirmwareVersion);
            SendPacket(request);
            const int a = attempt + 1;
            std::uint8_t buffer[receiveBufferSize];
            const int size = m_socket.receive(buffer, receiveBufferSize, attemptDeadline());
            if (size < 0) {
                if (a >= attempts())
                    throw OrvelException(timeoutText);
                attempt = a;
                continue;
            }
            if (size == smallPacketSize && m_packetSize == largePacketSize) {
                m_packetSize = smallPacketSize; // asked again in the small size, not counted
                continue;
            }
            if (size != m_packetSize)
                throw OrvelException(sizeErrorText(m_packetSize, size));
            const TOrvelPacket reply = TOrvelPacket::fromBytes(buffer, size);
            if (!reply.checksumValid()) {
                if (a >= attempts())
                    throw OrvelException(checksumText);
                attempt = a;
                continue;
            }
            if (reply.length() == 3 && reply.code() == code::readFirmwareVersion) {
                m_firmwareVersion = reply.at(2);
                m_terminalType = reply.at(3);
                return;
            }
            const int errorCode = reply.at(2);
            if ((errorCode == 2 || errorCode == 3) && a < attempts()) {
                attempt = a;
                continue;
            }
            failWithErrorReply(errorCode);
        }
    });
}

TOrvelPacket TOrvelAPI::NewRequest(std::uint8_t code, const QByteArray &data) const
{
    return TOrvelPacket::request(m_packetSize, code, data);
}

void TOrvelAPI::FinishPacket(TOrvelPacket &packet)
{
    if (packet.hasCounter())
        ++m_counter;
    packet.finish(m_counter);
}

void TOrvelAPI::SendPacket(TOrvelPacket &packet)
{
    FinishPacket(packet);
    // Without a counter nothing tells an old answer from a new one: what is
    // already waiting answers an earlier request.
    if (!packet.hasCounter())
        m_socket.discardPending();
    m_socket.send(packet.data(), packet.size());
}

TOrvelAPI::Receipt TOrvelAPI::receiveAnswer(TOrvelPacket &reply, OrvelClock::time_point deadline)
{
    std::uint8_t buffer[receiveBufferSize];
    const int size = m_socket.receive(buffer, receiveBufferSize, deadline);
    if (size < 0)
        return Receipt::Nothing;
    if (size != m_packetSize)
        throw OrvelException(sizeErrorText(m_packetSize, size));
    reply = TOrvelPacket::fromBytes(buffer, size);
    return reply.checksumValid() ? Receipt::Reply : Receipt::BadChecksum;
}

TOrvelAPI::Receipt TOrvelAPI::receiveReply(TOrvelPacket &reply, OrvelClock::time_point deadline)
{
    for (;;) {
        const Receipt receipt = receiveAnswer(reply, deadline);
        // An answer to an earlier request: dropped, the wait goes on to the same deadline.
        if (receipt == Receipt::Reply && reply.hasCounter() && reply.counter() != m_counter)
            continue;
        return receipt;
    }
}

bool TOrvelAPI::ReceivePacket(TOrvelPacket &reply, int attempt)
{
    const bool last = isLastAttempt(attempt);
    switch (receiveReply(reply, attemptDeadline())) {
    case Receipt::Nothing:
        if (last)
            throw OrvelException(timeoutText);
        return false;
    case Receipt::BadChecksum:
        if (last)
            throw OrvelException(checksumText);
        return false;
    case Receipt::Reply:
        break;
    }
    if (reply.isErrorReply()) {
        const int errorCode = reply.errorCode();
        // The request reached the terminal damaged: the caller sees a reply of
        // the wrong kind and asks again. Any other error reply is the
        // terminal's answer to the request itself (a command it refuses is
        // refused again), and ends it.
        if (errorCode == 2 && !last)
            return true;
        failWithErrorReply(errorCode);
    }
    return true;
}

bool TOrvelAPI::ReceiveAck(int attempt)
{
    TOrvelPacket reply(m_packetSize);
    if (!ReceivePacket(reply, attempt))
        return false;
    if (reply.isAck())
        return true;
    if (isLastAttempt(attempt))
        throw OrvelException(QStringLiteral("Přijata naznámá odpověď!"));
    return false;
}

void TOrvelAPI::writeWithAck(TOrvelPacket &request)
{
    // Every repetition goes out with a new counter value.
    for (int attempt = 1;; ++attempt) {
        SendPacket(request);
        if (ReceiveAck(attempt))
            return;
    }
}

TOrvelPacket TOrvelAPI::requestReply(TOrvelPacket &request, const std::function<bool(const TOrvelPacket &)> &accepted,
                                     const QString &unknownReply)
{
    TOrvelPacket reply(m_packetSize);
    for (int attempt = 1;; ++attempt) {
        SendPacket(request);
        if (!ReceivePacket(reply, attempt))
            continue;
        if (accepted(reply))
            return reply;
        if (isLastAttempt(attempt))
            throw OrvelException(unknownReply);
    }
}

TOrvelPacket TOrvelAPI::read(std::uint8_t code, int replyLength)
{
    TOrvelPacket packet = NewRequest(code);
    return requestReply(
        packet,
        [&](const TOrvelPacket &reply) {
            return reply.code() == code && (replyLength < 0 || reply.length() == replyLength);
        },
        QStringLiteral("Přijata naznámá odpověď!"));
}

} // namespace kvorix::orvel
