// The serial port on a pseudo-terminal: opening, exclusivity, time-outs,
// strings, and the failure texts.

#include "TSerialPort.h"
#include "TarnikTestSupport.h"

#include <QElapsedTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kvorix::tarnik;

namespace {

// The other end of a serial cable: the pty's master side.
class Pty {
public:
    // The slave stays open beside the port under test, so the line does not hang up when that port
    // closes and the same name can be opened again.
    Pty()
    {
        char name[128] = {};
        ::openpty(&master, &slave, name, nullptr, nullptr);
        // Raw mode switches off echo and line editing: bytes sent from the master are not echoed
        // back into available(), and a read need not wait for a line end.
        termios t {};
        ::tcgetattr(slave, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(slave, TCSANOW, &t);
        portName = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        ::close(master);
        ::close(slave);
    }
    void send(const QByteArray &bytes) { ASSERT_EQ(::write(master, bytes.constData(), bytes.size()), bytes.size()); }
    // Takes what the port has written so far, at most 256 bytes. The master is made non-blocking
    // first, as a read with nothing waiting would hang the test; that case gives -1 and so an
    // empty array.
    QByteArray available()
    {
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        char buffer[256];
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        return n > 0 ? QByteArray(buffer, n) : QByteArray();
    }
    int master = -1, slave = -1;
    QString portName;
};

// Opens the port and closes it again on leaving the try block. An empty result means that opening
// succeeded.
QString openFailure(const QString &name)
{
    try {
        TSerialPort port(name);
    } catch (const TSerialPortException &e) {
        return e.message();
    }
    return {};
}

TEST(TarnikSerialPort, MissingOrHeldPortsFailWithTheSystemNumber)
{
    // The number in the text is the errno value: 2 is ENOENT, 25 further down ENOTTY and 16 EBUSY.
    EXPECT_EQ(openFailure(QStringLiteral("/dev/kvorix-no-such-port")),
              QStringLiteral("Chyba č.2 při otevření portu: /dev/kvorix-no-such-port.\rTakový port neexistuje, nebo "
                             "jej využívá jiný proces!"));
    // A file that is no device is no port either.
    EXPECT_TRUE(openFailure(QStringLiteral("/etc/hostname")).startsWith(QStringLiteral("Chyba č.25 ")));

    Pty pty;
    auto first = std::make_unique<TSerialPort>(pty.portName);
    // The second opening is refused although both come from the same process.
    EXPECT_TRUE(openFailure(pty.portName).startsWith(QStringLiteral("Chyba č.16 při otevření portu: ")));
    first.reset();
    EXPECT_EQ(openFailure(pty.portName), QString()) << "closing gives the port free";
}

TEST(TarnikSerialPort, NamesOfPorts)
{
    // COM ports count from 1 and ttyS devices from 0, so com12 gives ttyS11. A bare name only gets
    // "/dev/" in front, and a full path stays as it is.
    EXPECT_EQ(TSerialPort::devicePath(QStringLiteral("COM1")), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(TSerialPort::devicePath(QStringLiteral("com12")), QStringLiteral("/dev/ttyS11"));
    EXPECT_EQ(TSerialPort::devicePath(QStringLiteral("ttyUSB0")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(TSerialPort::devicePath(QStringLiteral("/dev/pts/3")), QStringLiteral("/dev/pts/3"));
}

TEST(TarnikSerialPort, LineSettingsTimeoutsAndStrings)
{
    Pty pty;
    TSerialPort port(pty.portName);
    for (std::uint8_t parity : {0, 1, 2, 3, 4})
        EXPECT_NO_THROW(port.SetLineParameters(19200, 8, parity, TSerialPort::OneStopBit));
    try {
        // 12345 is no standard baud rate; 22 is EINVAL.
        port.SetLineParameters(12345, 8, 0, 0);
        ADD_FAILURE();
    } catch (const TSerialPortException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chyba č.22 při nastavení paramerů portu: ") + pty.portName
                                           + QStringLiteral(" !\r")))
            << e.message().toStdString();
    }

    port.SetWriteTimeout(700);
    port.SetReadTimeouts(100, 100);
    EXPECT_EQ(port.writeTimeout(), 700);
    // A new write time-out must leave both read time-outs at 100.
    port.SetWriteTimeout(800);
    EXPECT_EQ(port.readTotalTimeout(), 100);
    EXPECT_EQ(port.readIntervalTimeout(), 100);

    EXPECT_TRUE(port.SendString(QByteArray()));
    EXPECT_TRUE(pty.available().isEmpty());
    EXPECT_TRUE(port.SendString("#CAL+"));
    EXPECT_EQ(pty.available(), QByteArray("#CAL+"));

    QElapsedTimer timer;
    timer.start();
    char c = 0;
    EXPECT_FALSE(port.ReceiveChar(c));
    // The bound lies a little under the 100 ms set above, to allow for timer rounding.
    EXPECT_GE(timer.elapsed(), 90);

    // Both strings arrive in one write, so the first ReceiveString must leave "+def*" for the
    // second. The flag decides whether the end character is kept: "+abc*" with it, "+def" without.
    pty.send("+abc*+def*");
    QByteArray text = "untouched";
    ASSERT_TRUE(port.ReceiveString(text, '*', true));
    EXPECT_EQ(text, QByteArray("+abc*"));
    ASSERT_TRUE(port.ReceiveString(text, '*', false));
    EXPECT_EQ(text, QByteArray("+def"));
    // With nothing left to read the call times out, and the caller's text must not be changed.
    text = "untouched";
    EXPECT_FALSE(port.ReceiveString(text, '*', false));
    EXPECT_EQ(text, QByteArray("untouched"));

    pty.send("xyz");
    // Taking only the "x" leaves "yz" waiting, which gives Purge something to drop.
    ASSERT_TRUE(port.ReceiveChar(c));
    port.Purge();
    EXPECT_FALSE(port.ReceiveChar(c)) << "purged input is gone";

    // A pseudo-terminal has no modem lines: DTR is left alone without failure.
    EXPECT_NO_THROW(port.SetDTR());
    EXPECT_NO_THROW(port.ClearDTR());
}

} // namespace
