#pragma once
// One serial port (termios): opened exclusively as an existing device, put in
// raw mode, with line settings, total and interval read time-outs, a write
// time-out, purge and DTR. A time-out is no failure but a false answer; every
// failure of the operating system is a TSerialPortException with the system's
// error number, the port name and the system's text.
//
// Port names: an absolute path is used as it is; "COMn" is /dev/ttyS(n-1); any
// other name is looked for in /dev. Exclusive means TIOCEXCL and an advisory
// lock (flock), which also keeps out other processes running as root.
// A device without modem lines (a pseudo-terminal) has no DTR to turn: the DTR
// operations do nothing there. Closing the port lets written bytes go out
// and drops unread input.

#include "LineChannel.h"
#include "TGException.h"

#include <QString>
#include <chrono>

namespace kvorix::tarnik {

KVORIX_EXCEPTION(TSerialPortException, TGException)

class TSerialPort final : public LineChannel {
public:
    // Parity codes of SetLineParameters.
    enum Parity : std::uint8_t { NoParity = 0, OddParity = 1, EvenParity = 2, MarkParity = 3, SpaceParity = 4 };
    // Stop-bit codes; one and a half is two on this platform.
    enum StopBits : std::uint8_t { OneStopBit = 0, OneAndHalfStopBits = 1, TwoStopBits = 2 };

    explicit TSerialPort(const QString &portName);
    ~TSerialPort() override;
    TSerialPort(const TSerialPort &) = delete;
    TSerialPort &operator=(const TSerialPort &) = delete;

    const QString &portName() const { return m_portName; }
    // The device path the name stands for.
    static QString devicePath(const QString &portName);

    void SetLineParameters(int baudRate, std::uint8_t dataBits, std::uint8_t parity, std::uint8_t stopBits);
    void SetWriteTimeout(int ms);
    void SetReadTimeouts(int totalMs, int intervalMs);
    void Purge();
    void SetDTR();
    void ClearDTR();

    bool SendChar(char c);
    bool SendByte(std::uint8_t b);
    bool SendBlock(const std::uint8_t *data, int count);
    bool SendString(const QByteArray &ansiText);
    bool ReceiveChar(char &c);
    bool ReceiveByte(std::uint8_t &b);
    bool ReceiveBlock(std::uint8_t *data, int count);
    // Characters up to the terminator; false on a time-out (text untouched).
    bool ReceiveString(QByteArray &ansiText, char terminator, bool keepTerminator);

    int writeTimeout() const { return m_writeTimeout; }
    int readTotalTimeout() const { return m_readTotal; }
    int readIntervalTimeout() const { return m_readInterval; }

    // LineChannel
    void setReadTimeouts(int totalMs, int intervalMs) override { SetReadTimeouts(totalMs, intervalMs); }
    void setWriteTimeout(int ms) override { SetWriteTimeout(ms); }
    bool write(const std::uint8_t *data, int count) override { return SendBlock(data, count); }
    int read(std::uint8_t *data, int count) override;
    void discardInput() override { Purge(); }
    void setDTR(bool raised) override { raised ? SetDTR() : ClearDTR(); }
    int systemHandle() const override { return m_fd; }

private:
    enum class Op { Char, Byte, Block };
    [[noreturn]] void fail(int error, const QString &what) const;
    QString opText(Op op, bool sending, int count) const;
    int readBytes(std::uint8_t *data, int count, Op op);
    int writeBytes(const std::uint8_t *data, int count, Op op);
    // Waits until what was written has left the port; the bytes still waiting
    // when the write time-out ends are dropped and counted.
    int unsentAfterWaiting(std::chrono::steady_clock::time_point end);
    void modemLine(bool raise);

    QString m_portName;
    int m_fd = -1;
    bool m_hasModemLines = true;
    int m_writeTimeout = 0;
    int m_readTotal = 0;
    int m_readInterval = 0;
    QByteArray m_input; // bytes read from the device and not yet taken
};

} // namespace kvorix::tarnik
