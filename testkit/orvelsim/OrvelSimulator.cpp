/*
 * Plays a terminal over UDP on the loopback: it checks request frames, keeps the state they write
 * and answers in the same frame format, with faults added on demand. A server thread receives each
 * datagram and passes it to handle, which records it, gets a reply from the test's responder or
 * from answer, and hands an ordinary reply to sendReply, where most faults are applied. Delayed
 * datagrams wait in a queue that the same thread empties. Test code reads and changes the state
 * through the public methods, which share one mutex with the thread. Requests can also be held
 * back from an acknowledgement on and processed later, as if the network had delayed them.
 */
#include "OrvelSimulator.h"

#include <QDateTime>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace kvorix::testkit {

namespace {

using Clock = std::chrono::steady_clock;

// The end-around-carry sum of the frame, written independently of the driver.
std::uint8_t checksum(const QByteArray &bytes, int count)
{
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += static_cast<std::uint8_t>(bytes.at(i));
        // Folding the carry back after each byte keeps the sum within 8 bits: 0xF0 + 0x20 = 0x110
        // becomes 0x10 + 1 = 0x11.
        sum = (sum & 0xFF) + (sum >> 8);
    }
    return static_cast<std::uint8_t>(sum);
}

// Two decimal digits in one byte, for values from 0 to 99: 59 becomes 5 * 16 + 9 = 0x59.
int bcd(int value) { return (value / 10) * 16 + value % 10; }
int fromBcd(int byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

// Binding to port 0 lets the system choose a free port; getsockname then writes the chosen one
// into address, where the caller reads it. The caller owns the descriptor.
int openUdp(sockaddr_in &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        throw std::runtime_error("simulator: no socket");
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("simulator: cannot bind");
    return fd;
}

// Zero or a negative n switches a fault off; with n = 3 it strikes at counts 3, 6, 9 and so on.
bool every(int n, int count) { return n > 0 && count % n == 0; }

} // namespace

// The state and the thread behind the public class. The descriptors, port and packet size stay as
// the constructor set them; the terminal's state, queues and counters are guarded by mutex, which
// handle and the methods it calls expect to be held already.
struct OrvelSimulator::Server {
    Server(int firmware, int type) : firmwareVersion(firmware), terminalType(type)
    {
        // Type 1 with firmware 12 uses 53-byte packets and with firmware 13 62-byte ones; for type
        // 2 the change comes between 6 and 7. Only the longer packet carries a counter.
        size = (type == 1 && firmware < 13) || (type == 2 && firmware < 7) ? 53 : 62;
        // The blocks start as zeros at full length, so that reading them before anything was
        // written gives a complete answer.
        functionData = QByteArray(type == 2 ? 47 : 19, '\0');
        configuration = QByteArray(type == 2 ? 33 : 24, '\0');
        network = QByteArray(26, '\0');
        relays = QByteArray(48, '\0');
        resets = QByteArray(8, '\0');
        sockaddr_in address{};
        fd = openUdp(address);
        port = ntohs(address.sin_port);
        // A second socket has a port of its own, from which answers can be sent that do not come
        // from the terminal's address.
        sockaddr_in other{};
        otherFd = openUdp(other);
        if (::pipe2(wake, O_CLOEXEC) != 0)
            throw std::runtime_error("simulator: no pipe");
        // Started last, because the thread uses the sockets and the pipe at once.
        thread = std::thread([this] { run(); });
    }

    ~Server()
    {
        // The flag is set before the byte is written, so the thread that poll wakes finds it. The
        // descriptors are closed after the join, when nothing polls them any more.
        stop = true;
        const char c = 0;
        [[maybe_unused]] auto written = ::write(wake[1], &c, 1);
        thread.join();
        ::close(fd);
        ::close(otherFd);
        ::close(wake[0]);
        ::close(wake[1]);
    }

    // ---- the socket side ----

    // A datagram to send later, to the client that asked for it.
    struct Pending {
        Clock::time_point at;
        QByteArray bytes;
        bool otherPort = false;
        sockaddr_storage to{};
        socklen_t toLength = 0;
    };

    void run()
    {
        while (!stop) {
            // Waits 20 ms at most: releaseHeld can queue a delayed reply from the test's thread
            // without waking this one, and it must be noticed soon.
            int timeout = 20;
            {
                std::lock_guard lock(mutex);
                const auto now = Clock::now();
                for (const Pending &p : pending) {
                    // Rounded up, so that a datagram due in 0.4 ms gives a wait of 1 ms and not a
                    // busy loop with 0. An overdue one is negative and becomes 0 below.
                    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(p.at - now).count();
                    timeout = std::max<int>(0, std::min<int>(timeout, static_cast<int>(wait)));
                }
                if (faults.staleStream)
                    timeout = std::min(timeout, 2);
            }
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake[0], POLLIN, 0}};
            ::poll(fds, 2, timeout);
            if (fds[0].revents & POLLIN) {
                char buffer[2048];
                sockaddr_storage from{};
                socklen_t fromLength = sizeof from;
                const ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&from),
                                             &fromLength);
                if (n > 0) {
                    std::lock_guard lock(mutex);
                    const QByteArray request(buffer, static_cast<int>(n));
                    // A held request is only stored: it is not counted, recorded or answered
                    // before releaseHeld.
                    if (holding(request, from, fromLength)) {
                        held.push_back(request);
                    } else {
                        // Replies go to whoever sent last, so the address must be set before the
                        // request is handled.
                        client = from;
                        clientLength = fromLength;
                        handle(request);
                    }
                }
            }
            // Runs after every wake, also after a mere timeout, since that is when delayed
            // datagrams fall due.
            std::lock_guard lock(mutex);
            sendDue();
            if (faults.staleStream && !streamReply.isEmpty())
                transmit(streamReply, false);
        }
    }

    // Whether the request is held on its way: from the next acknowledgement
    // on, everything its sender sends, while the hold lasts.
    bool holding(const QByteArray &request, const sockaddr_storage &from, socklen_t fromLength)
    {
        // Once one request is held, later ones from the same address join it, which keeps their
        // order; other clients are served as usual.
        if (!held.empty())
            return heldLength == fromLength && std::memcmp(&heldFrom, &from, size_t(fromLength)) == 0;
        if (!holdFromNextAck || request.size() < 2 || static_cast<std::uint8_t>(request.at(1)) != 0xAA)
            return false;
        holdFromNextAck = false;
        heldFrom = from;
        heldLength = fromLength;
        // The callback runs once, on the server thread and with mutex held, before the request is
        // in the held list. It must not call a simulator method that takes the lock, or it would
        // wait for itself.
        if (const auto whenHeld = std::exchange(onHold, {}))
            whenHeld();
        return true;
    }

    void transmit(const QByteArray &bytes, bool otherPort) { transmitTo(bytes, otherPort, client, clientLength); }

    void transmitTo(const QByteArray &bytes, bool otherPort, const sockaddr_storage &to, socklen_t toLength)
    {
        ::sendto(otherPort ? otherFd : fd, bytes.constData(), static_cast<size_t>(bytes.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), toLength);
    }

    // Without a delay the datagram leaves at once; otherwise the client's address is stored with
    // it, because another client may have become the current one by the time it is due.
    void schedule(const QByteArray &bytes, std::chrono::milliseconds delay, bool otherPort = false)
    {
        if (delay.count() == 0)
            transmit(bytes, otherPort);
        else
            pending.push_back({Clock::now() + delay, bytes, otherPort, client, clientLength});
    }

    // Datagrams found due in the same pass leave in the order they were queued, not by their due
    // times.
    void sendDue()
    {
        const auto now = Clock::now();
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->at <= now) {
                transmitTo(it->bytes, it->otherPort, it->to, it->toLength);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- frames ----

    // Whether the request's length fits its size and its checksum is right.
    static bool frameValid(const QByteArray &request)
    {
        // The first byte counts the code and the data. In a 62-byte request with length 1 the code
        // is at 1, the counter at 2 to 5 and the checksum at 6. The position is tested against the
        // size before the checksum is read there.
        const int n = static_cast<int>(request.size());
        if (n != 62 && n != 53)
            return false;
        const int length = static_cast<std::uint8_t>(request.at(0));
        const int at = length + 1 + (n == 62 ? 4 : 0);
        return length >= 1 && at < n && checksum(request, at) == static_cast<std::uint8_t>(request.at(at));
    }

    QByteArray frame(std::uint8_t code, const QByteArray &data, quint32 counter) const
    {
        return OrvelSimulator::frame(size, code, data, counter);
    }

    static int checksumAt(const QByteArray &packet)
    {
        return static_cast<std::uint8_t>(packet.at(0)) + 1 + (packet.size() == 62 ? 4 : 0);
    }

    // A copy of a reply whose counter is one less: what an old answer looks like.
    static QByteArray staleCopy(const QByteArray &reply)
    {
        // A 53-byte reply has no counter, so its copy is the same as the reply. In a 62-byte one,
        // counter 0 wraps to 0xFFFFFFFF.
        const int length = static_cast<std::uint8_t>(reply.at(0));
        return OrvelSimulator::frame(static_cast<int>(reply.size()), static_cast<std::uint8_t>(reply.at(1)),
                                     reply.mid(2, length - 1), counterOf(reply) - 1);
    }

    // ---- the terminal ----

    void handle(const QByteArray &request)
    {
        // Counted and recorded before any fault applies, so a test also sees the requests that
        // were dropped.
        ++requestCount;
        requests << request;
        if (request.size() >= 2)
            codes << static_cast<std::uint8_t>(request.at(1));
        if (every(faults.dropRequestEvery, requestCount))
            return;
        if (responder) {
            // What the responder returns replaces the whole answer, and an empty list means
            // silence; without a value the terminal answers itself. It runs with mutex held. Its
            // datagrams bypass sendReply and the reply faults there.
            if (auto datagrams = responder(request)) {
                for (const Datagram &d : *datagrams)
                    schedule(d.bytes, d.delay);
                return;
            }
        }
        const quint32 counter = counterOf(request);
        QByteArray reply;
        // A damaged frame is refused with code 0x15 and changes no terminal state.
        if (!frameValid(request))
            reply = frame(0x15, QByteArray(1, '\x02'), counter);
        else
            reply = answer(request, counter);
        // An empty array from answer means that the terminal stays silent.
        if (reply.isEmpty())
            return;
        // The request has been carried out, but its true reply is withheld; run keeps sending this
        // copy with the old counter until the faults are set anew or another reply takes its
        // place.
        if (faults.staleStream) {
            streamReply = staleCopy(reply);
            return;
        }
        sendReply(reply);
    }

    void sendReply(const QByteArray &reply)
    {
        // Counts replies apart from requests, so the reply faults keep their own rhythm when
        // requests are dropped.
        ++replyCount;
        // Sent ahead of the real reply, so the client meets the old counter first. The very first
        // reply has no predecessor and gets no copies.
        for (int i = 0; i < faults.staleCopiesBeforeReply && !lastReply.isEmpty(); ++i)
            schedule(staleCopy(lastReply), std::chrono::milliseconds(0));
        if (every(faults.otherPortReplyEvery, replyCount)) {
            // The same frame with other data, from another port: a stranger's answer.
            QByteArray forged = reply;
            // Overwrites the data and leaves length, code and counter: with length 3, bytes 2 and
            // 3 change. The checksum is then made right again, so that the sender's port is what
            // gives the frame away, apart from its data.
            for (int i = 2; i < static_cast<std::uint8_t>(reply.at(0)) + 1; ++i)
                forged[i] = static_cast<char>(0xEE);
            forged[checksumAt(forged)] = static_cast<char>(checksum(forged, checksumAt(forged)));
            schedule(forged, std::chrono::milliseconds(0), true);
        }
        // Remembered before the reply can be dropped or spoiled, so even a reply the client never
        // got can come back later as a stale copy.
        lastReply = reply;
        if (every(faults.dropReplyEvery, replyCount))
            return;
        QByteArray bytes = reply;
        // An exclusive or with a non-zero value changes the checksum whatever it was, so the frame
        // is sure to fail the check.
        if (every(faults.corruptReplyEvery, replyCount))
            bytes[checksumAt(bytes)] = static_cast<char>(bytes.at(checksumAt(bytes)) ^ 0x5A);
        // The two delays add up: with a reply delay of 10 ms and a late delay of 200 ms, a late
        // reply leaves after 210 ms.
        const auto delay = faults.replyDelay + (every(faults.lateReplyEvery, replyCount) ? faults.lateDelay
                                                                                     : std::chrono::milliseconds(0));
        schedule(bytes, delay);
        if (every(faults.duplicateReplyEvery, replyCount))
            schedule(bytes, delay + faults.duplicateDelay);
    }

    TDateTime now() const { return Now() + clockOffset; }

    // Carries out a valid request and returns the reply frame, or an empty array for no reply. The
    // length includes the code byte, so a length of 10 means nine data bytes. Refusals use code
    // 0x15 with an error number; plain acceptance uses 0x06.
    QByteArray answer(const QByteArray &request, quint32 counter)
    {
        const int length = static_cast<std::uint8_t>(request.at(0));
        const std::uint8_t code = static_cast<std::uint8_t>(request.at(1));
        const QByteArray data = request.mid(2, length - 1);
        const auto byte = [&](int i) { return static_cast<std::uint8_t>(data.at(i)); };
        // The low byte comes first: 0x2C, 0x01 is 300.
        const auto word = [&](int i) { return byte(i) | (byte(i + 1) << 8); };
        const QByteArray ack = frame(0x06, {}, counter);
        const auto error = [&](int errorCode) { return frame(0x15, QByteArray(1, static_cast<char>(errorCode)), counter); };
        const auto reply = [&](const QByteArray &d) { return frame(code, d, counter); };
        const bool controlUnit = terminalType == 2;

        switch (code) {
        case 0xB8: {
            QByteArray d;
            d.append(static_cast<char>(firmwareVersion));
            d.append(static_cast<char>(terminalType));
            return reply(d);
        }
        case 0xA4: {
            // Date and time go out as BCD, the year with two digits, followed by the card count
            // and the number of stored records, each in two bytes with the low one first.
            quint16 y, m, d, h, n, s, ms;
            DecodeDate(now(), y, m, d);
            DecodeTime(now(), h, n, s, ms);
            QByteArray out;
            for (int v : {int(d), int(m), y % 100, int(h), int(n), int(s)})
                out.append(static_cast<char>(bcd(v)));
            for (int v : {cardCountValue, static_cast<int>(history.size())}) {
                out.append(static_cast<char>(v & 0xFF));
                out.append(static_cast<char>(v >> 8));
            }
            return reply(out);
        }
        case 0xA5: {
            if (length != 10)
                return error(3);
            // A first byte of 0x80 leaves the clock alone and sets just the card count. Otherwise
            // the year comes in two BCD bytes: 0x20 and 0x24 give 2024.
            if (byte(0) != 0x80) {
                const int year = fromBcd(byte(2)) * 100 + fromBcd(byte(3));
                const TDateTime set = EncodeDate(year, fromBcd(byte(1)), fromBcd(byte(0)))
                    + EncodeTime(fromBcd(byte(4)), fromBcd(byte(5)), fromBcd(byte(6)), 0);
                // Keeps the difference from the computer's time, not the time itself, so that the
                // simulated clock goes on running.
                clockOffset = set - Now();
            }
            cardCountValue = word(7);
            return ack;
        }
        case 0xA1:
            return reply(network);
        case 0xB9:
            return reply(resets);
        case 0xAD:
            return reply(functionData);
        case 0xAE:
            if (length != (controlUnit ? 44 : 19))
                return error(3);
            // Replaces the front of the block only: a control unit sends 43 of its 47 bytes, the
            // others 18 of 19, and the rest keeps its value.
            functionData.replace(0, data.size(), data);
            return ack;
        case 0xB7:
            return reply(configuration);
        case 0xB6:
            if (length != (controlUnit ? 34 : 25))
                return error(3);
            configuration = data;
            return ack;
        case 0xBF:
            return reply(readerStates);
        case 0xAF:
            if (length != 43)
                return error(3);
            texts[byte(0)] = data;
            return ack;
        case 0xF0:
            if (length != 36)
                return error(3);
            conditional = data;
            return ack;
        case 0xAC: {
            // The length depends on the firmware: 16 for version 1, 23 for versions 2 to 16, 24
            // from 17 on.
            const int expected = firmwareVersion < 2 ? 16 : firmwareVersion <= 16 ? 23 : 24;
            if (length != expected)
                return error(3);
            // The first two data bytes form the key, 3 and 4 giving 34, and are cut from the
            // stored text.
            operationTexts[byte(0) * 10 + byte(1)] = data.mid(2);
            return ack;
        }
        case 0xB3:
            // One code has two forms, told apart by length: 3 carries a single mask byte, 10
            // carries eight bytes after the number.
            if (length == 3)
                lockMasks[byte(0)] = byte(1);
            else if (length == 10)
                readerRelayMasks[byte(0)] = data.mid(1);
            else
                return error(3);
            return ack;
        case 0xBA:
            if (length != 34)
                return error(3);
            buttonRelayMasks[byte(0)] = data.mid(1);
            return ack;
        case 0xBD:
            if (length != 5)
                return error(3);
            eventRelays << data;
            return ack;
        case 0xD2:
            if (length != 18)
                return error(3);
            active = data;
            return ack;
        case 0xB5:
            // The first data byte counts entries of three bytes: 4 entries need 4 * 3 bytes plus
            // the code and the count, a length of 14.
            if (length != 3 * byte(0) + 2)
                return error(3);
            defaultTimes = data;
            return ack;
        case 0xA7:
            if (length != (controlUnit ? 29 : 51))
                return error(3);
            // Stored whole under its index, so a second write to an index replaces the first. The
            // card count is not touched here.
            cards[word(0)] = data;
            return ack;
        case 0xB4:
            if (length != 32)
                return error(3);
            extraPlans[word(0)] = data;
            return ack;
        case 0xB1:
            if (length != (controlUnit ? 9 : 7) || byte(0) == 0)
                return error(1);
            accessPlans[byte(0)] = data;
            return ack;
        case 0xB2:
            planLists[byte(0)] = data.mid(1);
            return ack;
        case 0xA8:
        case 0xA9: {
            // Asked first or again, the answer is the oldest record, code A8.
            if (history.empty())
                return error(4);
            // Reading leaves the record in the history, so it can be asked for again; the
            // acknowledgement below removes it.
            return frame(0xA8, QByteArray(reinterpret_cast<const char *>(history.front().data()), 11), counter);
        }
        case 0xAA: {
            ++ackCount;
            // The terminal acts as if the acknowledgement never arrived: the record stays. A
            // passage may be added at this moment, to show what the client does when the history
            // grows meanwhile.
            if (every(faults.dropAckEvery, ackCount)) {
                if (faults.passageAtDroppedAck)
                    history.push_back(*faults.passageAtDroppedAck);
                return {};
            }
            if (every(faults.refuseAckEvery, ackCount))
                return error(2);
            // An acknowledgement is either the single byte 0x56, which stands for whatever record
            // is oldest, or a copy of the record, which must equal the oldest in all 11 bytes.
            const bool oneByte = length == 2 && byte(0) == 0x56;
            const bool matching = length == 12 && !history.empty()
                && QByteArray(reinterpret_cast<const char *>(history.front().data()), 11) == data;
            if (faults.refuseForeignAck && !oneByte && !matching)
                return error(3);
            // With nothing left to remove it is still accepted, unless the check above refused it;
            // a repeated 0x56 therefore does no harm.
            if (history.empty())
                return ack;
            // A copy of some other record, when not refused, is acknowledged without removing
            // anything.
            if (oneByte || matching) {
                removed.push_back(history.front());
                history.pop_front();
            }
            // Comes after the removal: the record is gone although the client hears nothing, so a
            // client that repeats 0x56 now would remove the next one.
            if (every(faults.loseAckAnswerEvery, ackCount))
                return {};
            return ack;
        }
        case 0xA0:
            if (length != 2)
                return error(3);
            return ack;
        case 0xA2:
            if (length != 21)
                return error(3);
            // Replaces the first 20 of 26 bytes; the last six stay as they were.
            network.replace(0, 20, data);
            return ack;
        case 0xA3:
            if (length != 7)
                return error(3);
            return reply(data + QByteArray(1, '\0'));
        case 0xB0:
            // The length is tested first, so that byte 1 exists when it is read. A count of 10
            // there requires a length of 16.
            if (length < 6 || length != byte(1) + 6)
                return error(3);
            return ack;
        case 0xBB:
            return reply(relays);
        case 0xBC:
            if (length != 3 || byte(0) < 1 || byte(0) > 32)
                return error(1);
            // Only numbers 17 to 24 change the state, each in two places: 18 sets bytes 1 and 33.
            // The other numbers up to 32 are accepted without effect.
            if (byte(0) >= 17 && byte(0) <= 24) {
                const int i = byte(0) - 17;
                relays[i] = static_cast<char>(byte(1) ? 1 : 0);
                relays[32 + i] = static_cast<char>(byte(1) ? 1 : 0);
            }
            return ack;
        case 0xD0:
            if (length != 4)
                return error(3);
            // These are the last three bytes of the control unit's 47-byte block, beyond the part
            // that 0xAE writes; other types accept the request and keep nothing.
            if (controlUnit) {
                functionData[44] = data.at(0);
                functionData[45] = data.at(1);
                functionData[46] = data.at(2);
            }
            return ack;
        case 0xD1: {
            if (length != 7 || byte(1) != 3 || byte(2) != 3)
                return error(3);
            // The reply carries the number held before the request: changing 1 to 5 answers 1, and
            // the next query answers 5. A zero first byte only asks.
            const int old = readerNumberValue;
            if (byte(0))
                readerNumberValue = byte(3);
            QByteArray d;
            d.append(static_cast<char>(old));
            d.append('\0');
            d.append(readerVersion);
            return frame(0xD1, d, counter);
        }
        default:
            return error(3);
        }
    }

    int firmwareVersion;
    int terminalType;
    int size = 62;
    int fd = -1;
    int otherFd = -1;
    int port = 0;
    int wake[2] = {-1, -1};
    std::atomic<bool> stop{false};
    std::thread thread;
    // Not recursive: code that runs under it, such as the responder or the hold callback, must not
    // lock it again.
    mutable std::mutex mutex;

    sockaddr_storage client{};
    socklen_t clientLength = 0;
    bool holdFromNextAck = false;
    std::function<void()> onHold;
    QList<QByteArray> held;
    sockaddr_storage heldFrom{};
    socklen_t heldLength = 0;
    std::vector<Pending> pending;
    OrvelFaults faults;
    Responder responder;
    int requestCount = 0;
    int replyCount = 0;
    int ackCount = 0;
    QByteArray lastReply;
    QByteArray streamReply;
    QList<int> codes;
    QList<QByteArray> requests;
    int readerNumberValue = 1;
    char readerVersion = 'A';

    // Added to the computer's time, in days as TDateTime counts them; 0.5 puts the terminal twelve
    // hours ahead.
    double clockOffset = 0;
    int cardCountValue = 0;
    std::deque<OrvelRecordBytes> history;
    std::vector<OrvelRecordBytes> removed;
    std::map<int, QByteArray> cards, extraPlans, accessPlans, planLists, operationTexts, readerRelayMasks,
        buttonRelayMasks, texts;
    std::map<int, int> lockMasks;
    QList<QByteArray> eventRelays;
    QByteArray defaultTimes, functionData, configuration, conditional, active, network, resets, readerStates, relays;
};

OrvelSimulator::OrvelSimulator(int firmwareVersion, int terminalType)
    : m_server(std::make_unique<Server>(firmwareVersion, terminalType))
{
}

OrvelSimulator::~OrvelSimulator() = default;

// Builds length, code, data, the counter in 62-byte packets, then the checksum, with zeros up to
// the size. One data byte in a 62-byte packet gives length 2, the counter at 3 to 6 and the
// checksum at 7. The data may have at most 55 bytes there and 50 in a 53-byte packet, or the
// checksum would fall outside.
QByteArray OrvelSimulator::frame(int size, std::uint8_t code, const QByteArray &data, quint32 counter)
{
    QByteArray packet(size, '\0');
    const int length = 1 + static_cast<int>(data.size());
    packet[0] = static_cast<char>(length);
    packet[1] = static_cast<char>(code);
    packet.replace(2, data.size(), data);
    int at = length + 1;
    if (size == 62) {
        for (int i = 0; i < 4; ++i)
            packet[at + i] = static_cast<char>((counter >> (8 * i)) & 0xFF);
        at += 4;
    }
    packet[at] = static_cast<char>(checksum(packet, at));
    return packet;
}

// Returns 0 when there is no counter: for an empty packet, another size, or a length that would
// push the checksum past the end. The bytes are read from the highest down, since the lowest is
// stored first.
quint32 OrvelSimulator::counterOf(const QByteArray &packet)
{
    const int length = packet.isEmpty() ? 0 : static_cast<std::uint8_t>(packet.at(0));
    if (packet.size() != 62 || length + 5 >= 62)
        return 0;
    quint32 counter = 0;
    for (int i = 3; i >= 0; --i)
        counter = (counter << 8) | static_cast<std::uint8_t>(packet.at(length + 1 + i));
    return counter;
}

int OrvelSimulator::port() const { return m_server->port; }
int OrvelSimulator::packetSize() const { return m_server->size; }

// Holds the lock until the calling method returns, so the getters copy their result while the
// server thread is kept out.
#define KVORIX_SIM_LOCK std::lock_guard lock(m_server->mutex)

void OrvelSimulator::setFaults(const OrvelFaults &faults)
{
    KVORIX_SIM_LOCK;
    m_server->faults = faults;
    // Ends a running stale stream until the next reply is made. The request and reply counts go
    // on, so a fault set now strikes by the totals since the start.
    m_server->streamReply.clear();
}

void OrvelSimulator::holdFromNextAcknowledgement(std::function<void()> whenHeld)
{
    KVORIX_SIM_LOCK;
    m_server->holdFromNextAck = true;
    m_server->onHold = std::move(whenHeld);
}

bool OrvelSimulator::acknowledgementHeld() const
{
    KVORIX_SIM_LOCK;
    return !m_server->held.empty();
}

// Handles the held requests in their order of arrival, on the caller's thread. The lock is kept
// throughout, so the server thread cannot change the client's address or slip a request in
// between.
void OrvelSimulator::releaseHeld()
{
    KVORIX_SIM_LOCK;
    Server &s = *m_server;
    s.holdFromNextAck = false;
    s.onHold = {};
    const QList<QByteArray> held = std::exchange(s.held, {});
    const sockaddr_storage client = s.client;
    const socklen_t clientLength = s.clientLength;
    // Replies go to the current client, so the held sender takes that place for the loop and the
    // former client is put back afterwards.
    s.client = s.heldFrom;
    s.clientLength = s.heldLength;
    for (const QByteArray &request : held)
        s.handle(request);
    s.client = client;
    s.clientLength = clientLength;
}

void OrvelSimulator::setResponder(Responder responder)
{
    KVORIX_SIM_LOCK;
    m_server->responder = std::move(responder);
}

// Packs card, time and code into 11 bytes, with day, hour and minute split across byte borders.
// Day 21, month 3, 14:35:10 gives 0x05, 0x4D, 0xD1, 0x94 in bytes 5 to 8. The year has five bits
// counted from 2000, so 2024 gives 0xC0 and 2031 is the last that fits. The card takes ten hex
// digits; missing ones at the end leave zero bytes.
OrvelRecordBytes OrvelSimulator::record(const QString &cardHex, int year, int month, int day, int hour, int minute,
                                        int second, int operationCode)
{
    OrvelRecordBytes r{};
    for (int i = 0; i < 5; ++i)
        r[static_cast<size_t>(i)] = static_cast<std::uint8_t>(cardHex.mid(2 * i, 2).toUInt(nullptr, 16));
    r[5] = static_cast<std::uint8_t>((day >> 2) & 0x07);
    r[6] = static_cast<std::uint8_t>(((day & 3) << 6) | ((month & 0x0F) << 2) | ((hour >> 3) & 3));
    r[7] = static_cast<std::uint8_t>(((hour & 7) << 5) | ((minute >> 1) & 0x1F));
    r[8] = static_cast<std::uint8_t>(((minute & 1) << 7) | ((second & 0x3F) << 1));
    r[9] = static_cast<std::uint8_t>(operationCode);
    r[10] = static_cast<std::uint8_t>(((year - 2000) & 0x1F) << 3);
    return r;
}

void OrvelSimulator::addRecord(const OrvelRecordBytes &record)
{
    KVORIX_SIM_LOCK;
    m_server->history.push_back(record);
}

int OrvelSimulator::historyCount() const
{
    KVORIX_SIM_LOCK;
    return static_cast<int>(m_server->history.size());
}

std::vector<OrvelRecordBytes> OrvelSimulator::removedRecords() const
{
    KVORIX_SIM_LOCK;
    return m_server->removed;
}

TDateTime OrvelSimulator::clock() const
{
    KVORIX_SIM_LOCK;
    return m_server->now();
}

void OrvelSimulator::setClock(TDateTime value)
{
    KVORIX_SIM_LOCK;
    m_server->clockOffset = value - Now();
}

int OrvelSimulator::cardCount() const
{
    KVORIX_SIM_LOCK;
    return m_server->cardCountValue;
}

// Cards written at or above the card count stay stored but do not count: with cards 0, 1 and 5 and
// a count of 2 the result is 2.
int OrvelSimulator::cardsInUse() const
{
    KVORIX_SIM_LOCK;
    int inUse = 0;
    for (const auto &card : m_server->cards)
        inUse += card.first < m_server->cardCountValue ? 1 : 0;
    return inUse;
}

std::map<int, QByteArray> OrvelSimulator::cards() const { KVORIX_SIM_LOCK; return m_server->cards; }
std::map<int, QByteArray> OrvelSimulator::extraPlans() const { KVORIX_SIM_LOCK; return m_server->extraPlans; }
std::map<int, QByteArray> OrvelSimulator::accessPlans() const { KVORIX_SIM_LOCK; return m_server->accessPlans; }
std::map<int, QByteArray> OrvelSimulator::planLists() const { KVORIX_SIM_LOCK; return m_server->planLists; }
std::map<int, QByteArray> OrvelSimulator::operationTexts() const { KVORIX_SIM_LOCK; return m_server->operationTexts; }
std::map<int, int> OrvelSimulator::operationLockMasks() const { KVORIX_SIM_LOCK; return m_server->lockMasks; }
std::map<int, QByteArray> OrvelSimulator::readerRelayMasks() const { KVORIX_SIM_LOCK; return m_server->readerRelayMasks; }
std::map<int, QByteArray> OrvelSimulator::buttonRelayMasks() const { KVORIX_SIM_LOCK; return m_server->buttonRelayMasks; }
std::map<int, QByteArray> OrvelSimulator::texts() const { KVORIX_SIM_LOCK; return m_server->texts; }
QList<QByteArray> OrvelSimulator::eventRelays() const { KVORIX_SIM_LOCK; return m_server->eventRelays; }
QByteArray OrvelSimulator::defaultOperationTimes() const { KVORIX_SIM_LOCK; return m_server->defaultTimes; }
QByteArray OrvelSimulator::functionData() const { KVORIX_SIM_LOCK; return m_server->functionData; }
QByteArray OrvelSimulator::configuration() const { KVORIX_SIM_LOCK; return m_server->configuration; }
QByteArray OrvelSimulator::conditionalEvents() const { KVORIX_SIM_LOCK; return m_server->conditional; }
QByteArray OrvelSimulator::activeReaders() const { KVORIX_SIM_LOCK; return m_server->active; }

void OrvelSimulator::setFunctionData(const QByteArray &data) { KVORIX_SIM_LOCK; m_server->functionData = data; }
void OrvelSimulator::setConfiguration(const QByteArray &data) { KVORIX_SIM_LOCK; m_server->configuration = data; }
void OrvelSimulator::setNetworkSettings(const QByteArray &data26) { KVORIX_SIM_LOCK; m_server->network = data26; }

void OrvelSimulator::setResetCounters(int powerFail, int external, int watchdog, int crystalFail)
{
    KVORIX_SIM_LOCK;
    QByteArray bytes;
    // Each counter takes two bytes, low one first, in the order of the parameters, which makes the
    // eight bytes that 0xB9 returns.
    for (int v : {powerFail, external, watchdog, crystalFail}) {
        bytes.append(static_cast<char>(v & 0xFF));
        bytes.append(static_cast<char>(v >> 8));
    }
    m_server->resets = bytes;
}

void OrvelSimulator::setReaderStates(const QByteArray &states) { KVORIX_SIM_LOCK; m_server->readerStates = states; }
QList<int> OrvelSimulator::requestCodes() const { KVORIX_SIM_LOCK; return m_server->codes; }
// Clears the codes alone; the full requests and the counts behind the faults remain.
void OrvelSimulator::clearRequestCodes() { KVORIX_SIM_LOCK; m_server->codes.clear(); }
QList<QByteArray> OrvelSimulator::requests() const { KVORIX_SIM_LOCK; return m_server->requests; }

// Cuts a request down to length, code and data. Without the counter, checksum and padding, two
// requests for the same thing compare equal.
QByteArray OrvelSimulator::commandOf(const QByteArray &request)
{
    return request.isEmpty() ? QByteArray() : request.left(static_cast<std::uint8_t>(request.at(0)) + 1);
}

QByteArray OrvelSimulator::networkSettings() const { KVORIX_SIM_LOCK; return m_server->network; }
QByteArray OrvelSimulator::relayStates() const { KVORIX_SIM_LOCK; return m_server->relays; }
void OrvelSimulator::setRelayStates(const QByteArray &states48) { KVORIX_SIM_LOCK; m_server->relays = states48; }
int OrvelSimulator::readerNumber() const { KVORIX_SIM_LOCK; return m_server->readerNumberValue; }

void OrvelSimulator::setReaderNumber(int number, char version)
{
    KVORIX_SIM_LOCK;
    m_server->readerNumberValue = number;
    m_server->readerVersion = version;
}

} // namespace kvorix::testkit
