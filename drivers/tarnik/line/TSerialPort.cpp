/*
 * Drives one termios device with blocking-style calls that end at a deadline. The constructor
 * opens, locks and configures the descriptor, or throws and leaves nothing open. The Send calls
 * pass through writeBytes and the Receive calls through readBytes; both loop over poll on a
 * non-blocking descriptor and return a byte count, which the callers compare with what they asked
 * for. Input read beyond a request waits in m_input for the next one, so reading and purging must
 * go through this object and not the bare descriptor.
 */
#include "TSerialPort.h"

#include "SystemErrorText.h"

#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kvorix::tarnik {

namespace {

using Clock = std::chrono::steady_clock;

QString systemText(int error) { return systemErrorInWords(error); }

// The B constants need not equal the numeric rates, so a rate is looked up, not cast. An unlisted
// rate gives false and leaves speed alone; SetLineParameters turns that into EINVAL.
bool speedOf(int baudRate, speed_t &speed)
{
    static const struct {
        int rate;
        speed_t speed;
    } speeds[] = {{50, B50},         {75, B75},         {110, B110},       {134, B134},       {150, B150},
                  {200, B200},       {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
                  {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
                  {57600, B57600},   {115200, B115200}, {230400, B230400}, {460800, B460800}, {500000, B500000},
                  {576000, B576000}, {921600, B921600}, {1000000, B1000000}};
    for (const auto &s : speeds) {
        if (s.rate == baudRate) {
            speed = s.speed;
            return true;
        }
    }
    return false;
}

// Never negative, because poll would take a negative wait as endless. Parts of a millisecond are
// cut off: 0.9 ms left gives 0 and counts as expired.
int serialRemainingMs(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

QString TSerialPort::devicePath(const QString &portName)
{
    if (portName.startsWith(u'/'))
        return portName;
    // The number has one to three digits and no leading zero, in either letter case: "com3" gives
    // /dev/ttyS2. "COM0" does not match and falls through to /dev/COM0.
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]{0,2})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto match = com.match(portName);
    if (match.hasMatch())
        return QStringLiteral("/dev/ttyS%1").arg(match.captured(1).toInt() - 1);
    return QStringLiteral("/dev/") + portName;
}

TSerialPort::TSerialPort(const QString &portName) : m_portName(portName)
{
    // The destructor does not run when a constructor throws, so the descriptor has to be closed
    // here. The error comes in by value, which keeps it from being changed by close.
    auto openFailure = [&](int error) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        throw TSerialPortException(QStringLiteral("Chyba č.%1 při otevření portu: %2.\rTakový port neexistuje, nebo "
                                                  "jej využívá jiný proces!")
                                       .arg(error)
                                       .arg(m_portName));
    };
    const QByteArray path = devicePath(portName).toLocal8Bit();
    // O_NONBLOCK keeps open from waiting for a carrier and stays set afterwards: writeBytes relies
    // on EAGAIN from a full queue to reach its poll. O_NOCTTY keeps the port from becoming the
    // controlling terminal, O_CLOEXEC keeps it out of programs started later.
    m_fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        openFailure(errno);
    struct stat st {};
    if (::fstat(m_fd, &st) != 0)
        openFailure(errno);
    // A regular file, or a character device that is no terminal, opens without error; it is
    // refused here as ENOTTY before any terminal setting is tried.
    if (!S_ISCHR(st.st_mode) || !::isatty(m_fd))
        openFailure(ENOTTY);
    // A lock held elsewhere is reported as EBUSY, so the number in the message says "busy" and not
    // "try again".
    if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        openFailure(errno == EWOULDBLOCK ? EBUSY : errno);
    if (::ioctl(m_fd, TIOCEXCL) != 0)
        openFailure(errno);

    // A port handle moves bytes unchanged: no line editing, echo, translation
    // or flow control; reads never block in the kernel (poll waits instead).
    termios t {};
    if (::tcgetattr(m_fd, &t) != 0)
        openFailure(errno);
    ::cfmakeraw(&t);
    // CLOCAL makes the port ignore the carrier line, so a device that does not drive it can still
    // be used; CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag &= ~CRTSCTS;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        openFailure(errno);

    // The value read is not used, only whether the request works. ENOTTY and EINVAL mark a device
    // without modem lines; after another error the flag stays true, and a later DTR call reports
    // its own failure.
    int lines = 0;
    if (::ioctl(m_fd, TIOCMGET, &lines) != 0)
        m_hasModemLines = !(errno == ENOTTY || errno == EINVAL);
    // Bytes that arrived before raw mode was set may have been translated or echoed, so the port
    // starts with empty queues.
    Purge();
}

TSerialPort::~TSerialPort()
{
    if (m_fd < 0)
        return;
    // What was written goes out before the port closes (the last confirmation
    // of a transfer among it); only unread input is dropped.
    ::tcdrain(m_fd);
    ::tcflush(m_fd, TCIFLUSH);
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
}

// The last two texts are put in by one arg call, so a "%3" inside a port name stays as it is and
// is not taken for a place marker.
void TSerialPort::fail(int error, const QString &what) const
{
    throw TSerialPortException(
        QStringLiteral("Chyba č.%1 %2 !\r%3").arg(error).arg(what, systemText(error)));
}

void TSerialPort::SetLineParameters(int baudRate, std::uint8_t dataBits, std::uint8_t parity, std::uint8_t stopBits)
{
    // Starts from the current settings, so the raw mode set by the constructor is kept. All
    // changes are made to this copy and reach the port at once in tcsetattr; a refused value
    // leaves the port as it was.
    termios t {};
    if (::tcgetattr(m_fd, &t) != 0)
        fail(errno, QStringLiteral("při čtení paramerů portu: ") + m_portName);
    const QString setting = QStringLiteral("při nastavení paramerů portu: ") + m_portName;
    speed_t speed {};
    if (!speedOf(baudRate, speed) || dataBits < 5 || dataBits > 8 || parity > SpaceParity || stopBits > TwoStopBits)
        fail(EINVAL, setting);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~CSIZE;
    t.c_cflag |= dataBits == 5 ? CS5 : dataBits == 6 ? CS6 : dataBits == 7 ? CS7 : CS8;
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    // The three parity flags were cleared above, so no parity needs no case of its own. CMSPAR
    // makes the parity bit constant: 1 with PARODD (mark), 0 without it (space).
    switch (parity) {
    case OddParity: t.c_cflag |= PARENB | PARODD; break;
    case EvenParity: t.c_cflag |= PARENB; break;
    case MarkParity: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SpaceParity: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (stopBits == OneStopBit)
        t.c_cflag &= ~CSTOPB;
    else
        t.c_cflag |= CSTOPB;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0)
        fail(errno, setting);
}

// The time-outs live in the object: the system keeps none for a port.
void TSerialPort::SetWriteTimeout(int ms) { m_writeTimeout = ms; }

// Zero switches a limit off. With both at zero readBytes waits until the bytes come, the other
// side hangs up or an error occurs.
void TSerialPort::SetReadTimeouts(int totalMs, int intervalMs)
{
    m_readTotal = totalMs;
    m_readInterval = intervalMs;
}

void TSerialPort::Purge()
{
    // The object's own buffer must go together with the kernel queues, or readBytes would still
    // hand out old bytes. TCIOFLUSH works in both directions: output not yet sent is lost too.
    m_input.clear();
    ::tcflush(m_fd, TCIOFLUSH);
}

void TSerialPort::modemLine(bool raise)
{
    if (!m_hasModemLines)
        return;
    int bits = TIOCM_DTR;
    // TIOCMBIS and TIOCMBIC change just the bits passed, so RTS keeps its state.
    if (::ioctl(m_fd, raise ? TIOCMBIS : TIOCMBIC, &bits) != 0) {
        fail(errno, (raise ? QStringLiteral("při nastavení") : QStringLiteral("při rušení"))
                        + QStringLiteral(" DTR (data-terminal-ready) signálu na lince portu: ") + m_portName);
    }
}

void TSerialPort::SetDTR() { modemLine(true); }
void TSerialPort::ClearDTR() { modemLine(false); }

QString TSerialPort::opText(Op op, bool sending, int count) const
{
    if (sending) {
        switch (op) {
        case Op::Char: return QStringLiteral("při posílání znaku na port: ") + m_portName;
        case Op::Byte: return QStringLiteral("při posílání byte na port: ") + m_portName;
        case Op::Block:
            return QStringLiteral("při posílání bloku znaků o velikosti %1 na port: ").arg(count) + m_portName;
        }
    }
    switch (op) {
    case Op::Char: return QStringLiteral("při příjmu znaku z portu: ") + m_portName;
    case Op::Byte: return QStringLiteral("při příjmu byte z portu: ") + m_portName;
    case Op::Block: return QStringLiteral("při příjmu bloku znaků o velikosti %1 z portu: ").arg(count) + m_portName;
    }
    return {};
}

int TSerialPort::writeBytes(const std::uint8_t *data, int count, Op op)
{
    // One deadline covers both handing the bytes to the kernel and waiting for them to leave. A
    // write time-out of 0 means no deadline, and end is then not consulted.
    const auto end = Clock::now() + std::chrono::milliseconds(m_writeTimeout);
    int written = 0;
    while (written < count) {
        // Writing is tried before waiting; poll comes in when the queue takes nothing more. A
        // time-out leaves the loop with a short count and throws nothing.
        const ssize_t n = ::write(m_fd, data + written, static_cast<size_t>(count - written));
        if (n > 0) {
            written += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            fail(errno, opText(op, true, count));
        if (n < 0 && errno == EINTR)
            continue;
        const int wait = m_writeTimeout > 0 ? serialRemainingMs(end) : -1;
        if (wait == 0)
            break;
        pollfd p {m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0 && errno != EINTR)
            fail(errno, opText(op, true, count));
        if (r == 0)
            break;
    }
    // A partial write has already run out of time, so only a complete one is waited for. If 3 of
    // 10 bytes are still queued at the deadline, the result is 7 and SendBlock answers false.
    if (written == count)
        written -= unsentAfterWaiting(end);
    return written;
}

int TSerialPort::unsentAfterWaiting(std::chrono::steady_clock::time_point end)
{
    // A write ends when its bytes have left the port, not when the kernel has
    // taken them: the read time-outs of the echo and the reply start then, and
    // an RS485 converter turned to receiving any sooner cuts off the end.
    for (;;) {
        int queued = 0;
        if (::ioctl(m_fd, TIOCOUTQ, &queued) != 0 || queued <= 0)
            break; // a port that cannot tell has sent what it took
        if (m_writeTimeout > 0 && serialRemainingMs(end) == 0) {
            // Not out within the write time-out: those bytes are not sent at all.
            ::tcflush(m_fd, TCOFLUSH);
            return queued;
        }
        ::usleep(500);
    }
    // The last characters in the port's own buffer, a few at most.
    ::tcdrain(m_fd);
    return 0;
}

int TSerialPort::readBytes(std::uint8_t *data, int count, Op op)
{
    int got = 0;
    // Surplus bytes from an earlier read are used first; a request they fill completely returns
    // without touching the device.
    const auto take = [&] { takeBuffered(m_input, data, count, got); };
    take();
    const auto end = Clock::now() + std::chrono::milliseconds(m_readTotal);
    while (got < count) {
        int wait = -1;
        if (m_readTotal > 0)
            wait = serialRemainingMs(end);
        // The interval counts only after the first byte. With total 5000 and interval 100 the
        // first byte may take 5000 ms, and each later wait is 100 ms or the rest of the total,
        // whichever is less.
        if (got > 0 && m_readInterval > 0)
            wait = wait < 0 ? m_readInterval : std::min(wait, m_readInterval);
        // An expired total gives a wait of 0, and poll still looks once, so bytes that have
        // already arrived are taken even after the deadline.
        pollfd p {m_fd, POLLIN, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            fail(errno, opText(op, false, count));
        }
        if (r == 0)
            break;
        char chunk[4096];
        const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                continue;
            fail(errno, opText(op, false, count));
        }
        if (n == 0)
            break; // the other side hung up: nothing more will come
        m_input.append(chunk, n);
        take();
    }
    return got;
}

int TSerialPort::read(std::uint8_t *data, int count) { return readBytes(data, count, Op::Block); }

// Differs from SendByte in the error text only; the byte on the line is the same.
bool TSerialPort::SendChar(char c)
{
    const auto b = static_cast<std::uint8_t>(c);
    return writeBytes(&b, 1, Op::Char) == 1;
}

bool TSerialPort::SendByte(std::uint8_t b) { return writeBytes(&b, 1, Op::Byte) == 1; }

bool TSerialPort::SendBlock(const std::uint8_t *data, int count)
{
    return writeBytes(data, count, Op::Block) == count;
}

bool TSerialPort::SendString(const QByteArray &ansiText)
{
    if (ansiText.isEmpty())
        return true;
    return SendBlock(reinterpret_cast<const std::uint8_t *>(ansiText.constData()), static_cast<int>(ansiText.size()));
}

bool TSerialPort::ReceiveChar(char &c)
{
    std::uint8_t b = 0;
    if (readBytes(&b, 1, Op::Char) != 1)
        return false;
    c = static_cast<char>(b);
    return true;
}

bool TSerialPort::ReceiveByte(std::uint8_t &b) { return readBytes(&b, 1, Op::Byte) == 1; }

// False can follow a partial read: the bytes that came are already in data and gone from the
// buffer. A caller that needs their number uses read.
bool TSerialPort::ReceiveBlock(std::uint8_t *data, int count) { return readBytes(data, count, Op::Block) == count; }

bool TSerialPort::ReceiveString(QByteArray &ansiText, char terminator, bool keepTerminator)
{
    try {
        // Collected apart from ansiText, so a time-out leaves the caller's text untouched; the
        // characters received until then are lost.
        QByteArray text;
        for (;;) {
            char c = 0;
            // Each character is a request of its own, so the total time-out starts anew every time
            // and the interval never applies. The total thus limits the gap between characters,
            // not the length of the whole string.
            if (!ReceiveChar(c))
                return false;
            if (c != terminator || keepTerminator)
                text.append(c);
            if (c == terminator) {
                ansiText = text;
                return true;
            }
        }
    } catch (const TGException &e) {
        throw TSerialPortException(QStringLiteral("Chyba při příjmu řetězce z portu: ") + m_portName
                                   + QStringLiteral(" !\r") + e.message());
    }
}

} // namespace kvorix::tarnik
